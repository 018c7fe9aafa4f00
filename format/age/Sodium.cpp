// The primitives on libsodium.
#include <sodium.h>

#include <cstring>
#include <stdexcept>

#include "Primitives.h"

namespace zanfo::age {

// Callers size sealed buffers as size + 16; this ties that 16 to libsodium's tag length.
static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES == 16);

void StartCrypto()
{
    // sodium_init gives 1 when already started, hence >= 0. The static runs it once, so a failure
    // is remembered and every call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}

void HkdfSha256(const std::uint8_t* ikm, std::size_t ikmSize, const std::uint8_t* salt, std::size_t saltSize,
                std::string_view info, std::uint8_t out[32])
{
    StartCrypto();
    static const std::uint8_t kNoSalt[1] = {};  // an empty key is a key of zeros, as the RFC asks of no salt
    SecretBytes prk(32);
    crypto_auth_hmacsha256_state state;
    // With no salt a non-null one-byte pointer is passed with length 0.
    crypto_auth_hmacsha256_init(&state, saltSize ? salt : kNoSalt, saltSize);
    crypto_auth_hmacsha256_update(&state, ikm, ikmSize);
    crypto_auth_hmacsha256_final(&state, prk.data());
    // Expand step: only T(1) = HMAC(PRK, info || 0x01) is made, which is exactly the first 32
    // bytes.
    crypto_auth_hmacsha256_init(&state, prk.data(), 32);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(info.data()), info.size());
    const std::uint8_t one = 1;
    crypto_auth_hmacsha256_update(&state, &one, 1);
    crypto_auth_hmacsha256_final(&state, out);
    // The state holds keyed HMAC pads, so it is zeroed before return.
    sodium_memzero(&state, sizeof state);
}

void HmacSha256(const std::uint8_t key[32], std::string_view message, std::uint8_t mac[32])
{
    StartCrypto();
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, key, 32);
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
}

bool Scrypt(std::string_view passphrase, const std::uint8_t* salt, std::size_t saltSize, int logN,
            std::uint8_t key[32])
{
    StartCrypto();
    // N = 2^logN with r = 8 and p = 1. For example, logN 18 gives N = 262144 and 256 MiB. A
    // failure, such as memory not to be had, returns false.
    return crypto_pwhash_scryptsalsa208sha256_ll(reinterpret_cast<const std::uint8_t*>(passphrase.data()),
                                                 passphrase.size(), salt, saltSize, std::uint64_t(1) << logN, 8, 1,
                                                 key, 32) == 0;
}

void SealWithZeroNonce(const std::uint8_t key[32], const std::uint8_t* plain, std::size_t size,
                       std::uint8_t* sealed)
{
    StartCrypto();
    const std::uint8_t zero[12] = {};
    // Writes the cipher text and then the 16-byte tag, with no associated data.
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed, nullptr, plain, size, nullptr, 0, nullptr, zero, key);
}

bool OpenWithZeroNonce(const std::uint8_t key[32], const std::uint8_t* sealed, std::size_t size,
                       std::uint8_t* plain)
{
    StartCrypto();
    const std::uint8_t zero[12] = {};
    // Fails on a tag that does not hold, and on input shorter than the tag.
    return crypto_aead_chacha20poly1305_ietf_decrypt(plain, nullptr, nullptr, sealed, size, nullptr, 0, zero, key) ==
           0;
}

bool X25519(const std::uint8_t scalar[32], const std::uint8_t point[32], std::uint8_t out[32])
{
    StartCrypto();
    // libsodium refuses (and zeroes) an all-zero result itself.
    return crypto_scalarmult_curve25519(out, scalar, point) == 0;
}

void X25519Base(const std::uint8_t scalar[32], std::uint8_t out[32])
{
    StartCrypto();
    crypto_scalarmult_curve25519_base(out, scalar);
}

void RandomBytes(std::uint8_t* into, std::size_t count)
{
    StartCrypto();
    randombytes_buf(into, count);
}

// sodium_memcmp gives 0 only when all count bytes match.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) { return sodium_memcmp(a, b, count) == 0; }

std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text, bool padded)
{
    // Each 4 characters give at most 3 bytes; the extra 3 covers an unpadded tail. For example, 22
    // characters give room for 19, and 16 are decoded.
    std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    const int variant = padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    // Whitespace is not skipped; stopping short of the text's end means stray characters, so that
    // fails too.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end, variant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

std::string ToBase64(const std::uint8_t* bytes, std::size_t size)
{
    const int variant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    std::string text(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, variant);
    // The encoded length counts a trailing NUL. For example, 16 bytes give 23 and strlen trims the
    // text to 22.
    text.resize(std::strlen(text.c_str()));
    return text;
}

bool Base64Character(char c)
{
    // The standard alphabet only, without '=', so padding is not a base64 character here.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace zanfo::age
