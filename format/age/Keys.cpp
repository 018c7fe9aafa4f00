/*
 * Turns X25519 keys into age's Bech32 texts and back: public keys under "age", and secret keys
 * under "age-secret-key-", written in upper case. Parsing goes through FromBech32, then checks the
 * prefix and the 32-byte length. A public key is also tried against a random secret, so that a
 * point of small order is refused. Decoded secret bytes and text copies are wiped before they are
 * released.
 */
#include "Keys.h"

#include <cstring>

#include "Bech32.h"
#include "Primitives.h"
#include "crypto/Wipe.h"

namespace zanfo::age {
namespace {

constexpr std::string_view kPublicPart = "age";
constexpr std::string_view kSecretPart = "age-secret-key-";

}  // namespace

Identity Identity::Generate()
{
    Identity identity;
    identity.key_ = SecretBytes(32);
    RandomBytes(identity.key_.data(), 32);
    return identity;
}

Identity Identity::FromBytes(const std::uint8_t bytes[32])
{
    Identity identity;
    identity.key_ = SecretBytes(32);
    std::memcpy(identity.key_.data(), bytes, 32);
    return identity;
}

Recipient Identity::PublicKey() const
{
    Recipient recipient;
    // The public key is derived from the secret each time it is asked for; it is not stored.
    X25519Base(key_.data(), recipient.share.data());
    return recipient;
}

std::optional<Recipient> ParseRecipient(std::string_view text, std::string& why)
{
    std::optional<Bech32> key = FromBech32(text, why);
    if (!key) return std::nullopt;
    if (key->hrp != kPublicPart) {
        // FromBech32 has already lowered the prefix, so a secret key typed in upper case is still
        // recognised here and named as such.
        why = key->hrp == kSecretPart ? "a secret key where a public key was expected" : "not an age public key";
        return std::nullopt;
    }
    if (key->data.size() != 32) {
        why = "a public key that is not 32 bytes";
        return std::nullopt;
    }
    Recipient recipient;
    std::memcpy(recipient.share.data(), key->data.data(), 32);
    // A point of small order gives the same shared secret (zero) for every
    // secret: a file protected for it could be opened by anyone.
    std::uint8_t probe[32], shared[32];
    RandomBytes(probe, sizeof probe);
    // Only whether X25519 succeeded is kept; the probe and the shared value are wiped either way.
    const bool usable = X25519(probe, recipient.share.data(), shared);
    SecureZero(probe, sizeof probe);
    SecureZero(shared, sizeof shared);
    if (!usable) {
        why = "a public key no secret key matches (a point of small order)";
        return std::nullopt;
    }
    return recipient;
}

std::optional<Identity> ParseIdentity(std::string_view text, std::string& why)
{
    std::optional<Bech32> key = FromBech32(text, why);
    if (!key) return std::nullopt;
    // Wipes the decoded bytes on every path, including success, because FromBytes copies them into
    // the Identity's own storage.
    const auto wipe = [&] { SecureZero(key->data.data(), key->data.capacity()); };
    if (key->hrp != kSecretPart) {
        wipe();
        why = key->hrp == kPublicPart ? "a public key where a secret key was expected" : "not an age secret key";
        return std::nullopt;
    }
    if (key->data.size() != 32) {
        wipe();
        why = "a secret key that is not 32 bytes";
        return std::nullopt;
    }
    Identity identity = Identity::FromBytes(key->data.data());
    wipe();
    return identity;
}

std::string RecipientText(const Recipient& recipient)
{
    return ToBech32(kPublicPart, recipient.share.data(), recipient.share.size());
}

SecretBytes IdentityText(const Identity& identity)
{
    // 32 bytes are 52 groups: the part, "1", the groups and 6 of checksum.
    std::string text = ToBech32(kSecretPart, identity.Bytes(), 32);
    SecretBytes out(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = std::uint8_t(text[i] >= 'a' && text[i] <= 'z' ? text[i] - 'a' + 'A' : text[i]);
    // The lower-case copy from ToBech32 is wiped; only the SecretBytes copy leaves this function.
    SecureZero(text.data(), text.size());
    return out;
}

}  // namespace zanfo::age
