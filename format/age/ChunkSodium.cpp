// The payload's cipher on libsodium, where libcrypto is not built in.
#include <sodium.h>

#include "Primitives.h"

namespace zanfo::age {

// Only a reference to the key is held, so the key must outlive the cipher. Each call passes the
// key to libsodium anew.
struct ChunkCipher::Impl {
    const SecretBytes& key;
};

// StartCrypto runs at construction, before any Seal or Open can reach libsodium.
ChunkCipher::ChunkCipher(const SecretBytes& key) : impl_(std::make_unique<Impl>(Impl{key})) { StartCrypto(); }
ChunkCipher::~ChunkCipher() = default;

void ChunkCipher::Seal(const std::uint8_t nonce[12], const std::uint8_t* plain, std::size_t size,
                       std::uint8_t* sealed)
{
    // Writes `size` bytes of cipher text and then the 16-byte tag, so `sealed` needs room for size
    // + 16 bytes. No additional data is authenticated.
    crypto_aead_chacha20poly1305_ietf_encrypt(sealed, nullptr, plain, size, nullptr, 0, nullptr, nonce,
                                              impl_->key.data());
}

bool ChunkCipher::Open(const std::uint8_t nonce[12], const std::uint8_t* sealed, std::size_t size, std::uint8_t* plain)
{
    // `size` counts the tag. The result is false both when the tag fails and when `size` is under
    // 16.
    return crypto_aead_chacha20poly1305_ietf_decrypt(plain, nullptr, nullptr, sealed, size, nullptr, 0, nonce,
                                                     impl_->key.data()) == 0;
}

}  // namespace zanfo::age
