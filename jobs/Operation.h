#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Format.h"
#include "MessageId.h"
#include "crypto/BlockCipher.h"
#include "format/CodePage.h"

namespace zanfo {
namespace plugin {
class PluginUi;
}

// All the Codify and Decodify operations need of a window. Texts are UTF-8;
// file names are the file system's bytes.
class OperationHost {
public:
    virtual ~OperationHost() = default;
    // The texts of the two file-name boxes.
    virtual std::string InFileName() = 0;
    virtual std::string OutFileName() = 0;
    // Gives the output box the focus and selects all of its text.
    virtual void FocusOutFileBox() = 0;
    // Empties both boxes.
    virtual void ClearFileBoxes() = 0;
    // A message text, and a note, of the current language.
    virtual std::string Text(MessageId id) = 0;
    virtual std::string Text(NoteId id) = 0;
    // The information box, and the plain message box with an optional detail
    // line under its text; both wait for OK.
    virtual void ShowInformation(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& detail = {}) = 0;
    // What the password box is asked for.
    enum class PasswordFor {
        Protecting,      // Codify: the box shows how strong it is, and the choice of format
        OpeningClassic,  // Decodify of a classic file: its code page's characters only
        OpeningModern,   // Decodify of a modern file: any character
    };
    // The password box: the typed text, or nothing when the user cancelled.
    virtual std::optional<std::string> AskPassword(const std::string& prompt, PasswordFor use) = 0;
    // Decodify of a file protected for people's keys: the key file to open
    // it with (the dialog offers the one that opened a file last), or
    // nothing when the user cancelled; and the one that opened it, kept.
    virtual std::optional<std::string> AskKeyFile() { return std::nullopt; }
    virtual void KeyFileOpened(const std::string& /*path*/) {}
    // After Codify's password box: the people the user chose to protect the
    // file for instead of a password ("For people's keys"), as the lines of
    // the window's list of people; nothing when a password was typed.
    virtual std::optional<std::string> PeoplesKeys() { return std::nullopt; }
    // Where a hardware key's plugin speaks to the user (its messages, its
    // questions, a PIN); none: the plugin is answered that nothing can be asked.
    virtual plugin::PluginUi* Plugins() { return nullptr; }
    // The format Codify writes: the choice the password box shows for a file
    // about to be protected, as the user left it (the host remembers it).
    virtual jobs::Format CodifyFormat() { return jobs::Format::Classic; }
    // Asked when Codify's password is empty: true protects the file all the
    // same (anyone can open it), false ends the run as Cancel does.
    virtual bool ProtectWithEmptyPassword() { return false; }
    // The code page the typed password becomes bytes in (Windows-1252 unless
    // the system's is another single-byte one, as on a Windows set to Cyrillic).
    virtual const CodePage& PasswordCodePage() { return CodePage::Windows1252(); }
    // The cipher of every run.
    virtual TDCP_blockcipher& Cipher() = 0;
    // Another cipher of Cipher()'s kind, for a thread that decrypts beside the
    // host's own (the run keys and burns it); none keeps decryption on one thread.
    virtual std::unique_ptr<TDCP_blockcipher> NewCipher() { return nullptr; }
    // The threads a run may keep busy. The run itself stays synchronous: it
    // returns when its work is done, and calls the host on this thread only.
    virtual unsigned Threads() { return 1; }
    // Whether a file that stands at the output name goes to the Trash just
    // before the new file takes its name (the window), rather than for good.
    virtual bool TrashReplaced() { return false; }
    // Asked when the Trash cannot take the earlier file (its full path): true
    // replaces it for good, false ends the run as Cancel does.
    virtual bool ReplaceForGood(const std::string& /*fullPath*/) { return true; }
    // The codec starts on the input (title: what runs, "Codifying report.pdf",
    // in the host's language; total: the input's size, 0 when unknown) and, on
    // every path, ends. In between, Progress after each buffer, with the bytes
    // read so far; it may raise Cancelled to stop the run.
    virtual void RunStarted(const std::string& /*title*/, std::uint64_t /*total*/) {}
    virtual void Progress(std::uint64_t /*done*/) {}
    // The modern format's key derivation (about a second) starts, and ends:
    // the host says so (title: what it does, in its language).
    virtual void Deriving(const std::string& /*title*/, bool /*started*/) {}
    virtual void RunEnded() {}
};

enum class OperationKind { Codify, Decodify };

// Runs Codify or Decodify end to end against the host: checks the two names,
// opens both files, asks for the password, runs the codec and reports. An I/O
// error is raised (as IoError) once both files are closed and no partial output
// is left; the boxes then keep their names. A file that stood at the output name
// is as it was after every ending but success.
void RunOperation(OperationKind kind, OperationHost& host);

}  // namespace zanfo
