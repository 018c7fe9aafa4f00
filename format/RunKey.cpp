#include "RunKey.h"

#include "crypto/Wipe.h"

namespace zanfo {

RunKey::RunKey(TDCP_blockcipher& cipher, std::string_view password) : keyed_(cipher)
{
    DeriveKeyBlock(password, key_);
    keySize_ = cipher.MaxKeySize() >= 256 ? 256 : cipher.MaxKeySize();
    try {
        cipher.Init(key_.data(), keySize_, nullptr);
        check_ = key_;
        cipher.EncryptCBC(check_.data(), check_.data(), int32_t(check_.size()));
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
    SecureZero(key_.data(), key_.size());
    SecureZero(check_.data(), check_.size());
}

void RunKey::Give(TDCP_blockcipher& cipher) const
{
    if (!cipher.CopyKeyFrom(keyed_)) cipher.Init(key_.data(), keySize_, nullptr);
}

}  // namespace zanfo
