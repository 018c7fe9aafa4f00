#pragma once
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "crypto/Secret.h"
#include "format/CodePage.h"
#include "form/Form.h"
#include "jobs/Format.h"
#include "lang/LanguageChoice.h"
#include "plugin/Plugin.h"

namespace zanfo::win {

// The information box: the information icon, the language's word for
// "Information" as its caption, OK.
void ShowInformationBox(HWND owner, const std::string& text);
// The plain message box: no icon, captioned "Zanfo", OK; `detail`, when given,
// a line under the text.
void ShowPlainMessageBox(HWND owner, const std::string& text, const std::string& detail = {});
// A long text (a list of names, one a line) in a box of its own, scrolled
// where it is taller than about half the screen; OK, Enter or Escape close it.
void ShowLongText(HWND owner, const std::string& text);
// A question with Yes and No, No the default (and the answer to Escape); true for Yes.
bool AskYesNo(HWND owner, const std::string& text);
// An error that reached the window: its text in a box with the error icon.
void ShowErrorBox(HWND owner, const std::string& text);

// The password box: caption "Zanfo", the prompt, one line of at most 255
// characters that shows what is typed but is a password field to assistive
// technology, and takes only the characters of `page` (a line under it says
// why when one is refused); OK (the default) and Cancel. With `rateStrength`,
// a strength bar, the verdict and the time to guess follow what is typed.
// With `format` too, the choice of the two formats follows, `*format` chosen
// at first (neither where it holds nothing: OK waits for a choice) and the
// user's choice after OK; the modern format takes any
// character, and the strength is priced by the format. A box with no choice
// takes any character with `anyCharacter` (opening a modern file).
// With `confirm`, a second line under the first that must agree with it
// before OK takes it (a new password for many files). With `trashOriginals`,
// a check box above the buttons offers to move each original to the Recycle
// Bin once its protected copy is checked, as it holds at first, and after OK
// as the user left it.
// The typed text in UTF-8, in storage that wipes itself; nothing after
// Cancel, Escape or closing.
using TypedPassword = Secret<MaxPasswordLength * 4>;
// With `forPeople` (beside the suggestion), "For people's keys…" under the
// suggestion ends the box as OK does, with no password taken, and sets it.
bool AskPassword(HWND owner, const std::string& prompt, bool rateStrength, const CodePage& page, TypedPassword& typed,
                 std::optional<jobs::Format>* format = nullptr, bool anyCharacter = false, bool confirm = false,
                 bool* trashOriginals = nullptr, bool* forPeople = nullptr);

// The people box: Codify for people's keys. The list of people the user
// keeps (one a line, a name and a public key, value "People" beside the
// language), checked as it is typed, with a file of public keys to read into
// it and a way to make the user's own key (its public key put on the
// clipboard); OK takes a list that holds keys and no line that is none, and
// keeps it. The list after OK; nothing after Cancel, Escape or closing.
std::optional<std::string> AskPeople(HWND owner, LanguageStore& store);

// A hardware key's plugin speaking to the user through the window's own
// boxes: its message in the plain message box, its question with its own two
// answers, a PIN or anything else in the password box; each box says which
// program asks. Cancel answers that nothing was given.
class PluginDialogs final : public plugin::PluginUi {
public:
    explicit PluginDialogs(HWND owner) : owner_(owner) {}
    void SetOwner(HWND owner) { owner_ = owner; }
    bool Message(const std::string& program, const std::string& text) override;
    std::optional<bool> Confirm(const std::string& program, const std::string& text, const std::string& yes,
                                const std::string& no) override;
    bool Request(const std::string& program, const std::string& text, bool secret, SecretBytes& answer) override;

private:
    HWND owner_;
};

// A progress window for a long run: it shows after half a second, with the
// file's name, a bar and Cancel, and keeps the window answering in between.
class Progress {
public:
    explicit Progress(HWND owner) : owner_(owner) {}
    ~Progress() { Finish(); }
    void SetOwner(HWND owner) { owner_ = owner; }
    void Start(const std::string& title, std::uint64_t total);
    // Raises Cancelled once Cancel was pressed.
    void Update(std::uint64_t done);
    // The next run of a series (a selection in Explorer) in the same window:
    // its title and size, the half second counted from the series' first run.
    void Next(const std::string& title, std::uint64_t total);
    // What the run does for now (the modern format's key derivation); an
    // empty text says the run's title again.
    void Say(const std::string& text);
    void Finish();

private:
    HWND owner_;
    HWND window_ = nullptr, bar_ = nullptr, label_ = nullptr;
    std::string title_, runTitle_;
    std::uint64_t total_ = 0;
    std::chrono::steady_clock::time_point start_;
    bool cancelled_ = false;
};

// The system's file-open dialog as `dialog` describes it: the full path
// picked (which need not exist), or nothing when the user cancelled.
std::optional<std::string> RunOpenDialog(HWND owner, const form::OpenDialog& dialog);

}  // namespace zanfo::win
