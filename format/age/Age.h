#pragma once
// The modern format: age v1 (age-encryption.org/v1) with one passphrase
// (scrypt) stanza or stanzas for people's public keys (X25519), the file key wrapped with ChaCha20-Poly1305, a header MAC,
// and the payload in 64 KiB STREAM chunks of ChaCha20-Poly1305. Files made
// here open with the age command, and files it makes open here. Binary files
// are written; the ASCII armor is read too.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/Pipeline.h"
#include "format/Stream.h"

namespace zanfo::age {

// Why a file did not open, in the classes of the published test vectors.
enum class Failure {
    None,
    NoMatch,  // the passphrase does not open it (or it has no passphrase stanza)
    Header,   // a header that breaks the format's rules
    Hmac,     // the header was changed
    Payload,  // the contents were changed, cut short or added to
    Armor,    // ASCII armor that breaks its rules
};

// Who a file is for, as its header tells: for NoMatch, why nothing given opened it.
enum class MadeFor {
    Unknown,
    Passphrase,  // its one stanza is a passphrase's
    Keys,        // it has no passphrase stanza: it is for people's keys
};

struct Outcome {
    Failure failure = Failure::None;
    std::string reason;  // what broke the rules, in English, for Header, Payload and Armor
    MadeFor madeFor = MadeFor::Unknown;  // for NoMatch
    // Opened with secret keys: the index of the one that opened it (none
    // where a plugin's key did).
    std::optional<std::size_t> openedWith{};
};

// The work factor written (N = 2^18), and the highest one read: a file asking
// for more is refused before any memory is taken.
inline constexpr int kWorkFactor = 18;
inline constexpr int kHighestWorkFactor = 22;

// True when `start` (the first bytes of a file, as many as there are up to
// 64) begins an age file, binary or armored.
bool LooksLikeAge(std::string_view start);

// Who the file in `in` is for, as its header says: Unknown for anything that
// is no age file, or whose header breaks the rules. Reads the header only.
MadeFor WhoFor(ByteSource& in);

// Protects `in` into `out` with `passphrase` (its UTF-8 bytes), each file with
// a salt and a file key of its own. `options` may spread the chunks over
// threads (the bytes are the same for any number) and hears of progress and
// of the key derivation.
void Encrypt(std::string_view passphrase, ByteSource& in, ByteSink& out, int workFactor = kWorkFactor,
             const RunOptions& options = {});

// Opens `in` into `out`. Plain text goes to `out` chunk by chunk, each once its
// tag holds: a file whose later chunk fails has given some already, and the
// caller drops what it wrote. Raises IoError for the source's and sink's own
// errors, and Cancelled from the options' progress.
Outcome Decrypt(std::string_view passphrase, ByteSource& in, ByteSink& out, const RunOptions& options = {});

// Whether `passphrase` opens `in`: the whole file read, as Decrypt reads it,
// and its plain text given to no one.
Outcome Check(std::string_view passphrase, ByteSource& in, const RunOptions& options = {});

class Identity;
struct Recipient;
class KeyProgram;

// Protects `in` into `out` for people's public keys, one stanza each, and for
// the keys of each plugin in `programs` (its stanzas), with a file key of its
// own; there is one key at least. Raises PluginFailure for a plugin that
// failed, before anything is written.
void EncryptFor(const std::vector<Recipient>& recipients, ByteSource& in, ByteSink& out,
                const RunOptions& options = {}, const std::vector<KeyProgram*>& programs = {});

// Opens `in` into `out` (or only checks it) with secret keys: each of the
// file's public-key stanzas tried with each key, then each plugin in
// `programs` asked. A plugin's failure is raised (PluginFailure) only when
// nothing opened the file.
Outcome DecryptWith(const std::vector<Identity>& identities, ByteSource& in, ByteSink& out,
                    const RunOptions& options = {}, const std::vector<KeyProgram*>& programs = {});
Outcome CheckWith(const std::vector<Identity>& identities, ByteSource& in, const RunOptions& options = {},
                  const std::vector<KeyProgram*>& programs = {});

// The same with the file key given: the stanzas are read for their form only
// (tests, and the published vectors of recipients other than a passphrase).
using FileKey = std::array<std::uint8_t, 16>;
Outcome DecryptWithFileKey(const FileKey& key, ByteSource& in, ByteSink& out);

}  // namespace zanfo::age
