#include "Age.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <functional>
#include <optional>

#include "Armor.h"
#include "Broken.h"
#include "Header.h"
#include "Input.h"
#include "Payload.h"
#include "Plugin.h"
#include "Primitives.h"
#include "Keys.h"
#include "Scrypt.h"
#include "X25519.h"

namespace zanfo::age {
namespace {

constexpr std::size_t kNonce = 16, kFileKey = 16;

// Where Check's plain text goes: nowhere, once its tag has held.
class Nowhere final : public ByteSink {
public:
    std::size_t Write(const std::uint8_t*, std::size_t count) override { return count; }
};

// Who a header says its file is for.
MadeFor MadeForOf(const Header& header)
{
    const auto passphrase = std::count_if(header.stanzas.begin(), header.stanzas.end(),
                                          [](const Stanza& s) { return s.args[0] == "scrypt"; });
    if (passphrase == 0) return MadeFor::Keys;
    return header.stanzas.size() == 1 ? MadeFor::Passphrase : MadeFor::Unknown;
}

// Finds the file key in the header: the passphrase's or the one given.
using FileKeyOf = std::function<Failure(const Header&, SecretBytes& fileKey)>;

// What to read a file's header and payload from: `in` itself for a binary
// file, which begins with its version line; anything else (but nothing at
// all) is read as armor, and must be that.
Input* Unarmored(Input& in, std::optional<ArmorReader>& armor, std::optional<Input>& decoded)
{
    const std::string_view start = in.Peek(kVersionPrefix.size());
    if (start.empty() || start == kVersionPrefix) return &in;
    armor.emplace(in);
    decoded.emplace(*armor);
    return &*decoded;
}

// Opens a file: its header, the file key `fileKeyOf` finds there, the MAC,
// and then the payload into `out` (nowhere for a check, which reads it all
// the same: a file whose last chunk was changed does not open).
Outcome Open(Input& in, ByteSink& out, const RunOptions& options, const FileKeyOf& fileKeyOf)
{
    StartCrypto();
    try {
        std::optional<ArmorReader> armor;
        std::optional<Input> decoded;
        Input* from = Unarmored(in, armor, decoded);
        const Header header = ReadHeader(*from);
        SecretBytes payloadKey;
        {
            SecretBytes fileKey(kFileKey);
            const Failure unwrapped = fileKeyOf(header, fileKey);
            if (unwrapped != Failure::None) return {unwrapped, {}, MadeForOf(header)};
            const auto mac = HeaderMac(fileKey, header.macked);
            if (!SameBytes(mac.data(), header.mac.data(), mac.size())) return {Failure::Hmac, "the header was changed"};
            std::uint8_t nonce[kNonce];
            if (from->Read(nonce, kNonce) != kNonce) Break(Failure::Header, "the payload's nonce is missing");
            payloadKey = PayloadKey(fileKey, nonce);
        }  // the file key is wiped here, before the payload is read
        // The armor's progress is its text's.
        RunOptions payload = options;
        if (armor && options.progress) payload.progress = [&](std::uint64_t) { options.progress(in.Taken()); };
        try {
            OpenPayload(payloadKey, *from, out, payload, from->Taken());
        } catch (const BrokenPayload& broken) {
            Break(Failure::Payload, broken.reason);
        }
        return {};
    } catch (const Broken& broken) {
        return {broken.failure, broken.reason};
    }
}

FileKeyOf Passphrase(std::string_view passphrase, const RunOptions& options)
{
    return [passphrase, &options](const Header& header, SecretBytes& fileKey) {
        return UnwrapScrypt(header, passphrase, fileKey, options);
    };
}

FileKeyOf Keys(const std::vector<Identity>& identities, const std::vector<KeyProgram*>& programs,
               std::optional<std::size_t>& which)
{
    return [&identities, &programs, &which](const Header& header, SecretBytes& fileKey) {
        // A passphrase stanza is alone in its header, or the file breaks the rules.
        const MadeFor madeFor = MadeForOf(header);
        if (madeFor != MadeFor::Keys && header.stanzas.size() != 1)
            Break(Failure::Header, "a passphrase stanza that is not alone in the header");
        std::size_t index = 0;
        Failure found = UnwrapX25519(header, identities, fileKey, &index);
        if (found == Failure::None) which = index;
        if (madeFor == MadeFor::Passphrase) return found;  // no plugin's business
        std::optional<PluginFailure> failed;
        for (KeyProgram* program : programs) {
            if (found != Failure::NoMatch) break;
            try {
                found = program->Unwrap(header, fileKey);
            } catch (const PluginFailure& failure) {
                if (!failed) failed = failure;
            }
        }
        if (found == Failure::NoMatch && failed) throw *failed;
        return found;
    };
}

// The header, the MAC and the payload of a new file, its file key sealed by `stanzasOf`.
void Seal(ByteSource& source, ByteSink& out, const RunOptions& options,
          const std::function<std::vector<Stanza>(const SecretBytes& fileKey)>& stanzasOf)
{
    StartCrypto();
    std::uint8_t nonce[kNonce];
    RandomBytes(nonce, sizeof nonce);
    std::string header;
    SecretBytes payloadKey;
    {
        SecretBytes fileKey(kFileKey);
        RandomBytes(fileKey.data(), kFileKey);
        header = HeaderText(stanzasOf(fileKey));
        const auto mac = HeaderMac(fileKey, header);
        header.append(" ").append(ToBase64(mac.data(), mac.size())).append("\n");
        payloadKey = PayloadKey(fileKey, nonce);
    }  // the file key is wiped here, before the payload is read
    WriteAll(out, reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
    WriteAll(out, nonce, sizeof nonce);
    SealPayload(payloadKey, source, out, options);
}

}  // namespace

bool LooksLikeAge(std::string_view start)
{
    constexpr std::size_t kLook = 64;
    if (start.starts_with(kVersionPrefix)) return true;
    return MayBeArmor(start, kLook);
}

MadeFor WhoFor(ByteSource& source)
{
    Input in(source);
    try {
        std::optional<ArmorReader> armor;
        std::optional<Input> decoded;
        return MadeForOf(ReadHeader(*Unarmored(in, armor, decoded)));
    } catch (const Broken&) {
        return MadeFor::Unknown;
    }
}

Outcome Decrypt(std::string_view passphrase, ByteSource& source, ByteSink& out, const RunOptions& options)
{
    Input in(source);
    return Open(in, out, options, Passphrase(passphrase, options));
}

Outcome Check(std::string_view passphrase, ByteSource& source, const RunOptions& options)
{
    Input in(source);
    Nowhere nowhere;
    return Open(in, nowhere, options, Passphrase(passphrase, options));
}

Outcome DecryptWithFileKey(const FileKey& fileKey, ByteSource& source, ByteSink& out)
{
    Input in(source);
    return Open(in, out, {}, [&](const Header&, SecretBytes& key) {
        std::memcpy(key.data(), fileKey.data(), kFileKey);
        return Failure::None;
    });
}

void Encrypt(std::string_view passphrase, ByteSource& source, ByteSink& out, int workFactor,
             const RunOptions& options)
{
    Seal(source, out, options, [&](const SecretBytes& fileKey) {
        return std::vector<Stanza>{WrapScrypt(passphrase, fileKey, workFactor, options)};
    });
}

void EncryptFor(const std::vector<Recipient>& recipients, ByteSource& source, ByteSink& out,
                const RunOptions& options, const std::vector<KeyProgram*>& programs)
{
    if (recipients.empty() && programs.empty()) throw std::invalid_argument("no one to protect the file for");
    Seal(source, out, options, [&](const SecretBytes& fileKey) {
        std::vector<Stanza> stanzas;
        for (const Recipient& recipient : recipients) stanzas.push_back(WrapX25519(recipient, fileKey));
        for (KeyProgram* program : programs)
            for (Stanza& stanza : program->Wrap(fileKey)) stanzas.push_back(std::move(stanza));
        return stanzas;
    });
}

Outcome DecryptWith(const std::vector<Identity>& identities, ByteSource& source, ByteSink& out,
                    const RunOptions& options, const std::vector<KeyProgram*>& programs)
{
    Input in(source);
    std::optional<std::size_t> which;
    Outcome outcome = Open(in, out, options, Keys(identities, programs, which));
    if (outcome.failure == Failure::None) outcome.openedWith = which;
    return outcome;
}

Outcome CheckWith(const std::vector<Identity>& identities, ByteSource& source, const RunOptions& options,
                  const std::vector<KeyProgram*>& programs)
{
    Input in(source);
    Nowhere nowhere;
    std::optional<std::size_t> which;
    Outcome outcome = Open(in, nowhere, options, Keys(identities, programs, which));
    if (outcome.failure == Failure::None) outcome.openedWith = which;
    return outcome;
}

}  // namespace zanfo::age
