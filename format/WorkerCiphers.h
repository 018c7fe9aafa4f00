#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Pipeline.h"
#include "RunKey.h"
#include "crypto/BlockCipher.h"

namespace zanfo {

// The ciphers of a run's workers: the run's own for the calling thread, and
// for each other worker one made alike and given the run's key the first
// time that worker needs it. Every one is burned when the run ends, however
// it ends.
class WorkerCiphers {
public:
    WorkerCiphers(TDCP_blockcipher& own, const RunKey& key, const RunOptions& options);
    ~WorkerCiphers();
    WorkerCiphers(const WorkerCiphers&) = delete;
    WorkerCiphers& operator=(const WorkerCiphers&) = delete;

    // How many workers may have a cipher: 1 when the options make none.
    unsigned Count() const { return unsigned(others_.size()) + 1; }
    // Worker `worker`'s cipher. Each worker asks for its own only, so that
    // workers on different threads never share one.
    TDCP_blockcipher& For(unsigned worker);

private:
    TDCP_blockcipher& own_;
    const RunKey& key_;
    const RunOptions& options_;
    std::vector<std::unique_ptr<TDCP_blockcipher>> others_;
};

}  // namespace zanfo
