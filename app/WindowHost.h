#pragma once
#include <QString>
#include <functional>

#include "PluginDialogs.h"
#include "ProgressFeedback.h"
#include "form/Form.h"
#include "jobs/Operation.h"
#include "lang/LanguageChoice.h"

class QLineEdit;
class QWidget;

namespace zanfo {

// The main window as the operations' host: the two file-name boxes, the real
// dialogs with the texts of the current language, the Trash, and a progress
// dialog for long runs.
class WindowHost final : public OperationHost {
public:
    WindowHost(QWidget* parent, QLineEdit* inFileBox, QLineEdit* outFileBox, TDCP_blockcipher& cipher,
               LanguageStore& store);

    std::string InFileName() override;
    std::string OutFileName() override;
    void FocusOutFileBox() override;
    void ClearFileBoxes() override;
    std::string Text(MessageId id) override;
    std::string Text(NoteId id) override;
    void ShowInformation(const std::string& text) override;
    void ShowMessage(const std::string& text, const std::string& detail) override;
    std::optional<std::string> AskPassword(const std::string& prompt, PasswordFor use) override;
    // The format the password box chose, kept for the user.
    jobs::Format CodifyFormat() override { return chosen_; }
    // The people the password box's "For people's keys…" chose, in the people box.
    std::optional<std::string> PeoplesKeys() override { return people_; }
    // A hardware key's plugin asks in the window's boxes.
    plugin::PluginUi* Plugins() override { return &plugins_; }
    void Deriving(const std::string& title, bool started) override;
    TDCP_blockcipher& Cipher() override { return cipher_; }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override;
    // Every processor the window may use.
    unsigned Threads() override;
    // The earlier file goes to the desktop Trash; when the Trash cannot take
    // it, the user is asked (No by default) before it is replaced for good.
    bool TrashReplaced() override { return true; }
    bool ReplaceForGood(const std::string& fullPath) override;
    bool ProtectWithEmptyPassword() override;
    // The key file of a file for people's keys, picked in the window's file
    // dialog (`runDialog`, which tests answer), and kept for the next time.
    std::optional<std::string> AskKeyFile() override;
    void KeyFileOpened(const std::string& path) override;
    void SetDialogRunner(std::function<std::optional<std::string>(const form::OpenDialog&)> runDialog)
    {
        runDialog_ = std::move(runDialog);
    }
    void RunStarted(const std::string& title, std::uint64_t total) override;
    void Progress(std::uint64_t done) override { progress_.Update(done); }
    void RunEnded() override { progress_.Finish(); }

    // How long a run goes before the progress dialog appears.
    void SetProgressDelay(int ms) { progress_.SetDelay(ms); }

private:
    QWidget* parent_;
    QLineEdit* inFileBox_;
    QLineEdit* outFileBox_;
    TDCP_blockcipher& cipher_;
    LanguageStore& store_;
    jobs::Format chosen_ = jobs::Format::Classic;
    std::optional<std::string> people_;
    PluginDialogs plugins_;
    ProgressFeedback progress_;
    std::function<std::optional<std::string>(const form::OpenDialog&)> runDialog_;
};

}  // namespace zanfo
