#include "app/Dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/ProgressFeedback.h"
#include "lang/LanguageTable.h"
#include "lang/MessageTexts.h"
#include "app/StrengthRater.h"
#include "app/WindowHost.h"
#include "form/Form.h"
#include "format/ProtectedFile.h"
#include "crypto/Blowfish.h"
#include "lang/MessageTexts.h"
#include "support/Hex.h"
#include "support/MemoryStore.h"
#include "support/Protect.h"
#include "support/TempDir.h"
#include "ModalAnswers.h"

using namespace zanfo;

namespace {


ModalAnswers::Answer Expect(QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    return [=](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), icon);
        EXPECT_EQ(box->windowTitle(), caption);
        EXPECT_EQ(box->text(), text);
        box->button(QMessageBox::Ok)->click();
    };
}


}  // namespace

TEST(Dialogs, PasswordBoxAnswers)
{
    struct Case {
        QString typed;
        int key;
        std::optional<QString> result;
    };
    const Case cases[] = {
        {"secret", Qt::Key_Return, QString("secret")},
        {"", Qt::Key_Return, QString("")},           // OK on an empty line: the empty password
        {"secret", Qt::Key_Escape, std::nullopt},    // Escape is Cancel
        {QString::fromUtf8("Año€"), Qt::Key_Return, QString::fromUtf8("Año€")},
        {QString::fromUtf8("a日b"), Qt::Key_Return, QString("ab")},  // not in Windows-1252: not taken
        {QString(300, 'x'), Qt::Key_Return, QString(255, 'x')},
    };
    for (const Case& c : cases) {
        ModalAnswers answers{[&](QWidget* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Zanfo");
            EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Type the Password");
            auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
            EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
            Type(c.typed, Qt::Key(c.key))(dialog);
        }};
        EXPECT_EQ(PasswordBox::Ask(nullptr, "Type the Password"), c.result) << c.typed.toStdString();
        EXPECT_EQ(answers.Left(), 0u);
    }

    // Cancel, as a button.
    ModalAnswers cancel{[](QWidget* dialog) {
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }};
    EXPECT_EQ(PasswordBox::Ask(nullptr, "Type the Password"), std::nullopt);
}

// Codify's box offers the two formats, the stored one chosen: the modern one
// takes any character and prices a guess far higher; choosing the classic one
// with such a character in the line names it and holds OK back until it is
// gone. The choice made is what the box hands back; Decodify's box has none,
// and takes any character only for a modern file.
TEST(Dialogs, PasswordBoxFormatChoice)
{
    std::optional<jobs::Format> format = jobs::Format::Age;
    ModalAnswers answers{[&](QWidget* dialog) {
        auto* modern = dialog->findChild<QRadioButton*>("ModernFormat");
        auto* classic = dialog->findChild<QRadioButton*>("ClassicFormat");
        ASSERT_TRUE(modern && classic);
        EXPECT_TRUE(modern->isChecked());
        EXPECT_EQ(modern->accessibleName().toStdString(), NoteTexts[FormatModern]);
        EXPECT_EQ(classic->accessibleName().toStdString(), NoteTexts[FormatClassic]);
        auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        auto* verdict = dialog->findChild<QLabel*>("StrengthVerdict");
        TypeText(edit, QString::fromUtf8("qmvkzxtr日"));
        EXPECT_EQ(edit->text(), QString::fromUtf8("qmvkzxtr日"));
        WaitForStrength(dialog);
        const QString modernVerdict = verdict->text();
        classic->click();
        EXPECT_FALSE(ok->isEnabled());
        auto* refused = dialog->findChild<QLabel*>("RefusedCharacter");
        EXPECT_TRUE(refused->isVisible());
        EXPECT_NE(refused->text().indexOf(QString::fromUtf8("日")), -1);
        WaitForStrength(dialog);
        EXPECT_EQ(verdict->text(), QString()) << "no verdict for a line the format cannot carry";
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(refused->isVisible());
        WaitForStrength(dialog);
        EXPECT_EQ(verdict->text().toStdString(), NoteTexts[VerdictVeryWeak]);
        modern->click();
        WaitForStrength(dialog);
        EXPECT_EQ(verdict->text().toStdString(), NoteTexts[VerdictFair]) << "the same letters, a scrypt a guess";
        EXPECT_NE(dialog->findChild<QLabel*>("TimeToGuess")->text().indexOf(QString::fromStdString(NoteTexts[GuessWhyModern])), -1)
            << "the time says why the formats price it differently";
        EXPECT_NE(modernVerdict, QString());
        ok->click();
    }};
    EXPECT_EQ(PasswordBox::Ask(nullptr, "Type the Password", true, &format), QString("qmvkzxtr"));
    EXPECT_EQ(format, jobs::Format::Age);

    // A choice made before: Tab lands on it, not on the other, and goes on
    // past the group from it; Shift+Tab the same way back.
    for (const jobs::Format before : {jobs::Format::Classic, jobs::Format::Age}) {
        std::optional<jobs::Format> chosen = before;
        ModalAnswers tabbing{[&](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
            auto* suggest = dialog->findChild<QPushButton*>("SuggestPassphrase");
            QWidget* checked = dialog->findChild<QRadioButton*>(before == jobs::Format::Age ? "ModernFormat" : "ClassicFormat");
            const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QTest::keyClick(QApplication::focusWidget(), key, modifiers);
                QApplication::processEvents();
            };
            const auto at = [] {
                return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none";
            };
            // Focus and keys go to the active window: wait until the box is it.
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            edit->setFocus();
            press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), checked) << at();
            press(Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), suggest) << at();
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), checked) << at();
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), edit) << at();
            dialog->close();
        }};
        PasswordBox::Ask(nullptr, "Type the Password", true, &chosen);
    }

    // No choice made before: neither is chosen, and OK waits for one.
    std::optional<jobs::Format> none;
    ModalAnswers first{[&](QWidget* dialog) {
        auto* modern = dialog->findChild<QRadioButton*>("ModernFormat");
        auto* classic = dialog->findChild<QRadioButton*>("ClassicFormat");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(modern->isChecked() || classic->isChecked());
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        TypeText(dialog->findChild<QLineEdit*>("PasswordEdit"), "Lluvia-7-Marzo");
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClick(dialog->findChild<QLineEdit*>("PasswordEdit"), Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << "Enter takes no password without a format";
        // By keys: Tab to the choice, an arrow to the other one, Space picks it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), modern);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), classic);
        EXPECT_FALSE(ok->isEnabled()) << "moving through the choice picks nothing";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(classic->isChecked());
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    }};
    EXPECT_EQ(PasswordBox::Ask(nullptr, "Type the Password", true, &none), QString("Lluvia-7-Marzo"));
    EXPECT_EQ(none, jobs::Format::Classic);

    for (const bool modern : {false, true}) {
        ModalAnswers opening{[&](QWidget* dialog) {
            EXPECT_EQ(dialog->findChild<QRadioButton*>(), nullptr);
            Type(QString::fromUtf8("a日b"))(dialog);
        }};
        EXPECT_EQ(PasswordBox::Ask(nullptr, "Type the Password", false, nullptr, modern),
                  QString::fromUtf8(modern ? "a日b" : "ab"));
    }
}

// Suggest a passphrase: random words in the line (which shows them), in the
// second line too where there is one, a word to write it down, OK ready; the
// box hands back the words suggested.
TEST(Dialogs, PasswordBoxSuggestsAPassphrase)
{
    for (const bool confirm : {false, true}) {
        std::optional<jobs::Format> format = jobs::Format::Classic;
        QString shown;
        ModalAnswers answers{[&](QWidget* dialog) {
            auto* keep = dialog->findChild<QLabel*>("KeepItSafe");
            EXPECT_FALSE(keep->isVisible());
            dialog->findChild<QPushButton*>("SuggestPassphrase")->click();
            const QString line = dialog->findChild<QLineEdit*>("PasswordEdit")->text();
            shown = QString(line.constData(), line.size());  // the box wipes the line's own
            EXPECT_TRUE(QRegularExpression("^[a-z]{4,8}(-[a-z]{4,8}){3,9}$").match(shown).hasMatch()) << shown.toStdString();
            if (confirm) {
                EXPECT_EQ(dialog->findChild<QLineEdit*>("ConfirmEdit")->text(), shown);
            }
            EXPECT_TRUE(keep->isVisible());
            WaitForStrength(dialog);
            EXPECT_GE(dialog->findChild<QProgressBar*>("StrengthBar")->value(), int(StrengthLevel::Strong) + 1);
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            EXPECT_TRUE(ok->isEnabled());
            ok->click();
        }};
        EXPECT_EQ(PasswordBox::Ask(nullptr, "Type the Password", true, &format, false, confirm), shown);
    }
}

// The host remembers the format chosen, and Codify writes it.
TEST(Dialogs, TheHostKeepsTheFormatChosen)
{
    TempDir dir;
    WriteFile(dir / "plain", "hello");
    QLineEdit in(QString::fromStdString(dir / "plain")), out(QString::fromStdString(dir / "plain.xxx"));
    TDCP_blowfish cipher;
    MemoryStore store;
    WindowHost host(nullptr, &in, &out, cipher, store);
    ModalAnswers answers{[](QWidget* dialog) {
                             dialog->findChild<QRadioButton*>("ModernFormat")->click();
                             Type(QString::fromUtf8("Пароль"))(dialog);
                         },
                         Expect(QMessageBox::NoIcon, "Zanfo", QString::fromStdString(MessageTexts[MsgFileCodified]))};
    RunOperation(OperationKind::Codify, host);
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_EQ(dir.Listing(), "plain plain.age ");
    EXPECT_EQ(store.Read(LanguageKeyPath, "Format"), "age");
    EXPECT_EQ(form::StoredFormat(store), jobs::Format::Age);
}

// The host the window uses, driven through the real dialogs end to end.
TEST(Dialogs, OperationsRunThroughTheRealDialogs)
{
    TempDir dir;
    WriteFile(dir / "plain", "hello");
    QLineEdit in(QString::fromStdString(dir / "plain")), out(QString::fromStdString(dir / "plain.xxx"));
    TDCP_blowfish cipher;
    MemoryStore store;
    WindowHost host(nullptr, &in, &out, cipher, store);
    {
        ModalAnswers answers{[](QWidget* dialog) {
                                 dialog->findChild<QRadioButton*>("ClassicFormat")->click();
                                 Type(QString::fromUtf8("Seña"))(dialog);
                             },
                             Expect(QMessageBox::NoIcon, "Zanfo", QString::fromStdString(MessageTexts[MsgFileCodified]))};
        RunOperation(OperationKind::Codify, host);
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(ReadFile(dir / "plain.xxx"), Protect("Se\xF1" "a", "hello"));
    EXPECT_EQ(store.Read(LanguageKeyPath, "Format"), "classic") << "the first choice is remembered, whichever it is";
    EXPECT_TRUE(in.text().isEmpty() && out.text().isEmpty());

    // The same names twice: the information box, then the output box has the focus.
    in.setText(QString::fromStdString(dir / "plain"));
    out.setText(in.text());
    {
        ModalAnswers answers{Expect(QMessageBox::Information, "Information", "The files is equals")};
        RunOperation(OperationKind::Decodify, host);
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(out.selectedText(), out.text());
}

// The meter rates on a thread of its own: while a line is being rated (here
// held until the test lets it go) the window's thread goes on taking keys,
// and of the lines typed meanwhile only the last is rated and shown.
TEST(Dialogs, StrengthIsRatedOffTheWindowsThreadTheLatestLineWinning)
{
    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::atomic<int> started{0};
    std::vector<std::string> rated;  // the lines the estimate saw, in order
    StrengthRater rater(nullptr, [&](std::string_view line, GuessCost) {
        std::unique_lock lock(mutex);
        rated.emplace_back(line);
        ++started;
        released.wait(lock, [&] { return go; });
        return Strength{StrengthLevel::Fair, double(line.size()), 0};
    });
    std::vector<double> shown;
    QObject::connect(&rater, &StrengthRater::Rated, [&](const Strength& s) { shown.push_back(s.guesses); });

    rater.Rate("a", GuessCost::Classic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return started == 1; }));
    for (const char* line : {"ab", "abc", "abcd"}) {
        rater.Rate(line, GuessCost::Classic);  // returns at once: the first is still being rated
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(rater.Idle());
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rater.Idle(); }));
    EXPECT_EQ(rated, (std::vector<std::string>{"a", "abcd"})) << "the lines between were passed over";
    EXPECT_EQ(shown, std::vector<double>{4}) << "the first line's strength came too late to be shown";
}

// Over a series of runs (a file manager's selection) one progress dialog
// stays up, its label the run in progress, the half second counted from the
// first; it goes when the series ends.
TEST(Dialogs, OneProgressDialogOverASeriesOfRuns)
{
    ProgressFeedback progress(nullptr, 0);
    progress.Next("Codifying a (1 of 2)", 100);
    progress.Update(10);
    QPointer<QProgressDialog> dialog;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ProgressDialog") dialog = qobject_cast<QProgressDialog*>(w);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->labelText(), "Codifying a (1 of 2)");
    EXPECT_EQ(dialog->findChild<QProgressBar*>()->accessibleName(), "Codifying a (1 of 2)") << "the bar says what it measures";
    progress.Next("Codifying b (2 of 2)", 100);
    progress.Update(50);
    ASSERT_TRUE(dialog) << "the same dialog goes on";
    EXPECT_EQ(dialog->labelText(), "Codifying b (2 of 2)");
    EXPECT_EQ(dialog->findChild<QProgressBar*>()->accessibleName(), "Codifying b (2 of 2)");
    EXPECT_EQ(dialog->value(), 500);
    progress.Finish();
    EXPECT_FALSE(dialog) << "gone at the end of the series";
}

// The word for a refused character takes the lines it needs in every
// language: the longer Spanish and Portuguese ones wrap, and the box grows
// for them rather than cutting the second line into the first.
TEST(Dialogs, TheRefusedCharacterLineHasItsHeightInEveryLanguage)
{
    for (int row = 0; row < 3; ++row) {
        NoteTexts[NoteCannotHold] = LanguageTable[row].notes[NoteCannotHold];
        ModalAnswers answers{[&](QWidget* dialog) {
            TypeText(dialog->findChild<QLineEdit*>("PasswordEdit"), QString::fromUtf8("日"));
            QCoreApplication::processEvents();
            auto* refused = dialog->findChild<QLabel*>("RefusedCharacter");
            ASSERT_TRUE(refused->isVisible());
            EXPECT_GE(refused->height(), refused->heightForWidth(refused->width()))
                << row << ": " << refused->text().toStdString();
            EXPECT_LE(refused->geometry().bottom(), dialog->height()) << row;
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        }};
        PasswordBox::Ask(nullptr, "Type the Password", false);
    }
    ResetMessageTexts();
}

// A character the password cannot hold is refused before either line takes
// it, typed or pasted, and the word says which (what a screen reader hears of
// it is password_field_test.sh's).
TEST(Dialogs, ARefusedCharacterNeverReachesEitherLine)
{
    for (const char* line : {"PasswordEdit", "ConfirmEdit"})
        for (const bool pasted : {false, true}) {
            ModalAnswers answers{[&](QWidget* dialog) {
                auto* edit = dialog->findChild<QLineEdit*>(line);
                ASSERT_TRUE(edit);
                TypeText(edit, "ab");
                QSignalSpy changes(edit, &QLineEdit::textChanged);
                if (pasted) {
                    QApplication::clipboard()->setText(QString::fromUtf8("c日d"));
                    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                } else {
                    TypeText(edit, QString::fromUtf8("日"));
                }
                EXPECT_EQ(edit->text(), "ab") << line << (pasted ? " pasted" : " typed");
                EXPECT_EQ(changes.count(), 0) << line << (pasted ? " pasted" : " typed");
                auto* refused = dialog->findChild<QLabel*>("RefusedCharacter");
                EXPECT_TRUE(refused->isVisible()) << line;
                EXPECT_NE(refused->text().indexOf(QString::fromUtf8("日")), -1) << line;
                TypeText(edit, "c");
                EXPECT_EQ(edit->text(), "abc") << "a character it can hold is taken after";
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            }};
            PasswordBox::Ask(nullptr, "Type the Password", false, nullptr, false, /*confirm=*/true);
        }
}
