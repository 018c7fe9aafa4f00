#include "RunKey.h"

#include <cstring>

namespace zanfo {

RunKey::RunKey(TDCP_blockcipher& cipher, std::string_view password) : keyed_(cipher)
{
    DeriveKeyBlock(password, key_.span().first<sizeof(KeyBlock)>());
    keySize_ = cipher.MaxKeySize() >= 256 ? 256 : cipher.MaxKeySize();
    try {
        cipher.Init(key_.data(), keySize_, nullptr);
        // The key check is the key block encrypted under itself: encrypted in
        // place in secret storage, then kept (it is no secret: every file holds it).
        SecretBytes check(sizeof(KeyCheck));
        std::memcpy(check.data(), key_.data(), check.size());
        cipher.EncryptCBC(check.data(), check.data(), int32_t(check.size()));
        std::memcpy(check_.data(), check.data(), check_.size());
        cipher.Reset();
    } catch (...) {
        Forget();
        throw;
    }
}

RunKey::~RunKey() { Forget(); }

void RunKey::Forget()
{
    keyed_.Burn();
    key_.Release();
}

void RunKey::Give(TDCP_blockcipher& cipher) const
{
    if (!cipher.CopyKeyFrom(keyed_)) cipher.Init(key_.data(), keySize_, nullptr);
}

}  // namespace zanfo
