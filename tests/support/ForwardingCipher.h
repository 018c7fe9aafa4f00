#pragma once
#include "crypto/Blowfish.h"

// A cipher that hands every operation to a Blowfish inside it, for tests that
// watch or change one side of what the codec asks of a cipher.
class ForwardingCipher : public zanfo::TDCP_blockcipher {
public:
    ForwardingCipher() : TDCP_blockcipher(nullptr)
    {
        algorithm_ = inner.Algorithm();
        blockSize_ = inner.BlockSize();
        maxKeySize_ = inner.MaxKeySize();
    }
    void Init(const void* key, int32_t size, const void* iv) override { inner.Init(key, size, iv); }
    void Burn() override { inner.Burn(); }
    void Reset() override { inner.Reset(); }
    void EncryptECB(const void* in, void* out) override { inner.EncryptECB(in, out); }
    void DecryptECB(const void* in, void* out) override { inner.DecryptECB(in, out); }
    void EncryptCBC(const void* in, void* out, int32_t n) override { inner.EncryptCBC(in, out, n); }
    void DecryptCBC(const void* in, void* out, int32_t n) override { inner.DecryptCBC(in, out, n); }
    void EncryptCFB8bit(const void* in, void* out, int32_t n) override { inner.EncryptCFB8bit(in, out, n); }
    void DecryptCFB8bit(const void* in, void* out, int32_t n) override { inner.DecryptCFB8bit(in, out, n); }

    zanfo::TDCP_blowfish inner;
};
