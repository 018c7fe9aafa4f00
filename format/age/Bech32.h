#pragma once
// Bech32 (BIP 173), as age writes its keys: no limit on the data's length,
// and a text all in lower case or all in upper case, never mixed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zanfo::age {

struct Bech32 {
    std::string hrp;  // the human-readable part, in lower case
    std::vector<std::uint8_t> data;
};

// The text of `data` under `hrp` (lower case).
std::string ToBech32(std::string_view hrp, const std::uint8_t* data, std::size_t size);

// The parts of a Bech32 text; nothing, with `why` said in English, for a text
// of mixed case, characters outside the alphabet, a checksum that does not
// hold, or data bits left over.
std::optional<Bech32> FromBech32(std::string_view text, std::string& why);

}  // namespace zanfo::age
