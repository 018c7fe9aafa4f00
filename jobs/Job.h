#pragma once
// The run of one job, written once for the window and zanfo-cli: what can be
// told before the password (Check), and the run itself (Run). Each front end
// turns what they find into its own words.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/IoError.h"
#include "crypto/BlockCipher.h"
#include "Format.h"
#include "files/Input.h"
#include "files/SafeOutput.h"
#include "format/RunKey.h"

namespace zanfo::age {
class Identity;
struct Recipient;
class KeyProgram;
}  // namespace zanfo::age

namespace zanfo::jobs {

enum class Direction { Codify, Decodify, Check };

// The password of a run, in the form each format takes it, made once for
// all its files.
struct RunPassword {
    // The classic format's key, or none when the password holds a character
    // its code page lacks (no classic file can have been made with it).
    const RunKey* classic = nullptr;
    // The typed text as UTF-8, for the modern format.
    std::string_view text;
    // Or people's keys instead, for the modern format alone: the public keys
    // a file is protected for (Codify), the secret keys that may open one.
    const std::vector<age::Recipient>* recipients = nullptr;
    const std::vector<age::Identity>* identities = nullptr;
    // And the keys that plugins hold (hardware keys), the same way round.
    const std::vector<age::KeyProgram*>* programs = nullptr;
};

// The name that stands for standard input or output (zanfo-cli only).
inline const std::string kStream = "-";

// One file to work on, and where its result goes.
struct JobSpec {
    std::string input, output;  // no output for Check
    Direction direction = Direction::Codify;
    // The window and a job on a thread of its own take regular files only:
    // a pipe would keep them waiting.
    InputKind inputKind = InputKind::RegularOnly;
    // The outcome says where the output went (its full path), as the window does.
    bool tellWhere = false;
    // What Codify writes; Decodify and Check tell a file's format by its first bytes.
    Format format = Format::Classic;
    // An input that a walk below a folder found is opened as it was found
    // (a regular file, no link followed), or refused.
    std::optional<Found> found;
};

// What a job asks of its front end besides the password.
class JobHost {
public:
    virtual ~JobHost() = default;
    // Before the password: whether a file that stands at the output name may
    // be replaced (zanfo-cli asks; the window has the Trash instead).
    virtual bool AgreeToReplace(const std::string& /*output*/) { return true; }
    // Whether standard output is a terminal, where protected bytes never go.
    virtual bool OutputIsTerminal() { return false; }
    // What becomes of an earlier file at the output name, at the commit.
    virtual ReplaceRule Replacing() { return {}; }
    // The threads the run may keep busy, and ciphers like its own for helpers
    // that decrypt beside it (none: decryption stays on one thread).
    virtual unsigned Threads() { return 1; }
    virtual std::unique_ptr<TDCP_blockcipher> NewCipher() { return nullptr; }
    // The codec starts on the input (total: its size, 0 when unknown) and, on
    // every path, ends. In between, Progress with the bytes read so far; it
    // may raise Cancelled.
    virtual void RunStarted(const std::string& /*input*/, std::uint64_t /*total*/) {}
    virtual void Progress(std::uint64_t /*done*/) {}
    // The modern format's key derivation (about a second, once per file)
    // starts, and ends; between RunStarted and RunEnded.
    virtual void Deriving(bool /*started*/) {}
    // The memory the key derivations of the process may hold at once while
    // this one waits to start (DerivationBudget); 0: one at a time.
    virtual std::uint64_t DerivationMemory() { return 0; }
    virtual void RunEnded() {}
};

// What the checks before the password found.
struct Checked {
    enum class Problem {
        None,
        SameFile,          // the input and the output are one file
        InputFailed,       // the input cannot be read (error)
        OutputToTerminal,  // protected bytes to standard output on a terminal
        OutputIsInput,     // standard output is the input file itself
        OutputFailed,      // the output cannot be written (error, refusal)
        NotAgreed,         // a file stands at the output name, and may not be replaced
    } problem = Problem::None;
    int error = 0;
    const char* refusal = nullptr;
    // What the user agreed to: a file to replace (and which), or a free name;
    // and the output's place, which tells two jobs' outputs apart.
    bool outputExists = false;
    FileStamp existing;
    OutputKey place;
};
Checked Check(const JobSpec& what, JobHost& host);

// The memory the key derivations of a run on `threads` threads may hold at
// once: half of what the system could give now, so that two run together
// (256 MiB each) where that is free, and one at a time where it is not or
// where there is one thread.
std::uint64_t DerivationBudget(unsigned threads);

// How long the keys alone of `files` files in the modern format take to
// derive, in seconds: about a second and 256 MiB each, as many at once as
// `threads` and `budget` (DerivationBudget) allow. A run whose keys take
// kLongKeyWait or more says so before it starts.
double KeyDerivationSeconds(std::size_t files, unsigned threads, std::uint64_t budget);
constexpr double kLongKeyWait = 10;

// The format of the file at `path` by its first bytes: classic for anything
// but a modern file (an unreadable file too: its run will say why).
Format FormatOfFile(const std::string& path);
// Whether the file at `path` is in the modern format and protected for
// people's keys (no passphrase opens it); false for anything else.
bool ForPeoplesKeys(const std::string& path);

// What a run did.
struct Outcome {
    enum class Kind {
        Done,            // written (Check: the password opens it)
        WrongPassword,   // nothing written (Check: the password does not open it)
        Interrupted,     // Ctrl-C or Cancel: nothing written
        KeptEarlier,     // the user kept the file at the output name: nothing written
        InputFailed,     // the input could not be opened (error)
        OutputFailed,    // the output could not be written (error, refusal)
        Failed,          // an error during the run (error): nothing written
        Damaged,         // a modern file that breaks its format or was changed (damage): nothing written
        NotCarried,      // a classic file, and a password it cannot hold: nothing written
    } kind = Kind::Done;
    int error = 0;
    const char* refusal = nullptr;
    std::optional<IoError> failure;  // for Failed; anything else raised is an IoError without a code
    bool outputExisted = false;      // a file stood at the output name, and is as it was unless Done
    SafeOutput::Outcome commit;      // for Done
    std::string fullPath;            // where the output went, with tellWhere
    std::string damage;              // for Damaged: what is wrong with the file, in English
    bool changedAfter = false;       // for Damaged: a file written whole, changed or damaged since
    // For WrongPassword: the file is for people's keys and a password was
    // given, or it is for a password (or in the classic format) and keys were.
    bool forKeys = false, forPassword = false;
    // For Done with secret keys: the index of the key that opened it (none
    // where a plugin's key did).
    std::optional<std::size_t> openedWith;
    // For Failed, a plugin's failure: its program, and what it said of it.
    std::string plugin, pluginSaid;
    Format format = Format::Classic; // what was written, or what the input was found to be
};

// The run: opens both files (the output as the checks found it, or nothing
// is written), transforms in the file's format (classic: with `cipher` given
// the run's key), makes sure the input did not change meanwhile, and commits.
Outcome Run(const JobSpec& what, const Checked& checked, const RunPassword& password, TDCP_blockcipher& cipher,
            JobHost& host);

// What became of an original whose protected copy was to be checked before
// it went to the Trash (the Recycle Bin).
struct OriginalFate {
    enum class Kind {
        Trashed,       // the copy gives it back byte for byte, and it is in the Trash
        CopyDiffers,   // the copy does not give it back (or the password no longer opens it): kept
        Changed,       // it changed since it was protected, or another file took its name: kept
        NoTrash,       // the Trash cannot take it (error): kept
        Failed,        // the copy or the original could not be read (error): kept
        Interrupted,   // Ctrl-C or Cancel during the check: kept
    } kind = Kind::Trashed;
    int error = 0;
};

// After a Codify that was Done: opens the protected copy at `what.output`
// again, opens it with the password and compares what it gives with the
// input, read again, byte for byte; only when the two agree to the last byte
// does the input go to the Trash, and only while it is still the file that
// was compared. Anything else keeps it where it was.
OriginalFate TrashOriginal(const JobSpec& what, const RunPassword& password, TDCP_blockcipher& cipher,
                           JobHost& host);

}  // namespace zanfo::jobs
