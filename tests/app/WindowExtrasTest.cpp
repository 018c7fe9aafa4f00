// The window's additions for everyday use: progress with Cancel, drag and drop.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdlib.h>

#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

#include "ModalAnswers.h"
#include "app/Maker.h"
#include "app/SignalQuit.h"
#include "app/UnitZanfo.h"
#include "format/Cancel.h"
#include "app/SettingsStore.h"
#include "form/Form.h"
#include "support/Faults.h"
#include "support/Hex.h"
#include "support/Protect.h"
#include "support/Reaper.h"
#include "support/TempDir.h"

using namespace zanfo;

namespace {

// A home of its own, in place before the window is made (which takes its
// folders from it).
struct Home {
    // HOME and XDG_CONFIG_HOME are set before the stored format is written, so the ini file goes
    // into the fresh home. The temporary QSettings is destroyed at the end of its statement, which
    // writes the file.
    Home()
    {
        ::setenv("HOME", home.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        // The format chosen before: the first Codify's question is tested on its own.
        QSettings(QString::fromStdString(home / ".config/Tarvi/Zanfo.ini"), QSettings::IniFormat)
            .setValue("Languages/Format", "classic");
    }
    TempDir home;
};

// Home is a base, so the environment is in place before any member is made; store is declared
// before fp because fp is built with it.
struct Window : Home {
    SettingsStore store;
    TFP fp{{"zanfo"}, store};
};

// Sends a drag and a drop of `data` (which it frees) to the window; true when
// the drag was accepted.
bool Drop(TFP& fp, QMimeData* data)
{
    // The events do not own the mime data. The unique_ptr frees it on return, after both events
    // are done with it.
    const std::unique_ptr<QMimeData> owned(data);
    // The window accepts or refuses on the drag-enter; the drop is sent either way, so a refused
    // drag must leave the boxes alone.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&fp, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&fp, &drop);
    return enter.isAccepted();
}

// Each path becomes a file URL. The caller owns the result, and Drop frees it.
QMimeData* Files(std::initializer_list<std::string> paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    data->setUrls(urls);
    return data;
}

}  // namespace

TEST(Progress, SaysWhatRunsAndCancelLeavesNoFile)
{
    Window w;
    TempDir dir;
    // 48 << 20 is 50,331,648 bytes, a large input.
    WriteFile(dir / "big", std::string(48 << 20, 'z'));
    WriteFile(dir / "big.xxx", "precious");
    WriteFile(dir / "sealed.xxx", Protect("pw", std::string(48 << 20, 'y')));
    w.fp.SetProgressDelay(0);  // show at once: the test need not wait half a second
    struct Case {
        QPushButton* language;
        QPushButton* button;
        const char* in;
        const char* out;
        const char* title;
        const char* said;  // after the cancel: what is on the disk
    };
    // One case for each language: the language button, the action button, the input and output
    // names, the expected progress label, and the expected message after the cancel.
    const Case cases[] = {
        {w.fp.B_English, w.fp.B_C, "big", "big.xxx", "Codifying big",
         "Cancelled: nothing was written; the earlier file is as it was."},
        {w.fp.B_Espanol, w.fp.B_D, "sealed.xxx", "sealed", "Decodificando sealed.xxx", "Cancelado: no se escribió nada."},
        {w.fp.B_Portugues, w.fp.B_C, "big", "big.xxx", "Codificando big",
         "Cancelado: nada foi gravado; o arquivo anterior está como estava."},
    };
    for (const Case& c : cases) {
        // The language is chosen first, so the texts checked below are in that language.
        c.language->click();
        w.fp.InFileBox->setText(QString::fromStdString(dir / c.in));
        w.fp.OutFileBox->setText(QString::fromStdString(dir / c.out));
        // The three answers take, in order, the password box, the progress dialog (cancelled
        // through its push button) and the message box that reports the cancel.
        ModalAnswers answers{Type("pw"), [&](QWidget* dialog) {
                                 auto* progress = qobject_cast<QProgressDialog*>(dialog);
                                 ASSERT_NE(progress, nullptr);
                                 EXPECT_EQ(progress->windowTitle(), "Zanfo");
                                 EXPECT_EQ(progress->labelText(), c.title);
                                 EXPECT_EQ(progress->accessibleName(), c.title);
                                 progress->findChild<QPushButton*>()->click();
                             },
                             [&](QWidget* dialog) {
                                 auto* box = qobject_cast<QMessageBox*>(dialog);
                                 ASSERT_NE(box, nullptr);
                                 EXPECT_EQ(box->text().toStdString(), c.said);
                                 box->button(QMessageBox::Ok)->click();
                             }};
        // Without this the progress dialog would be skipped, and the second answer would be handed
        // the message box.
        answers.progressToo = true;
        // The click returns only once the run has ended. The answers are given meanwhile, from the
        // timer's polls during the dialogs' event loops.
        c.button->click();
        EXPECT_EQ(answers.Left(), 0u) << "the cancel is said";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // big.xxx still holds "precious", and the listing shows no partly written file left
        // behind.
        EXPECT_EQ(ReadFile(dir / "big.xxx"), "precious");
        EXPECT_EQ(dir.Listing(), "big big.xxx sealed.xxx ");
        // The boxes keep their paths, so the user can try again.
        EXPECT_FALSE(w.fp.InFileBox->text().isEmpty());
        EXPECT_FALSE(w.fp.OutFileBox->text().isEmpty());
    }
}

// The modern format's key takes about a second, and the bar stands still all
// that while: the dialog must still be drawn and still hear the user (the
// answer below runs only while the window's events are handled).
TEST(Progress, TheDialogAnswersWhileTheKeyIsDerived)
{
    Window w;
    TempDir dir;
    WriteFile(dir / "note", "a few bytes");
    // Storing the age format here replaces the classic format that Home wrote.
    form::StoreFormat(w.store, jobs::Format::Age);
    w.fp.SetProgressDelay(0);
    w.fp.B_English->click();
    w.fp.InFileBox->setText(QString::fromStdString(dir / "note"));
    w.fp.OutFileBox->setText(QString::fromStdString(dir / "note.age"));
    ModalAnswers answers{Type("a long enough passphrase"),
                         [&](QWidget* dialog) {
                             auto* progress = qobject_cast<QProgressDialog*>(dialog);
                             if (!progress) {
                                 ADD_FAILURE() << "no progress answered while the key was derived";
                                 dialog->close();
                                 return;
                             }
                             EXPECT_EQ(progress->labelText().toStdString(),
                                       "Deriving the key of note (about a second)");
                             // The Escape press counts only if the dialog was actually drawn while
                             // the key was being derived.
                             EXPECT_TRUE(QTest::qWaitForWindowExposed(progress));
                             QTest::keyClick(progress, Qt::Key_Escape);
                         },
                         [&](QWidget* dialog) {
                             // This message has no clause about an earlier file, because no
                             // note.age existed.
                             EXPECT_EQ(qobject_cast<QMessageBox*>(dialog)->text().toStdString(),
                                       "Cancelled: nothing was written.");
                             dialog->close();
                         }};
    answers.progressToo = true;
    w.fp.B_C->click();
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_EQ(dir.Listing(), "note ");
}

TEST(DragAndDrop, OneFileIsTakenAsThePickersWouldTakeIt)
{
    Window w;
    TFP& fp = w.fp;
    TempDir dir;
    WriteFile(dir / "report.doc", "x");
    WriteFile(dir / "report.doc.xxx", "x");
    std::filesystem::create_directory(dir / "folder");

    EXPECT_TRUE(Drop(fp, Files({dir / "report.doc"})));
    EXPECT_EQ(fp.InFileBox->text().toStdString(), dir / "report.doc");
    // A plain file is given the default output folder plus ".xxx", and focus moves to Codify.
    EXPECT_EQ(fp.OutFileBox->text(), DefaultOutputFolder() + "report.doc.xxx");
    EXPECT_EQ(fp.focusWidget(), fp.B_C);

    EXPECT_TRUE(Drop(fp, Files({dir / "report.doc.xxx"})));
    EXPECT_EQ(fp.InFileBox->text().toStdString(), dir / "report.doc.xxx");
    // A .xxx file is given the same folder with the extension removed, and focus moves to
    // Decodify.
    EXPECT_EQ(fp.OutFileBox->text().toStdString(), dir / "report.doc");
    EXPECT_EQ(fp.focusWidget(), fp.B_D);
    EXPECT_EQ(fp.OpenDialog2.FileName, "") << "a drop is not a pick with the dialog";

    // The text holds a path but carries no file URL.
    auto* text = new QMimeData;
    text->setText(QString::fromStdString(dir / "report.doc"));
    // Several files are welcome, to be told one at a time (WindowUsability).
    QMimeData* ignored[] = {Files({dir / "folder"}), Files({dir / "missing"}), text};
    for (QMimeData* data : ignored) {
        EXPECT_FALSE(Drop(fp, data));
        EXPECT_EQ(fp.InFileBox->text().toStdString(), dir / "report.doc.xxx");
        EXPECT_EQ(fp.OutFileBox->text().toStdString(), dir / "report.doc");
    }
}

namespace {

// Fails every move to the Trash, as on a file system that has none.
class NoTrash final : public sys::Faults {
public:
    // EXDEV is returned only for the Trash call and 0 for every other call.
    int Next(sys::Call call) override { return call == sys::Call::Trash ? EXDEV : 0; }
};

// The answer checks that the modal is a message box that has this button. It can record text and
// informative text, joined by "|", and then clicks the button.
ModalAnswers::Answer Press(QMessageBox::StandardButton button, std::string* text = nullptr)
{
    return [button, text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->button(button), nullptr) << box->text().toStdString();
        if (text) *text = (box->text() + "|" + box->informativeText()).toStdString();
        box->button(button)->click();
    };
}

}  // namespace

TEST(Replace, TheEarlierFileGoesToTheTrashAndTheSuccessBoxSaysWhere)
{
    Window w;
    ::setenv("XDG_DATA_HOME", (w.home / ".local/share").c_str(), 1);
    std::filesystem::create_directories(w.home / ".local/share");
    TempDir dir;
    WriteFile(dir / "notes", "new");
    WriteFile(dir / "notes.xxx", "earlier protected copy");
    w.fp.InFileBox->setText(QString::fromStdString(dir / "notes"));
    w.fp.OutFileBox->setText(QString::fromStdString(dir / "notes.xxx"));
    std::string shown;
    {
        ModalAnswers answers{Type("pw"), Press(QMessageBox::Ok, &shown)};
        w.fp.B_C->click();
        EXPECT_EQ(answers.Left(), 0u);
    }
    // The title is padded with 15 spaces on each side.
    EXPECT_EQ(shown, QString(15, ' ').toStdString() + "File Codified" + std::string(15, ' ') + "|Saved as " +
                         dir / "notes.xxx" + "\nThe earlier file is in the Trash.");
    // The Trash holds the file under files/ and its record under info/.
    EXPECT_EQ(ReadFile(w.home / ".local/share/Trash/files/notes.xxx"), "earlier protected copy");
    EXPECT_TRUE(std::filesystem::exists(w.home / ".local/share/Trash/info/notes.xxx.trashinfo"));
    EXPECT_EQ(dir.Listing(), "notes notes.xxx ");
}

TEST(Replace, WhenTheTrashCannotTakeItTheUserDecides)
{
    Window w;
    TempDir dir;
    WriteFile(dir / "notes.xxx", Protect("pw", "restored"));
    // The fault stays in force for every pass below.
    NoTrash noTrash;
    const FaultScope scope(noTrash);
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        // The file is written again on each pass, because Yes replaces it.
        WriteFile(dir / "notes", "newer work");
        w.fp.InFileBox->setText(QString::fromStdString(dir / "notes.xxx"));
        w.fp.OutFileBox->setText(QString::fromStdString(dir / "notes"));
        std::string question, success;
        ModalAnswers answers{Type("pw"),
                             [&](QWidget* d) {
                                 // No is the default button, so the file is replaced only by a
                                 // deliberate choice.
                                 EXPECT_EQ(qobject_cast<QMessageBox*>(d)->defaultButton(),
                                           qobject_cast<QMessageBox*>(d)->button(QMessageBox::No));
                                 Press(button, &question)(d);
                             },
                             Press(QMessageBox::Ok, &success)};
        w.fp.B_D->click();
        EXPECT_EQ(question, dir / "notes" + " cannot go to the Trash. Replace it for good?|");
        if (button == QMessageBox::No) {
            // With No, all three answers are used, including the Ok on the message that says what
            // was kept.
            EXPECT_EQ(answers.Left(), 0u) << "No ends the run, and says what it left";
            EXPECT_EQ(success, "Nothing was written: the earlier file is kept as it was.|");
            EXPECT_EQ(ReadFile(dir / "notes"), "newer work");
            EXPECT_FALSE(w.fp.InFileBox->text().isEmpty());
        } else {
            EXPECT_EQ(answers.Left(), 0u);
            EXPECT_EQ(ReadFile(dir / "notes"), "restored");
            // The Trash is not mentioned, because the earlier file never went there.
            EXPECT_EQ(success.find("Trash"), std::string::npos) << success;
        }
        EXPECT_EQ(dir.Listing(), "notes notes.xxx ");
    }
}

// OK on Codify with nothing in the box (every typed character refused, say)
// asks before a file is protected that anyone can open; No is the default
// and writes nothing.
TEST(EmptyPassword, CodifyAsksBeforeProtectingWithIt)
{
    Window w;
    TempDir dir;
    WriteFile(dir / "notes", "plain");
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        w.fp.InFileBox->setText(QString::fromStdString(dir / "notes"));
        w.fp.OutFileBox->setText(QString::fromStdString(dir / "notes.xxx"));
        std::string question;
        // Every character is refused, so OK is pressed with an empty box.
        ModalAnswers answers{Type(QString::fromUtf8("\xD0\xB6\xD0\xB8")),  // Cyrillic: refused, the box stays empty
                             [&](QWidget* d) {
                                 auto* box = qobject_cast<QMessageBox*>(d);
                                 ASSERT_NE(box, nullptr);
                                 EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
                                 Press(button, &question)(d);
                             },
                             Press(QMessageBox::Ok)};
        w.fp.B_C->click();
        EXPECT_EQ(question, "The password is empty: anyone can open the file. Protect it anyway?|");
        if (button == QMessageBox::No) {
            // One answer is left over: after No, no message box opens for the final Ok.
            EXPECT_EQ(answers.Left(), 1u) << "No ends the run as Cancel does: no message";
            EXPECT_FALSE(std::filesystem::exists(dir / "notes.xxx"));
            EXPECT_FALSE(w.fp.InFileBox->text().isEmpty());
        } else {
            EXPECT_EQ(answers.Left(), 0u);
            // The file matches what Protect gives for an empty password.
            EXPECT_EQ(ReadFile(dir / "notes.xxx"), Protect("", "plain"));
        }
    }
}

// SIGTERM, SIGHUP or Ctrl-C: the run in progress ends as Cancel ends it, then
// the window's event loops return.
TEST(Signals, ASignalEndsTheRunAsCancelAndClosesTheWindow)
{
    Window w;
    // The SignalQuit object lives for the whole test.
    const SignalQuit signalQuit;
    TempDir dir;
    WriteFile(dir / "big", std::string(48 << 20, 'z'));
    WriteFile(dir / "big.xxx", Protect("pw", "earlier"));
    w.fp.SetProgressDelay(0);
    struct Case {
        int sig;
        bool duringRun;  // else while the password box is open
    };
    // SIGHUP has no password answer: its only answer raises on the first modal, the password box.
    for (const Case c : {Case{SIGTERM, true}, Case{SIGHUP, false}, Case{SIGINT, true}}) {
        w.fp.InFileBox->setText(QString::fromStdString(dir / "big"));
        w.fp.OutFileBox->setText(QString::fromStdString(dir / "big.xxx"));
        const auto raise = [sig = c.sig](QWidget*) { ::raise(sig); };
        // Both branches are prvalues, so C++17 builds the chosen one in place, and the this
        // captured by the timer's connection remains the address of answers.
        ModalAnswers answers = c.duringRun ? ModalAnswers{Type("pw"), raise} : ModalAnswers{raise};
        answers.progressToo = true;  // the signal comes while the progress shows
        // The click is queued so that it runs inside exec below. For SIGTERM (15), exec is
        // expected to return 143.
        QTimer::singleShot(0, w.fp.B_C, &QPushButton::click);
        EXPECT_EQ(QApplication::exec(), 128 + c.sig);
        EXPECT_EQ(answers.Left(), 0u);
        EXPECT_EQ(ReadFile(dir / "big.xxx"), Protect("pw", "earlier")) << c.sig;
        EXPECT_EQ(dir.Listing(), "big big.xxx ");
        // The flag is cleared so that the next case does not start out cancelled.
        cancelRequested = false;
    }
}

// Run by the test below in a process of its own, which it kills: the window
// restores a large file over an earlier one.
TEST(Signals, DISABLED_DecodifyToBeKilled)
{
    const std::string dir = qEnvironmentVariable("ZANFO_CRASH_DIR").toStdString();
    // Without the variable, a run that includes disabled tests skips this one.
    if (dir.empty()) GTEST_SKIP();
    Window w;
    w.fp.InFileBox->setText(QString::fromStdString(dir + "/big.xxx"));
    w.fp.OutFileBox->setText(QString::fromStdString(dir + "/big"));
    // The two empty answers take the next modal windows without closing them; the process is meant
    // to be killed before the run ends.
    ModalAnswers answers{Type("pw"), [](QWidget*) {}, [](QWidget*) {}};
    w.fp.B_D->click();
}

// Killed at any moment, the window leaves the earlier file whole or the new one
// complete, and no file holding plain text.
TEST(Signals, SuddenDeathOfTheWindowLeavesNoPlainText)
{
    TempDir dir, scratch;  // the killed window's home and Trash go in scratch
    // 24 << 20 bytes of patterned plain text.
    const std::string plain = Pattern(24 << 20, 3);
    WriteFile(dir / "big.xxx", Protect("pw", plain));
    char self[4096];
    // readlink writes no terminating zero, so one byte is held back and the zero is added by hand.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    // The fixed seed makes the kill times the same on every run.
    std::mt19937 random(99);
    const Reaper reaper;
    int fresh = 0;
    for (int i = 0; i < 10; ++i) {
        WriteFile(dir / "big", "earlier plain file");
        // The child runs this same binary with only the disabled test. Its output goes to
        // /dev/null, and it exits with 127 if execl fails.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("ZANFO_CRASH_DIR", dir.Path().c_str(), 1);
            ::setenv("TMPDIR", scratch.Path().c_str(), 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(self, self, "--gtest_also_run_disabled_tests", "--gtest_filter=Signals.DISABLED_DecodifyToBeKilled",
                    nullptr);
            ::_exit(127);
        }
        // Each kill comes between 50 and 449 ms after the fork.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 400));
        Reaper::KillAndWaitAll(pid);  // and a replace's helper, which outlives it on purpose
        const std::string now = ReadFile(dir / "big");
        // The only outcomes accepted are the earlier text or the complete new text.
        EXPECT_TRUE(now == "earlier plain file" || now == plain) << "run " << i << ": " << now.size() << " bytes";
        // No temporary or partial file may be left next to the two.
        EXPECT_EQ(dir.Listing(), "big big.xxx ") << "run " << i;
        fresh += now == plain;
    }
    // The summary shows how many kills fell before the replace and how many after it.
    std::printf("killed 10 times: %d left the earlier file, %d the complete new one\n", 10 - fresh, fresh);
}
