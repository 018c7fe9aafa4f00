#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zanfo::age {

// HKDF-SHA256 (RFC 5869) on libsodium's HMAC, for the first 32 bytes of
// output, all the format ever takes. An empty salt is no salt.
void HkdfSha256(const std::uint8_t* ikm, std::size_t ikmSize, const std::uint8_t* salt, std::size_t saltSize,
                std::string_view info, std::uint8_t out[32]);

}  // namespace zanfo::age
