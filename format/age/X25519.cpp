#include "X25519.h"

#include <cstring>
#include <stdexcept>

#include "Broken.h"
#include "Primitives.h"
#include "crypto/Wipe.h"

namespace zanfo::age {
namespace {

constexpr std::string_view kLabel = "age-encryption.org/v1/X25519";
constexpr std::size_t kShare = 32, kFileKey = 16, kTag = 16;

// The wrap key of a shared secret, the ephemeral share and the recipient.
SecretBytes WrapKey(const std::uint8_t shared[32], const std::uint8_t share[32], const std::uint8_t recipient[32])
{
    std::uint8_t salt[2 * kShare];
    std::memcpy(salt, share, kShare);
    std::memcpy(salt + kShare, recipient, kShare);
    SecretBytes key(32);
    HkdfSha256(shared, kShare, salt, sizeof salt, kLabel, key.data());
    return key;
}

}  // namespace

Stanza WrapX25519(const Recipient& recipient, const SecretBytes& fileKey)
{
    SecretBytes ephemeral(32), shared(32);
    RandomBytes(ephemeral.data(), 32);
    std::uint8_t share[kShare];
    X25519Base(ephemeral.data(), share);
    // A recipient is checked when it is read; this holds for one made in code too.
    if (!X25519(ephemeral.data(), recipient.share.data(), shared.data()))
        throw std::invalid_argument("a public key of small order");
    const SecretBytes key = WrapKey(shared.data(), share, recipient.share.data());
    Stanza stanza;
    stanza.args = {"X25519", ToBase64(share, kShare)};
    stanza.body.resize(kFileKey + kTag);
    SealWithZeroNonce(key.data(), fileKey.data(), kFileKey, stanza.body.data());
    return stanza;
}

Failure UnwrapX25519(const Header& header, const std::vector<Identity>& identities, SecretBytes& fileKey,
                     std::size_t* which)
{
    // Each stanza's form first: one that breaks the rules fails the file,
    // whichever identity is at hand.
    struct Share {
        std::uint8_t bytes[kShare];
        const Stanza* stanza;
    };
    std::vector<Share> shares;
    for (const Stanza& stanza : header.stanzas) {
        if (stanza.args[0] != "X25519") continue;
        if (stanza.args.size() != 2) Break(Failure::Header, "a public-key stanza without its one argument");
        const auto share = FromBase64(stanza.args[1], false);
        if (!share || share->size() != kShare)
            Break(Failure::Header, "a public-key stanza whose share is not 32 bytes");
        if (stanza.body.size() != kFileKey + kTag)
            Break(Failure::Header, "a public-key stanza whose wrapped file key is not 16 bytes");
        Share s{};
        std::memcpy(s.bytes, share->data(), kShare);
        s.stanza = &stanza;
        shares.push_back(s);
    }
    SecretBytes shared(32);
    for (const Share& s : shares)
        for (std::size_t i = 0; i < identities.size(); ++i) {
            const Identity& identity = identities[i];
            if (!X25519(identity.Bytes(), s.bytes, shared.data()))
                Break(Failure::Header, "a public-key stanza whose share is of small order");
            const Recipient recipient = identity.PublicKey();
            const SecretBytes key = WrapKey(shared.data(), s.bytes, recipient.share.data());
            if (OpenWithZeroNonce(key.data(), s.stanza->body.data(), s.stanza->body.size(), fileKey.data())) {
                if (which) *which = i;
                return Failure::None;
            }
        }
    return Failure::NoMatch;
}

}  // namespace zanfo::age
