#include "Dialogs.h"

#include <QApplication>
#include <algorithm>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QValidator>
#include <QVBoxLayout>

#include "ToolkitTexts.h"
#include "codec/Windows1252.h"
#include "crypto/Wipe.h"
#include "lang/MessageTexts.h"
#include "strength/Strength.h"

namespace zanfo {
namespace {

// Takes a text only when every character has a Windows-1252 byte: the password's
// bytes are hashed in that code page, as the Windows builds do.
class Windows1252Validator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (const char32_t c : input.toUcs4())
            if (!ToWindows1252(c)) return Invalid;
        return Acceptable;
    }
};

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

// A time to guess in the current language's words.
QString GuessTimeText(const GuessTime& time)
{
    const auto plural = [&](NoteId one, NoteId many) {
        return time.count == 1 ? NoteTexts[one] : NoteTexts[many].arg(time.count);
    };
    switch (time.unit) {
    case GuessTime::Instant: return NoteTexts[TimeInstant];
    case GuessTime::Seconds: return plural(TimeSecond, TimeSeconds);
    case GuessTime::Minutes: return plural(TimeMinute, TimeMinutes);
    case GuessTime::Hours: return plural(TimeHour, TimeHours);
    case GuessTime::Days: return plural(TimeDay, TimeDays);
    case GuessTime::Years: return plural(TimeYear, TimeYears);
    case GuessTime::Centuries: return NoteTexts[TimeCenturies];
    }
    return {};
}

PasswordBox::PasswordBox(QWidget* parent, const QString& prompt, bool rateStrength) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordBox"));
    setWindowTitle(QStringLiteral("Zanfo"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* label = new QLabel(prompt, this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("PasswordEdit"));
    edit_->setMaxLength(255);
    edit_->setValidator(new Windows1252Validator(edit_));
    label->setBuddy(edit_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    if (rateStrength) {
        strengthBar_ = new QProgressBar(this);
        strengthBar_->setObjectName(QStringLiteral("StrengthBar"));
        strengthBar_->setRange(0, 5);
        strengthBar_->setTextVisible(false);
        strengthBar_->setFixedHeight(8);
        verdict_ = new QLabel(this);
        verdict_->setObjectName(QStringLiteral("StrengthVerdict"));
        layout->addWidget(strengthBar_);
        layout->addWidget(verdict_);
        connect(edit_, &QLineEdit::textChanged, this, &PasswordBox::RateStrength);
        RateStrength(QString());
    }
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

void PasswordBox::RateStrength(const QString& typed)
{
    QByteArray utf8 = typed.toUtf8();
    const Strength strength = EstimateStrength(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    SecureZero(utf8.data(), std::size_t(utf8.size()));
    const int level = static_cast<int>(strength.level);
    // The bar shows a sliver for any password, and nothing for none.
    strengthBar_->setValue(typed.isEmpty() ? 0 : level + 1);
    strengthBar_->setProperty("level", typed.isEmpty() ? -1 : level);
    strengthBar_->style()->unpolish(strengthBar_);
    strengthBar_->style()->polish(strengthBar_);
    verdict_->setText(typed.isEmpty() ? NoteTexts[VerdictEmpty] : NoteTexts[VerdictVeryWeak + level]);
    const QString time = NoteTexts[TimeToGuess].arg(GuessTimeText(RoundedTime(strength.secondsToGuess)));
    strengthBar_->setToolTip(time);
    strengthBar_->setAccessibleDescription(time);
    strengthBar_->setAccessibleName(verdict_->text());
}

std::optional<QString> PasswordBox::Ask(QWidget* parent, const QString& prompt, bool rateStrength)
{
    PasswordBox box(parent, prompt, rateStrength);
    const bool accepted = box.exec() == QDialog::Accepted;
    QString typed = box.edit_->text();
    std::optional<QString> result;
    if (accepted) result = QString(typed.constData(), typed.size());  // a copy of its own, wiped by the caller
    // The line edit's text shares this buffer: wipe it in place, so the typed
    // password does not stay behind in freed memory when the box goes. (Text
    // set from a literal lives in read-only memory and has no buffer of its own.)
    if (typed.data_ptr().d_ptr())
        std::fill(const_cast<QChar*>(typed.constData()), const_cast<QChar*>(typed.constData()) + typed.size(), QChar(0));
    return result;
}

}  // namespace zanfo
