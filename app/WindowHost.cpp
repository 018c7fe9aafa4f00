/*
 * Answers the operations' requests through the main window: file names come from the two line
 * edits, texts and questions go to message boxes, progress goes to a progress dialog and
 * hardware-key plugins to the plugin dialogs. AskPassword is the one step with state: besides
 * returning the password it sets chosen_ and people_, which CodifyFormat and PeoplesKeys report,
 * so those are read after it.
 */
#include "WindowHost.h"

#include <QFile>
#include <QLineEdit>

#include "Dialogs.h"
#include "PeopleBox.h"
#include "form/Form.h"
#include "base/Quote.h"
#include "files/Platform.h"
#include "crypto/Blowfish.h"
#include "crypto/Wipe.h"
#include "Texts.h"

namespace zanfo {

WindowHost::WindowHost(QWidget* parent, QLineEdit* inFileBox, QLineEdit* outFileBox, TDCP_blockcipher& cipher,
                       LanguageStore& store)
    : parent_(parent), inFileBox_(inFileBox), outFileBox_(outFileBox), cipher_(cipher), store_(store),
      plugins_(parent), progress_(parent)
{
}

void WindowHost::RunStarted(const std::string& title, std::uint64_t total)
{
    progress_.Start(QString::fromStdString(title), total);
}

// File names go to the file system in its own encoding.
// The window's cipher is its Blowfish component; helpers decrypt with others like it.
std::unique_ptr<TDCP_blockcipher> WindowHost::NewCipher()
{
    // A fresh cipher is made only when the window's own is Blowfish; any other kind gives nullptr.
    // The new one shares no state with the window's.
    if (!dynamic_cast<TDCP_blowfish*>(&cipher_)) return nullptr;
    return std::make_unique<TDCP_blowfish>();
}

unsigned WindowHost::Threads() { return AvailableThreads(); }

// encodeName turns the box's text into the local file-name encoding; an empty box gives an empty
// name.
std::string WindowHost::InFileName() { return QFile::encodeName(inFileBox_->text()).toStdString(); }
std::string WindowHost::OutFileName() { return QFile::encodeName(outFileBox_->text()).toStdString(); }

void WindowHost::FocusOutFileBox()
{
    outFileBox_->setFocus();
    // Selecting the text lets typing replace the proposed name at once.
    outFileBox_->selectAll();
}

void WindowHost::ClearFileBoxes()
{
    inFileBox_->clear();
    outFileBox_->clear();
}

std::string WindowHost::Text(MessageId id) { return MessageTexts[id]; }
std::string WindowHost::Text(NoteId id) { return NoteTexts[id]; }

void WindowHost::ShowInformation(const std::string& text)
{
    ShowInformationBox(parent_, QString::fromStdString(text));
}

void WindowHost::ShowMessage(const std::string& text, const std::string& detail)
{
    ShowPlainMessageBox(parent_, QString::fromStdString(text), QString::fromStdString(detail));
}

bool WindowHost::ReplaceForGood(const std::string& fullPath)
{
    return AskYesNo(parent_, Note(AskReplaceForGood).arg(QString::fromStdString(QuotedName(fullPath))));
}

bool WindowHost::ProtectWithEmptyPassword() { return AskYesNo(parent_, Note(AskEmptyPassword)); }

std::optional<std::string> WindowHost::AskKeyFile()
{
    // Without a runner no dialog opens, and the answer is the same as a cancel.
    if (!runDialog_) return std::nullopt;
    return runDialog_(form::KeyFileDialog(store_, Text(NoteChooseKeyFile)));
}

void WindowHost::KeyFileOpened(const std::string& path) { form::StoreKeyFile(store_, path); }

std::optional<std::string> WindowHost::AskPassword(const std::string& prompt, PasswordFor use)
{
    const bool protecting = use == PasswordFor::Protecting;
    // Cleared on each ask, so people chosen for an earlier run never reach this one.
    people_.reset();
    for (;;) {
        // With no choice stored, the box offers both and waits for one.
        std::optional<jobs::Format> format;
        if (protecting) format = form::StoredFormatChoice(store_);
        const bool stored = format.has_value();
        // The stored choice, or Classic, kept to decide below whether the box's answer must be
        // written.
        const jobs::Format was = format.value_or(jobs::Format::Classic);
        bool forPeople = false;
        // Opening, the box shows no choice: a modern file takes any character.
        std::optional<QString> typed =
            PasswordBox::Ask(parent_, QString::fromStdString(prompt), protecting, protecting ? &format : nullptr,
                             use == PasswordFor::OpeningModern, false, nullptr, protecting ? &forPeople : nullptr);
        if (!typed) return std::nullopt;
        if (forPeople) {
            // The typed text is zeroed before the people box opens; an empty password with chosen_
            // set to Age is what this path returns.
            typed->fill(QChar(0));
            // Cancel in the people box goes back to the password.
            people_ = PeopleBox::Ask(parent_, store_, runDialog_);
            // Continue asks for the password again, rereading the stored format.
            if (!people_) continue;
            chosen_ = jobs::Format::Age;
            return std::string();
        }
        if (protecting && format) {
            chosen_ = *format;
            // Remembered for the next time; a store that fails costs only that.
            if (!stored || *format != was) try {
                    form::StoreFormat(store_, *format);
                } catch (const std::exception&) {
                }
        }
        QByteArray utf8 = typed->toUtf8();
        std::string password(utf8.constData(), std::size_t(utf8.size()));
        // The UTF-8 copy and the typed text are zeroed once the returned string holds the
        // password.
        SecureZero(utf8.data(), std::size_t(utf8.size()));
        typed->fill(QChar(0));
        return password;
    }
}

}  // namespace zanfo

namespace zanfo {

void WindowHost::Deriving(const std::string& title, bool started)
{
    // An empty text when the step ends clears what the dialog said.
    progress_.Say(started ? QString::fromStdString(title) : QString());
}

}  // namespace zanfo
