#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "Stream.h"
#include "crypto/BlockCipher.h"

namespace zanfo {

// How a run may spread its work over threads.
struct RunOptions {
    // Threads the run may keep busy; 1 does every step on the calling thread.
    unsigned threads = 1;
    // Makes another cipher of the run's own kind, for a thread that decrypts
    // beside the calling one; without it decryption stays on the calling thread.
    std::function<std::unique_ptr<TDCP_blockcipher>()> makeCipher;
    // Called on the calling thread as buffers come through, with the bytes
    // read from the source so far; it may raise Cancelled to stop the run.
    std::function<void(std::uint64_t done)> progress;
    // Called on the calling thread as a slow key derivation (the modern
    // format's, about a second) starts, and again as it ends.
    std::function<void(bool started)> deriving;
    // The memory the key derivations of the process may hold at once while
    // this run's waits to start; 0 (or too little for two): one at a time.
    std::uint64_t derivationMemory = 0;
    // Starts a helper thread; the platform's may keep signals from it. Raises
    // std::system_error when no thread can be started.
    std::function<std::thread(std::function<void()>)> startThread = [](std::function<void()> body) {
        return std::thread(std::move(body));
    };
};

// The body moves through a run in buffers of this many bytes (128 chunks):
// read whole, transformed, written whole.
inline constexpr std::size_t BufferSize = 128 * 8192;

// Transforms one buffer in place. `worker` (0 to workers - 1) tells apart the
// threads that transform at once; `before` holds the 8 bytes that came just
// before the buffer in the source, as they were read, or is null for the first.
using Transform = std::function<void(unsigned worker, std::uint8_t* data, std::size_t size, const std::uint8_t* before)>;

// Streams the rest of `source` into `target` buffer by buffer until a buffer
// comes back short (the source's end), and returns once all is written. With
// one thread in the options, or a source or target whose wait on another
// process a cancel would not end on another thread, every step runs here, in turn. Otherwise, once the first buffer has
// come back full, one thread reads ahead, up to `workers` threads transform
// buffers at once, one writes behind in order, and this thread reports
// progress. `readBefore` is what the run read from the source before (for
// progress). An error on any thread stops them all and is raised here; a full
// target raises Disk full.
void StreamBody(ByteSource& source, ByteSink& target, const RunOptions& options, std::uint64_t readBefore,
                unsigned workers, const Transform& transform);

}  // namespace zanfo
