/*
 * Hands each worker its cipher: worker 0 the caller's, others ones made lazily and keyed from the
 * RunKey.
 */
#include "WorkerCiphers.h"

#include "base/Error.h"

namespace zanfo {

WorkerCiphers::WorkerCiphers(TDCP_blockcipher& own, const RunKey& key, const RunOptions& options)
    : own_(own), key_(key), options_(options),
      others_(options.makeCipher && options.threads > 1 ? options.threads - 1 : 0)
{
}

WorkerCiphers::~WorkerCiphers()
{
    for (const auto& cipher : others_)
        if (cipher) cipher->Burn();
}

TDCP_blockcipher& WorkerCiphers::For(unsigned worker)
{
    if (worker == 0) return own_;
    // at throws for a worker past Count(); the slot stays empty until that worker first asks.
    std::unique_ptr<TDCP_blockcipher>& cipher = others_.at(worker - 1);
    if (!cipher) {
        std::unique_ptr<TDCP_blockcipher> made = options_.makeCipher();
        if (!made) throw Error("No cipher for a decrypting thread");
        key_.Give(*made);
        cipher = std::move(made);
    }
    return *cipher;
}

}  // namespace zanfo
