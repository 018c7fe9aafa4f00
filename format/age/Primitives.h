#pragma once
// The cryptographic edge of the modern format: every call into libsodium or
// libcrypto is behind these few functions, the rest of format/age sees bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/SecretBytes.h"

namespace zanfo::age {

// Starts the libraries once; raises std::runtime_error when they cannot.
void StartCrypto();

// HKDF-SHA256 (RFC 5869), the first 32 bytes of output, all the format ever
// takes, into `out`. An empty salt is no salt.
void HkdfSha256(const std::uint8_t* ikm, std::size_t ikmSize, const std::uint8_t* salt, std::size_t saltSize,
                std::string_view info, std::uint8_t out[32]);

// HMAC-SHA256 of `message` under a 32-byte key.
void HmacSha256(const std::uint8_t key[32], std::string_view message, std::uint8_t mac[32]);

// scrypt (r = 8, p = 1, N = 2^logN), 32 bytes into `key`. False when its
// memory (128 * 8 * N bytes) cannot be had.
bool Scrypt(std::string_view passphrase, const std::uint8_t* salt, std::size_t saltSize, int logN,
            std::uint8_t key[32]);

// ChaCha20-Poly1305 (IETF) with a nonce of zeros, for a key wrapped in a
// stanza: `sealed` takes size + 16 bytes; Open gives false when the tag does
// not hold.
void SealWithZeroNonce(const std::uint8_t key[32], const std::uint8_t* plain, std::size_t size,
                       std::uint8_t* sealed);
bool OpenWithZeroNonce(const std::uint8_t key[32], const std::uint8_t* sealed, std::size_t size,
                       std::uint8_t* plain);

// X25519 (RFC 7748): `scalar` times `point` into `out`; false when the
// result is all zeros (a point of small order, which no key may be).
bool X25519(const std::uint8_t scalar[32], const std::uint8_t point[32], std::uint8_t out[32]);
// `scalar` times the base point: the public share of a secret.
void X25519Base(const std::uint8_t scalar[32], std::uint8_t out[32]);

void RandomBytes(std::uint8_t* into, std::size_t count);
// Equal, in a time that does not tell where they differ.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count);

// Base64 as the format writes it: the standard alphabet, canonical (no bits
// set past the data), padded only in the armor, and nothing but base64.
std::optional<std::vector<std::uint8_t>> FromBase64(std::string_view text, bool padded);
std::string ToBase64(const std::uint8_t* bytes, std::size_t size);
bool Base64Character(char c);

// The payload's ChaCha20-Poly1305, keyed once for a run of many chunks; one
// per thread. Where libcrypto is at hand it does the work (about twice
// libsodium's speed on today's processors), libsodium elsewhere.
class ChunkCipher {
public:
    explicit ChunkCipher(const SecretBytes& key);
    ~ChunkCipher();
    ChunkCipher(const ChunkCipher&) = delete;
    ChunkCipher& operator=(const ChunkCipher&) = delete;

    // Seals `size` bytes into `sealed` (size + 16 bytes).
    void Seal(const std::uint8_t nonce[12], const std::uint8_t* plain, std::size_t size, std::uint8_t* sealed);
    // Opens `size` sealed bytes (at least 16) into `plain` (size - 16 bytes);
    // false when the tag does not hold, and `plain` then holds nothing of use.
    bool Open(const std::uint8_t nonce[12], const std::uint8_t* sealed, std::size_t size, std::uint8_t* plain);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zanfo::age
