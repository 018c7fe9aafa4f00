// The payload's cipher on libcrypto's ChaCha20-Poly1305: its vectorised code
// runs at about twice libsodium's rate on processors with AVX2 or AVX-512.
#include <openssl/evp.h>

#include <new>
#include <stdexcept>

#include "Primitives.h"

namespace zanfo::age {
namespace {

// The cipher looked up once: a lookup at every chunk would cost more than the chunk.
const EVP_CIPHER* ChaCha20Poly1305()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    if (!cipher) throw std::runtime_error("libcrypto has no ChaCha20-Poly1305");
    return cipher;
}

// A context keyed once; each chunk sets only its nonce. libcrypto wipes its
// copy of the key as the context goes.
EVP_CIPHER_CTX* Keyed(const SecretBytes& key, int encrypt)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context) throw std::bad_alloc();
    if (EVP_CipherInit_ex2(context, ChaCha20Poly1305(), key.data(), nullptr, encrypt, nullptr) != 1) {
        EVP_CIPHER_CTX_free(context);
        throw std::runtime_error("libcrypto could not key ChaCha20-Poly1305");
    }
    return context;
}

}  // namespace

struct ChunkCipher::Impl {
    EVP_CIPHER_CTX* seal = nullptr;
    EVP_CIPHER_CTX* open = nullptr;
    const SecretBytes& key;
    explicit Impl(const SecretBytes& k) : key(k) {}
    ~Impl()
    {
        EVP_CIPHER_CTX_free(seal);
        EVP_CIPHER_CTX_free(open);
    }
};

ChunkCipher::ChunkCipher(const SecretBytes& key) : impl_(std::make_unique<Impl>(key)) {}
ChunkCipher::~ChunkCipher() = default;

void ChunkCipher::Seal(const std::uint8_t nonce[12], const std::uint8_t* plain, std::size_t size,
                       std::uint8_t* sealed)
{
    if (!impl_->seal) impl_->seal = Keyed(impl_->key, 1);
    EVP_CIPHER_CTX* c = impl_->seal;
    int n = 0, last = 0;
    if (EVP_CipherInit_ex2(c, nullptr, nullptr, nonce, 1, nullptr) != 1 ||
        (size && EVP_EncryptUpdate(c, sealed, &n, plain, int(size)) != 1) ||
        EVP_EncryptFinal_ex(c, sealed + n, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, 16, sealed + size) != 1)
        throw std::runtime_error("libcrypto could not seal a chunk");
}

bool ChunkCipher::Open(const std::uint8_t nonce[12], const std::uint8_t* sealed, std::size_t size, std::uint8_t* plain)
{
    if (!impl_->open) impl_->open = Keyed(impl_->key, 0);
    EVP_CIPHER_CTX* c = impl_->open;
    const std::size_t text = size - 16;
    int n = 0, last = 0;
    if (EVP_CipherInit_ex2(c, nullptr, nullptr, nonce, 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, 16, const_cast<std::uint8_t*>(sealed + text)) != 1 ||
        (text && EVP_DecryptUpdate(c, plain, &n, sealed, int(text)) != 1))
        throw std::runtime_error("libcrypto could not open a chunk");
    return EVP_DecryptFinal_ex(c, plain + n, &last) == 1;
}

}  // namespace zanfo::age
