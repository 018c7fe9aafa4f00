#include "Dialogs.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>

#include "ChoiceFocus.h"
#include "PasswordField.h"
#include "StrengthRater.h"
#include "form/Form.h"
#include "ToolkitTexts.h"
#include "format/Windows1252.h"
#include "form/Passphrase.h"
#include "crypto/Wipe.h"
#include "Texts.h"
#include "strength/Strength.h"

namespace zanfo {
namespace {

// Takes a text only when every character has a Windows-1252 byte: the classic
// format's password bytes are hashed in that code page, as the Windows builds
// do. Keeps the first character it refused, so the box can say which one it
// was. The modern format takes any text (`anything`).
class Windows1252Validator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override { return Refused(input).isEmpty() ? Acceptable : Invalid; }
    // The first character of `input` the classic format cannot carry, or nothing.
    QString Refused(const QString& input) const
    {
        if (!anything)
            for (const char32_t c : input.toUcs4())
                if (!ToWindows1252(c)) return refused = QString::fromUcs4(&c, 1);
        return {};
    }
    mutable QString refused;
    bool anything = false;
};

// Refuses a typed, composed or pasted text the password cannot hold before
// the line takes it (as inputRejected). The line's own refusal, through its
// validator, comes after it has told the accessibility bus of the insertion,
// which it never takes back: a screen reader would count a character too many.
// The validator stays, for whatever else puts text in (a drop).
class RefuseBeforeInsert final : public QObject {
public:
    RefuseBeforeInsert(QLineEdit* line, const Windows1252Validator* validator)
        : QObject(line), line_(line), validator_(validator)
    {
        line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        QString text;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            text = key->matches(QKeySequence::Paste) ? QApplication::clipboard()->text() : key->text();
        } else if (event->type() == QEvent::InputMethod) {
            text = static_cast<const QInputMethodEvent*>(event)->commitString();
        }
        // Keys that edit (Backspace, Delete, Enter) carry control characters: the line's.
        const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.isPrint() || c.isSurrogate();
        });
        if (!printable || validator_->Refused(text).isEmpty()) return false;
        emit line_->inputRejected();
        return true;
    }

private:
    QLineEdit* line_;
    const Windows1252Validator* validator_;
};

// A long choice's text in lines of about `width` characters, broken at spaces.
QString Wrapped(const QString& text, int width)
{
    QString out;
    int line = 0;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        if (line > 0 && line + 1 + word.size() > width) {
            out += QLatin1Char('\n');
            line = 0;
        } else if (line > 0) {
            out += QLatin1Char(' ');
            ++line;
        }
        out += word;
        line += int(word.size());
    }
    return out;
}

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& detail = {})
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(icon == QMessageBox::Information ? QStringLiteral("InformationBox")
                                                       : QStringLiteral("MessageBox"));
    box.setInformativeText(detail);
    box.exec();
}

}  // namespace

void ShowInformationBox(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Information, ToolkitTexts::InformationCaption(), text);
}

void ShowPlainMessageBox(QWidget* parent, const QString& text, const QString& detail)
{
    ShowBox(parent, QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, detail);
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void PasswordBox::Refuse(const QString& character)
{
    ShowRefused(Note(NoteCannotHold).arg(character));
    QAccessibleEvent alert(refused_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void PasswordBox::ShowRefused(const QString& text)
{
    refused_->setText(text);
    refused_->show();
    // A wrapped label's height follows its width, which no layout asks it
    // for: it is given its lines here (its width is the line's above it).
    refused_->setMinimumHeight(refused_->heightForWidth(edit_->width()));
}

PasswordBox::PasswordBox(QWidget* parent, const QString& prompt, bool rateStrength,
                         std::optional<jobs::Format>* format, bool anyCharacter, bool confirm,
                         bool* trashOriginals, bool* forPeople)
    : QDialog(parent), anyCharacter_(anyCharacter)
{
    setObjectName(QStringLiteral("PasswordBox"));
    setWindowTitle(QStringLiteral("Zanfo"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* label = new QLabel(prompt, this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("PasswordEdit"));
    // It shows what is typed, as it always has; to a screen reader it is a
    // password field, whose characters are never read out.
    MakePasswordField(edit_);
    edit_->setMaxLength(255);
    auto* validator = new Windows1252Validator(edit_);
    edit_->setValidator(validator);
    // Named by the prompt's first line: a run over many files lists their
    // paths under it, which a screen reader would read out at every focus.
    edit_->setAccessibleName(prompt.section(QLatin1Char('\n'), 0, 0));
    label->setBuddy(edit_);

    // A character the password cannot hold is refused with a word, not in silence.
    refused_ = new QLabel(this);
    refused_->setObjectName(QStringLiteral("RefusedCharacter"));
    refused_->setWordWrap(true);
    refused_->hide();
    new RefuseBeforeInsert(edit_, validator);
    connect(edit_, &QLineEdit::inputRejected, this, [this, validator] { Refuse(validator->refused); });
    connect(edit_, &QLineEdit::textEdited, this, [this] { FormatChosen(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // The box grows for what shows in it (the refused character's word, on two lines in some languages).
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(refused_);
    if (rateStrength) {
        strengthBar_ = new QProgressBar(this);
        strengthBar_->setObjectName(QStringLiteral("StrengthBar"));
        strengthBar_->setRange(0, 5);
        strengthBar_->setTextVisible(false);
        strengthBar_->setFixedHeight(8);
        verdict_ = new QLabel(this);
        verdict_->setObjectName(QStringLiteral("StrengthVerdict"));
        time_ = new QLabel(this);
        time_->setObjectName(QStringLiteral("TimeToGuess"));
        time_->setWordWrap(true);
        layout->addWidget(strengthBar_);
        layout->addWidget(verdict_);
        layout->addWidget(time_);
        rater_ = new StrengthRater(this);
        rater_->setObjectName(QStringLiteral("StrengthRater"));
        connect(rater_, &StrengthRater::Rated, this, &PasswordBox::ShowStrength);
        connect(edit_, &QLineEdit::textChanged, this, &PasswordBox::RateStrength);
    }
    if (confirm) {
        // A new password for many files is typed twice: OK waits until the lines agree.
        auto* again = new QLabel(Note(BatchConfirm), this);
        confirm_ = new QLineEdit(this);
        confirm_->setObjectName(QStringLiteral("ConfirmEdit"));
        MakePasswordField(confirm_);
        confirm_->setMaxLength(255);
        auto* confirmValidator = new Windows1252Validator(confirm_);
        confirm_->setValidator(confirmValidator);
        new RefuseBeforeInsert(confirm_, confirmValidator);
        connect(confirm_, &QLineEdit::inputRejected, this,
                [this, confirmValidator] { Refuse(confirmValidator->refused); });
        confirm_->setAccessibleName(Note(BatchConfirm));
        again->setBuddy(confirm_);
        mismatch_ = new QLabel(Note(BatchMismatch), this);
        mismatch_->setObjectName(QStringLiteral("PasswordsDiffer"));
        mismatch_->hide();
        layout->addWidget(again);
        layout->addWidget(confirm_);
        layout->addWidget(mismatch_);
        connect(confirm_, &QLineEdit::textChanged, this, [this] { FormatChosen(); });
    }
    if (format) {
        // One choice of two, said whole to a screen reader; the arrows move
        // between them, as in any group of radio buttons.
        auto* group = new QButtonGroup(this);
        const auto choice = [&](NoteId note, const char* name) {
            auto* button = new QRadioButton(Wrapped(Note(note), 64), this);
            button->setObjectName(QLatin1String(name));
            button->setAccessibleName(Note(note));
            group->addButton(button);
            layout->addWidget(button);
            connect(button, &QAbstractButton::toggled, this, [this](bool on) {
                if (on) FormatChosen();
            });
            return button;
        };
        modern_ = choice(FormatModern, "ModernFormat");
        classic_ = choice(FormatClassic, "ClassicFormat");
        if (*format) (**format == jobs::Format::Age ? modern_ : classic_)->setChecked(true);
        new ChoiceFocus(this, {modern_, classic_});
        connect(this, &QDialog::accepted, this, [this, format] { *format = Chosen(); });
    }
    if (rateStrength && format) {
        // A passphrase of random words, strong at the chosen format's price,
        // put in the line (which shows it) for the user to write down.
        suggest_ = new QPushButton(Note(SuggestPassphrase), this);
        suggest_->setObjectName(QStringLiteral("SuggestPassphrase"));
        suggest_->setAutoDefault(false);
        keepIt_ = new QLabel(Note(SuggestedKeepIt), this);
        keepIt_->setObjectName(QStringLiteral("KeepItSafe"));
        keepIt_->setWordWrap(true);
        keepIt_->hide();
        auto* row = new QHBoxLayout;
        row->addWidget(suggest_);
        if (forPeople) {
            // Or no password at all: the file protected for people's keys.
            people_ = new QPushButton(Note(PeoplesKeysButton), this);
            people_->setObjectName(QStringLiteral("ForPeoplesKeys"));
            people_->setAutoDefault(false);
            row->addWidget(people_);
            connect(people_, &QPushButton::clicked, this, [this, forPeople] {
                *forPeople = true;  // what the line holds is wiped with the box, and not taken
                accept();
            });
        }
        row->addStretch(1);
        layout->addLayout(row);
        layout->addWidget(keepIt_);
        connect(suggest_, &QPushButton::clicked, this, [this] {
            PasswordText phrase;
            form::SuggestPassphrase(judged_.needsFormat ? GuessCost::Classic : judged_.cost, phrase);
            edit_->setText(QString::fromUtf8(phrase.View().data(), qsizetype(phrase.View().size())));
            if (confirm_) confirm_->setText(edit_->text());
            keepIt_->show();
            FormatChosen();
        });
    }
    if (trashOriginals) {
        trash_ = new QCheckBox(Note(TrashOriginals), this);
        trash_->setObjectName(QStringLiteral("TrashOriginals"));
        trash_->setChecked(*trashOriginals);
        connect(trash_, &QCheckBox::toggled, this, [trashOriginals](bool on) { *trashOriginals = on; });
        layout->addWidget(trash_);
    }
    FormatChosen();
    layout->addWidget(buttons);
    // Tab goes down the box as it reads: the line, the second line, the
    // choice of format, the buttons (made before the lines below the first).
    QWidget* previous = edit_;
    for (QWidget* next : {static_cast<QWidget*>(confirm_), static_cast<QWidget*>(modern_), static_cast<QWidget*>(classic_),
                          static_cast<QWidget*>(suggest_), static_cast<QWidget*>(people_), static_cast<QWidget*>(trash_),
                          static_cast<QWidget*>(ok_),
                          static_cast<QWidget*>(buttons->button(QDialogButtonBox::Cancel))})
        if (next) {
            setTabOrder(previous, next);
            previous = next;
        }
    setMinimumWidth(360);
}

std::optional<jobs::Format> PasswordBox::Chosen() const
{
    if (!modern_) return anyCharacter_ ? jobs::Format::Age : jobs::Format::Classic;
    if (modern_->isChecked()) return jobs::Format::Age;
    if (classic_->isChecked()) return jobs::Format::Classic;
    return std::nullopt;
}

// The lines or the choice changed: the rules say what the line may hold, whether
// OK may be pressed, and how a guess is priced.
void PasswordBox::FormatChosen()
{
    const QString line = edit_->text(), again = confirm_ ? confirm_->text() : QString();
    const auto view = [](const QString& text) {
        return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    };
    form::PasswordLines lines;
    lines.line = view(line);
    if (confirm_) lines.again = view(again);
    lines.formatOffered = modern_ != nullptr;
    lines.chosen = Chosen();
    lines.anyCharacter = anyCharacter_;
    judged_ = form::Judge(lines, CodePage::Windows1252());
    for (QLineEdit* edit : {edit_, confirm_})
        if (edit) static_cast<Windows1252Validator*>(const_cast<QValidator*>(edit->validator()))->anything = judged_.anyCharacter;
    // A character typed for the modern format stays in the line when the
    // classic one is chosen: it is named, and OK waits until it is gone.
    if (mismatch_) mismatch_->setVisible(judged_.mismatch);
    ok_->setEnabled(judged_.okEnabled);
    if (judged_.refused) {
        const char32_t c = *judged_.refused;
        ShowRefused(Note(NoteCannotHold).arg(QString::fromUcs4(&c, 1)));
    } else {
        refused_->hide();
    }
    if (strengthBar_) RateStrength(line);
}

void PasswordBox::RateStrength(const QString& typed)
{
    // Judged as an attacker tries it: its Windows-1252 bytes for the classic
    // format, its UTF-8 for the modern one when no code page holds it; at the
    // format's price for a guess.
    QByteArray utf8 = typed.toUtf8();
    PasswordBytes bytes;
    const std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    const bool inCodePage = Utf8ToWindows1252(text, bytes);
    // Rated on the rater's thread: the meter follows when it is done.
    rater_->Rate(inCodePage ? bytes.View() : text, judged_.cost);
    SecureZero(utf8.data(), std::size_t(utf8.size()));
}

void PasswordBox::ShowStrength(const Strength& strength)
{
    // The strength is of the line as it stands: later lines are still to come.
    const form::Meter meter = form::MeterFor(strength, edit_->text().isEmpty(), judged_, modern_ != nullptr);
    strengthBar_->setValue(meter.filled);
    strengthBar_->setProperty("level", meter.level);
    strengthBar_->style()->unpolish(strengthBar_);
    strengthBar_->style()->polish(strengthBar_);
    const QString verdict = QString::fromStdString(meter.verdict), time = QString::fromStdString(meter.time);
    verdict_->setText(verdict);
    time_->setText(time);
    // Wrapped, it takes the lines its width gives it: the box grows for them
    // rather than squeezing the choices under it.
    time_->setMinimumHeight(time_->heightForWidth(edit_->width()));
    strengthBar_->setAccessibleName(verdict);
    strengthBar_->setAccessibleDescription(time);
    // The line holds the focus while the user types: a screen reader tells a
    // change of its description, and so says the verdict each time it changes
    // (and only then).
    if (edit_->accessibleDescription() != verdict) edit_->setAccessibleDescription(verdict);
}

std::optional<QString> PasswordBox::Ask(QWidget* parent, const QString& prompt, bool rateStrength,
                                        std::optional<jobs::Format>* format, bool anyCharacter, bool confirm,
                                        bool* trashOriginals, bool* forPeople)
{
    PasswordBox box(parent, prompt, rateStrength, format, anyCharacter, confirm, trashOriginals, forPeople);
    const bool accepted = box.exec() == QDialog::Accepted;
    QString typed = box.edit_->text();
    std::optional<QString> result;
    if (accepted) result = QString(typed.constData(), typed.size());  // a copy of its own, wiped by the caller
    // The line edit's text shares this buffer: wipe it in place, so the typed
    // password does not stay behind in freed memory when the box goes. (Text
    // set from a literal lives in read-only memory and has no buffer of its own.)
    const auto wipe = [](QString& text) {
        if (text.data_ptr().d_ptr())
            std::fill(const_cast<QChar*>(text.constData()), const_cast<QChar*>(text.constData()) + text.size(), QChar(0));
    };
    wipe(typed);
    if (box.confirm_) {
        QString again = box.confirm_->text();
        wipe(again);
    }
    return result;
}

}  // namespace zanfo
