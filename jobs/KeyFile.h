#pragma once
// A key file, as age-keygen and zanfo-cli new-key write it: comments, blank
// lines, one secret key a line, several in one file; or that text protected
// with a passphrase, as age -p writes it. Read only when no other user may
// write it (another's could be a key of theirs put in place of the user's);
// its keys kept in storage that is wiped.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crypto/Secret.h"
#include "crypto/SecretBytes.h"
#include "format/age/Keys.h"
#include "MessageId.h"

namespace zanfo::jobs {

struct KeyFile {
    std::vector<age::Identity> identities;
    // Keys that plugins hold (hardware keys), by plugin name: their texts.
    std::map<std::string, std::vector<SecretBytes>> plugins;
    bool othersMayRead = false;  // for a warning
};

// Why a key file gave no keys. Nothing of a secret line is ever in it.
struct KeyFileProblem {
    enum class Kind {
        None,
        Unreadable,       // `error`, and `refusal` in words where the code does not say it
        NoPassphrase,     // protected with a passphrase, and none given
        WrongPassphrase,  // the passphrase given does not open it
        Damaged,          // protected, and damaged: `reason` in English
        NotAKey,          // line `line` is no secret key: `reason` in English
        NoKey,            // it holds no secret key at all
    } kind = Kind::None;
    int error = 0;
    const char* refusal = nullptr;
    std::string reason;
    std::size_t line = 0;
};

// A key file is a few lines; a larger one is no key file.
inline constexpr std::size_t kKeyFileLimit = 1 << 20;

// What a window says of a key file that gave no keys: its message (which
// names the file as %1), and for one that could not be used the refusal in
// words where the system's error does not say it (none: the error's text).
NoteId KeyFileProblemNote(const KeyFileProblem& problem);
std::optional<NoteId> KeyFileRefusalNote(const KeyFileProblem& problem);

// Reads the keys of the key file at `path` into `into` (added to what it
// holds). `passphrase` is asked for a key file protected with one; it
// returns false when none is to be had.
KeyFileProblem ReadKeyFile(const std::string& path, const std::function<bool(PasswordText& passphrase)>& passphrase,
                           KeyFile& into);

// A new secret key written to `path`, which its owner alone may read, never
// over a file that stands there; its public key given back in `publicKey`.
// Empty when written; otherwise why not: the system's error code (with the
// file layer's refusal in English where it has one), or `exists`.
struct NewKeyProblem {
    int error = 0;
    const char* refusal = nullptr;
    bool exists = false;
    explicit operator bool() const { return error || exists; }
};
NewKeyProblem WriteNewKeyFile(const std::string& path, std::string& publicKey);

}  // namespace zanfo::jobs
