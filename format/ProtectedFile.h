#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "Pipeline.h"
#include "Stream.h"
#include "crypto/BlockCipher.h"

namespace zanfo {

// The cipher key: SHA-1 of the password, then twelve 0xFF bytes.
using KeyBlock = std::array<std::uint8_t, 32>;
// The first 32 bytes of a protected file: the KeyBlock encrypted under itself.
using KeyCheck = std::array<std::uint8_t, 32>;
// The body is transformed in place, one cipher call per chunk of this size.
inline constexpr std::size_t ChunkSize = 8192;
static_assert(BufferSize % ChunkSize == 0, "a buffer holds whole chunks");

enum class DecodeResult { Accepted, Refused };

class RunKey;

// The KeyBlock of a password (its bytes in Windows-1252).
KeyBlock DeriveKeyBlock(std::string_view password);
// The same, written into `block`, so that no copy of the key is left on the way.
void DeriveKeyBlock(std::string_view password, std::span<std::uint8_t, sizeof(KeyBlock)> block);

// Writes the protected form of source to target: KeyCheck, then the CBC body.
// Raises IoError on a failed read or write; the cipher is burned on every path.
// `options` may spread the reading and writing over other threads; the one
// encryption chain stays on the calling thread.
void EncodeFile(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source,
                ByteSink& target, const RunOptions& options = {});

// Restores a protected source into target. Refused (nothing written) when the
// key check does not match; IoError for a source shorter than 32 bytes.
// `options` may spread the decryption over threads, each with a cipher of its
// own, burned with the run's on every path.
DecodeResult DecodeFile(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source,
                        ByteSink& target, const RunOptions& options = {});

// Only the key check of DecodeFile: whether the password opens the protected
// source. Reads its first 32 bytes; IoError as DecodeFile.
DecodeResult CheckKey(TDCP_blockcipher& cipher, std::string_view password, ByteSource& source);

// The same three with the key of a run of many files, made once for them all
// (RunKey.h): `cipher` takes the run's key rather than keying itself, and is
// burned when the file is done; the RunKey stays for the next file.
void EncodeFile(TDCP_blockcipher& cipher, const RunKey& key, ByteSource& source, ByteSink& target,
                const RunOptions& options = {});
DecodeResult DecodeFile(TDCP_blockcipher& cipher, const RunKey& key, ByteSource& source, ByteSink& target,
                        const RunOptions& options = {});
DecodeResult CheckKey(const RunKey& key, ByteSource& source);

}  // namespace zanfo
