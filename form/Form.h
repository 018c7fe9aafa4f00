#pragma once
// The main window's rules without a toolkit: what New File, Open File, the
// first argument and a drop do, the names they propose, and the two file
// dialogs' settings. The Qt window and the Win32 window both drive one, so
// each rule is written, and tested, once. (Codify and Decodify are the jobs'
// RunOperation; the languages are lang's.)
#include <optional>
#include <string>
#include <vector>

#include "jobs/Format.h"
#include "lang/ApplyLanguage.h"
#include "lang/LanguageChoice.h"
#include "strength/Strength.h"

namespace zanfo::form {

// A file-open dialog's settings, as the window keeps them between picks.
struct OpenDialog {
    std::string Title;
    std::string Filter;      // "description|pattern", one entry
    std::string DefaultExt;  // "*.xxx": added to a typed name without an extension
    std::string InitialDir;
    std::string FileName;    // preset in the name field when the dialog opens
};

enum class Button { NewFile, OpenFile, Codify, Decodify };

// What the rules need of a window.
class FormView {
public:
    virtual ~FormView() = default;
    // Puts the two names into the input and output boxes.
    virtual void SetFileBoxes(const std::string& in, const std::string& out) = 0;
    virtual void Focus(Button button) = 0;
    // Shows a file dialog: the full path picked (which need not exist), or
    // nothing when the user cancelled.
    virtual std::optional<std::string> RunDialog(const OpenDialog& dialog) = 0;
    virtual void ShowInformation(const std::string& text) = 0;
};

// Where things are on this system: the folder New File proposes into (ending
// with a separator), and the folder New File's dialog opens in.
struct Places {
    std::string defaultOutputFolder;
    std::string newFileFolder;
};
// This system's: ~/<maker domain>/Zanfo/OutPut/ and ~ on Linux (the
// counterpart of the Windows builds' "c:\"); on Windows
// "C:\<maker domain>\Zanfo\OutPut\" and "c:\".
Places SystemPlaces();

class Form {
public:
    Form(FormView& view, Places places);

    OpenDialog OpenDialog1;  // New File: a plain file to protect
    OpenDialog OpenDialog2;  // Open File: a protected file to restore, of either format
    // The format New File and a drop propose a protected name for: the one
    // the password box last chose (the window sets it from StoredFormat).
    jobs::Format format = jobs::Format::Classic;

    // New File: pick a plain file; propose its protected name in the default
    // output folder (made when missing: nothing else would make it).
    void NewFile();
    // Open File: pick a protected file; propose its plain name beside it.
    void OpenFile();
    // The first command-line argument (after the program's own name), when it
    // names an existing file: a protected one (.xxx, .age) ready for Decodify
    // File, any other for Codify File (the output as New File proposes it, in
    // `format`).
    void FirstArgument(const std::vector<std::string>& arguments);
    // A drop: one file, taken as Open File (a .xxx or .age) or New File takes it;
    // several are answered with a word; anything else is no drop.
    void Drop(const std::vector<std::string>& paths);
    // True when `paths` is something a drop may bring (existing files only).
    static bool Droppable(const std::vector<std::string>& paths);
    // The titles a language gives the two dialogs; false for any other item.
    bool SetCaption(LanguageItem item, const std::string& text);

    const Places& Where() const { return places_; }

private:
    void TakePlainFile(const std::string& path);
    void TakeProtectedFile(const std::string& path);

    FormView& view_;
    Places places_;
};

// The file's name without its folder (after the last "/", and on Windows
// also "\" or ":").
std::string NameOf(const std::string& path);
// The output name for a plain file: the default output folder, its name, and
// the format's extension (".xxx" or ".age").
std::string ProposeProtectedName(const std::string& folder, const std::string& plainPath,
                                 jobs::Format format = jobs::Format::Classic);

// The format Codify writes, as the user last chose it: kept per user beside
// the language (value "Format", "age" or "classic"). The classic format when
// nothing (or anything else) is stored, or the store cannot be read.
jobs::Format StoredFormat(LanguageStore& store);
// The choice stored, if the user made one ("age" or "classic"); nothing
// otherwise: the first Codify asks for it.
std::optional<jobs::Format> StoredFormatChoice(LanguageStore& store);
// Keeps the choice; raises Error as the store's Write does.
void StoreFormat(LanguageStore& store, jobs::Format format);

// The dialog that asks for the user's key file (titled `title`), opened on
// the key file that last opened a file (value "KeyFile" beside the
// language), and keeping that one: a failed store costs only the offer.
OpenDialog KeyFileDialog(LanguageStore& store, const std::string& title);
void StoreKeyFile(LanguageStore& store, const std::string& path);
// The output name for a protected file: its path without the last 4
// characters (whatever they are); empty when it has 4 or fewer.
std::string ProposePlainName(const std::string& protectedPath);
// Enter on a dialog's preset " " hands back the folder and a blank: no file.
bool IsBlankPick(const std::string& path);

// A time to guess in the current language's words ("3 hours", "siglos"), or
// in those of `language`.
std::string GuessTimeText(const GuessTime& time);
std::string GuessTimeText(const GuessTime& time, Language language);

}  // namespace zanfo::form
