#pragma once
// A file manager's "Protect with Zanfo…" and "Open with Zanfo…" on a
// selection, written once for both windows: the plan, the question about the
// outputs that stand there, the password, the run and the summary. Each window
// only answers the questions, in its own dialogs.
#include <optional>
#include <string>
#include <vector>

#include "Form.h"
#include "crypto/Secret.h"
#include "format/CodePage.h"
#include "jobs/Batch.h"
#include "lang/LanguageChoice.h"

namespace zanfo::plugin {
class PluginUi;
}

namespace zanfo::form {

// What the flow asks of a window, besides a batch host's own (the Trash or
// the Recycle Bin for an earlier file, the progress of each file).
class BatchQuestions : public jobs::BatchHost {
public:
    enum class Existing { Replace, Skip, Cancel };
    // The outputs that stand there already, and what to do with them; the
    // text says it, the names are the full list.
    virtual Existing AskExisting(const std::string& text, const std::vector<std::string>& names) = 0;
    // The password, typed twice to protect: `typed` takes it as UTF-8; false
    // for Cancel. `format`, to protect: the format the box offers first
    // (nothing: neither, and OK waits for a choice), and the one chosen.
    // `trashOriginals`, to protect: the offer to move each original to the
    // Trash once its protected copy is checked (false at first), and the
    // user's answer.
    virtual bool AskPassword(const std::string& prompt, bool protect, std::optional<jobs::Format>* format,
                             bool* trashOriginals, PasswordText& typed) = 0;
    // After the password box, to protect: the people the user chose to
    // protect the files for instead ("For people's keys"), as the lines of
    // the list of people; nothing when a password was typed.
    virtual std::optional<std::string> PeoplesKeys() { return std::nullopt; }
    // Where a hardware key's plugin speaks to the user (its messages, its
    // questions, a PIN); none: the plugin is answered that nothing can be asked.
    virtual plugin::PluginUi* Plugins() { return nullptr; }
    // A question, No by default.
    virtual bool AskYesNo(const std::string& question) = 0;
    // A file dialog (Open: the key file of files for people's keys): the
    // path picked, or nothing for Cancel.
    virtual std::optional<std::string> RunDialog(const OpenDialog& /*dialog*/) { return std::nullopt; }
    // What came of it (or that there was nothing to do), and the details.
    virtual void Tell(const std::string& text, const std::string& details) = 0;
    // What came of it, and a question after it (No by default): told, then asked.
    virtual bool TellAndAsk(const std::string& text, const std::string& details, const std::string& question)
    {
        Tell(text, details);
        return AskYesNo(question);
    }
    // The run is over: its progress goes.
    virtual void RunOver() {}
};

// Runs the flow on `paths`; the exit status: 0 when every file was done or
// skipped, 1 otherwise (a failure, a cancel, nothing to do). A password
// becomes the classic format's bytes in `page`.
int RunBatchFlow(jobs::Direction direction, const std::vector<std::string>& paths, LanguageStore& store,
                 BatchQuestions& ui, const CodePage& page);

}  // namespace zanfo::form
