#pragma once
// Keys of people, as age writes them: a public key ("age1..."), which a file
// is protected for, and its secret key ("AGE-SECRET-KEY-1..."), which opens
// it. Both are X25519 keys of 32 bytes in Bech32.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/SecretBytes.h"

namespace zanfo::age {

// A public key: who a file is protected for.
struct Recipient {
    std::array<std::uint8_t, 32> share{};
    bool operator==(const Recipient&) const = default;
};

// A secret key, in storage that is wiped.
class Identity {
public:
    Identity() = default;
    // A new secret key from the system's random source.
    static Identity Generate();
    // From its 32 bytes (wiped by the caller).
    static Identity FromBytes(const std::uint8_t bytes[32]);
    const std::uint8_t* Bytes() const { return key_.data(); }
    bool Empty() const { return key_.empty(); }
    // Its public key.
    Recipient PublicKey() const;

private:
    SecretBytes key_;
};

// A public key read from its text ("age1" and 58 more characters, in one
// case); nothing, with why in English, for anything else: a checksum that
// does not hold, another kind of key, or a point no secret key matches (one of
// small order, which would give every secret away).
std::optional<Recipient> ParseRecipient(std::string_view text, std::string& why);

// A secret key read from its text ("AGE-SECRET-KEY-1..."), as ParseRecipient.
std::optional<Identity> ParseIdentity(std::string_view text, std::string& why);

// The texts: the public key in lower case; the secret key in upper case, as
// age writes them, in storage that is wiped (its text is a secret too).
std::string RecipientText(const Recipient& recipient);
SecretBytes IdentityText(const Identity& identity);

}  // namespace zanfo::age
