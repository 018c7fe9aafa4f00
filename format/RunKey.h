#pragma once
#include <cstdint>
#include <string_view>

#include "ProtectedFile.h"
#include "crypto/BlockCipher.h"
#include "crypto/SecretBytes.h"

namespace zanfo {

// The key material of one password, made once and given to every file of a
// run: the KeyBlock, the KeyCheck, and a cipher keyed with them whose state
// (key schedule, IV, chaining value at the IV) the run's ciphers copy rather
// than key themselves again. The cipher is burned and the key wiped when it goes.
class RunKey {
public:
    // Keys `cipher`, which the RunKey holds until it goes, with `password`.
    RunKey(TDCP_blockcipher& cipher, std::string_view password);
    ~RunKey();
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;

    const KeyCheck& Check() const { return check_; }
    // Keys `cipher` as the run's own, its chaining value at the IV. Several
    // threads may give at once: the run's cipher is only read.
    void Give(TDCP_blockcipher& cipher) const;

private:
    void Forget();

    TDCP_blockcipher& keyed_;
    SecretBytes key_{sizeof(KeyBlock)};
    KeyCheck check_;
    int32_t keySize_;
};

}  // namespace zanfo
