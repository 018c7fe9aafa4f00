#include "form/Form.h"
#include "app/BatchFlow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "lang/MessageTexts.h"
#include "support/MemoryStore.h"
#include "support/Protect.h"
#include "support/TempDir.h"
#include "ModalAnswers.h"

using namespace zanfo;

namespace {

// The summary box: its text and detail, then OK.
ModalAnswers::Answer Summary(std::string& text)
{
    return [&text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        text = (box->text() + "|" + box->informativeText()).toStdString();
        box->button(QMessageBox::Ok)->click();
    };
}

// The question about the outputs that stand there: its text, then a button.
ModalAnswers::Answer Existing(const char* button, std::string& text)
{
    return [button, &text](QWidget* dialog) {
        ASSERT_EQ(dialog->objectName(), "ExistingOutputs");
        text = qobject_cast<QMessageBox*>(dialog)->text().toStdString();
        dialog->findChild<QPushButton*>(button)->click();
    };
}

}  // namespace

// zanfo --protect on a selection: the password twice (OK waits until the two
// agree), each file protected beside itself, byte for byte what the codec
// writes; a name that is no file named in the summary; an output that stands
// there skipped when the user says so, or replaced with the earlier file in
// the Trash.
TEST(BatchFlow, ProtectsASelectionBesideItselfWithOnePassword)
{
    TempDir home;
    ::setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    std::filesystem::create_directories(home / "share");
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    WriteFile(dir / "a.txt", "alpha");
    WriteFile(dir / "folder/b.txt", "beta");
    WriteFile(dir / "folder/c.txt", "gamma");
    WriteFile(dir / "folder/c.txt.xxx", "the earlier file");
    ::mkfifo((dir / "fifo").c_str(), 0600);
    MemoryStore store;
    form::StoreFormat(store, jobs::Format::Classic);  // chosen at an earlier run

    for (const char* choice : {"Skip", "Replace"}) {
        std::string question, prompt, summary;
        bool waited = false;
        ModalAnswers answers{
            Existing(choice, question),
            [&](QWidget* dialog) {
                prompt = dialog->findChild<QLabel*>()->text().toStdString();
                auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
                auto* again = dialog->findChild<QLineEdit*>("ConfirmEdit");
                auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                ASSERT_TRUE(edit && again && ok);
                EXPECT_EQ(edit->accessibleName(), "Protect 3 files in 1 folder") << "a short name, not the paths";
                // (The focus chain itself: which window is active is another test's business.)
                EXPECT_EQ(edit->nextInFocusChain(), again) << "Tab goes from the line to the second line";
                TypeText(edit, "Lluvia-7-Marzo");
                TypeText(again, "Lluvia-7-Marz");
                waited = !ok->isEnabled() && dialog->findChild<QLabel*>("PasswordsDiffer")->isVisible();
                TypeText(again, "o");
                // The offer to move the originals to the Trash comes unticked;
                // replacing, the user ticks it by its key.
                auto* trash = dialog->findChild<QCheckBox*>("TrashOriginals");
                ASSERT_TRUE(trash);
                EXPECT_FALSE(trash->isChecked());
                if (std::string(choice) == "Replace") {
                    // A shortcut answers only in the active window; on a busy
                    // machine the box may not be active yet, and Alt+M would
                    // then type an "m" into the line.
                    dialog->activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
                    QTest::keyClick(again, Qt::Key_M, Qt::AltModifier);
                    EXPECT_TRUE(QTest::qWaitFor([trash] { return trash->isChecked(); })) << "Alt+M ticks it";
                }
                EXPECT_TRUE(ok->isEnabled());
                if (ok->isEnabled())
                    ok->click();
                else
                    qobject_cast<QDialog*>(dialog)->reject();  // fail, but do not hang
            },
            Summary(summary),
        };
        EXPECT_EQ(RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt", dir / "folder", dir / "fifo"}, store), 1);
        EXPECT_EQ(answers.Left(), 0u);
        EXPECT_TRUE(waited) << "OK waited while the lines differed";
        EXPECT_NE(question.find(dir / "folder/c.txt.xxx"), std::string::npos) << question;
        EXPECT_EQ(prompt.substr(0, prompt.find('\n')), "Protect 3 files in 1 folder") << prompt;
        EXPECT_EQ(ReadFile(dir / "a.txt.xxx"), Protect("Lluvia-7-Marzo", "alpha"));
        EXPECT_EQ(ReadFile(dir / "folder/b.txt.xxx"), Protect("Lluvia-7-Marzo", "beta"));
        EXPECT_NE(summary.find(dir / "fifo" + ": " + NoteTexts[WhyNotAFile]), std::string::npos) << summary;
        if (std::string(choice) == "Skip") {
            EXPECT_EQ(summary.substr(0, summary.find('|')),
                      "Files protected: 2 of 3.\nSkipped (kept as they were): 1.\nThe plain originals are still where "
                      "they were.");
            EXPECT_EQ(ReadFile(dir / "folder/c.txt.xxx"), "the earlier file");
        } else {
            EXPECT_EQ(summary.substr(0, summary.find('|')),
                      "Files protected: 3 of 3.\nOriginals moved to the Trash, each once its protected copy was "
                      "checked: 3.");
            EXPECT_EQ(ReadFile(home / "share/Trash/files/c.txt"), "gamma");
            EXPECT_FALSE(std::filesystem::exists(dir / "folder/c.txt"));
            EXPECT_EQ(ReadFile(dir / "folder/c.txt.xxx"), Protect("Lluvia-7-Marzo", "gamma"));
            EXPECT_EQ(ReadFile(home / "share/Trash/files/c.txt.xxx"), "the earlier file");
        }
    }
}

// zanfo --unprotect: the files another password opens are named, the others
// restored beside themselves; a file that is not protected is named too.
TEST(BatchFlow, RestoresWhatThePasswordOpensAndNamesTheRest)
{
    TempDir dir;
    WriteFile(dir / "one.xxx", Protect("uno", "first"));
    WriteFile(dir / "two.xxx", Protect("dos", "second"));
    WriteFile(dir / "plain.txt", "plain");
    MemoryStore store;
    std::string summary;
    const std::string failures =
        dir / "plain.txt" + ": " + NoteTexts[WhyNotProtected] + "\n" + dir / "two.xxx" + ": " + NoteTexts[WhyWrongPassword];
    // The summary offers another password for the file this one did not open: No.
    const auto answer = [&](QMessageBox::StandardButton button) {
        return [&, button](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            summary = (box->text() + "|" + box->informativeText()).toStdString();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(button)->click();
        };
    };
    {
        ModalAnswers answers{Type("uno"), answer(QMessageBox::No)};
        EXPECT_EQ(RunBatchFlow(jobs::Direction::Decodify, {dir / "one.xxx", dir / "two.xxx", dir / "plain.txt"}, store), 1);
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(ReadFile(dir / "one"), "first");
    EXPECT_FALSE(std::filesystem::exists(dir / "two"));
    EXPECT_EQ(summary, "Files restored: 1 of 2.|" + failures + "\n\n" +
                           "Try another password for the files this one did not open (1)?");
    // Yes, and the second password opens the other.
    std::filesystem::remove(dir / "one");
    {
        ModalAnswers answers{Type("uno"), answer(QMessageBox::Yes), Type("dos"), Summary(summary)};
        EXPECT_EQ(RunBatchFlow(jobs::Direction::Decodify, {dir / "one.xxx", dir / "two.xxx", dir / "plain.txt"}, store), 1);
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(ReadFile(dir / "two"), "second");
    EXPECT_EQ(summary, "Files restored: 1 of 1.|" + dir / "plain.txt" + ": " + NoteTexts[WhyNotProtected]);
}

// The run over a selection has no window to open over, and looks as the
// window does all the same: light under a dark desktop theme, the strength
// bar in the window's colours.
TEST(BatchFlow, TheRunLooksAsTheWindowDoesUnderADarkTheme)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, QColor(0x20, 0x22, 0x25));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xee, 0xee, 0xee));
    QApplication::setPalette(dark);
    TempDir dir;
    WriteFile(dir / "a.txt", "alpha");
    MemoryStore store;
    form::StoreFormat(store, jobs::Format::Age);
    QColor background, chunk;
    int level = -1;
    ModalAnswers answers{[&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
        auto* bar = dialog->findChild<QProgressBar*>("StrengthBar");
        ASSERT_TRUE(edit && bar);
        TypeText(edit, "Lluvia-7-Marzo-tejado-Quito");
        WaitForStrength(dialog);
        level = bar->property("level").toInt();
        background = dialog->grab().toImage().pixelColor(1, 1);
        const QImage drawn = bar->grab().toImage();
        chunk = drawn.pixelColor(4, drawn.height() / 2);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    }};
    EXPECT_EQ(RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt"}, store), 1);
    QApplication::setPalette(before);
    qApp->setStyleSheet(QString());
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_EQ(background.name().toStdString(), "#eef1f5");
    ASSERT_GE(level, 3) << "a strong password";
    EXPECT_EQ(chunk.name().toStdString(), level == 4 ? "#1b5e20" : "#2e7d32");
}

