#pragma once
// The payload of an age file: after its 16-byte nonce, the plain text in
// chunks of 64 KiB, each sealed with ChaCha20-Poly1305 under the payload key;
// a chunk's nonce is its number (11 bytes, big-endian) and a last-chunk flag.
// Chunks are independent, so a run spreads them over threads; the bytes are
// the same for any number of threads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/SecretBytes.h"
#include "format/Pipeline.h"
#include "format/Stream.h"

namespace zanfo::age {

inline constexpr std::size_t kChunk = 64 * 1024, kTag = 16, kSealedChunk = kChunk + kTag;

// A payload that breaks the rules (a tag that does not hold, a missing or a
// second final chunk, bytes after it), with what broke them.
struct BrokenPayload {
    std::string reason;
};

// Seals all of `plain` into `sealed` (the chunks, not the nonce) under the
// 32-byte payload key.
void SealPayload(const SecretBytes& key, ByteSource& plain, ByteSink& sealed, const RunOptions& options = {});

// Opens the chunks of `sealed` into `plain`, each chunk's plain text written
// once its tag holds; raises BrokenPayload, after which what was written must
// be dropped. `readBefore` counts toward progress (the header's bytes).
void OpenPayload(const SecretBytes& key, ByteSource& sealed, ByteSink& plain, const RunOptions& options = {},
                 std::uint64_t readBefore = 0);

}  // namespace zanfo::age
