#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ProtectedFile.h"
#include "crypto/BlockCipher.h"
#include "crypto/Wipe.h"

namespace zanfo {

// Steps `size` bytes through the cipher in place, one call per 8192-byte
// chunk, as the format's chunk loop does; the chaining value carries from
// call to call.
inline void EncryptChunks(TDCP_blockcipher& cipher, std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += ChunkSize)
        cipher.EncryptCBC(data + at, data + at, int32_t(std::min(ChunkSize, size - at)));
}

inline void DecryptChunks(TDCP_blockcipher& cipher, std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += ChunkSize)
        cipher.DecryptCBC(data + at, data + at, int32_t(std::min(ChunkSize, size - at)));
}

// Puts the cipher's chaining value at `before`, an encrypted block, as if the
// cipher had just decrypted up to it: decrypting one block leaves the chaining
// value at that block. What the block decrypts to is thrown away.
inline void ChainFrom(TDCP_blockcipher& cipher, const std::uint8_t* before)
{
    std::uint8_t scratch[8];
    std::memcpy(scratch, before, sizeof scratch);
    cipher.DecryptCBC(scratch, scratch, sizeof scratch);
    SecureZero(scratch, sizeof scratch);
}

}  // namespace zanfo
