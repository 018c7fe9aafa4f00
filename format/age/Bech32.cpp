/*
 * Converts between bytes and Bech32 text. ToBech32 regroups the bytes into five-bit groups,
 * computes a six-group checksum with PolyMod over the expanded prefix, the groups and six zeros,
 * and spells every group through kAlphabet. FromBech32 reverses this: it checks the characters and
 * their case, splits at the last '1', maps the characters back to groups, and requires PolyMod to
 * give 1. It then drops the checksum and regroups the rest into bytes. Scratch vectors are
 * reserved at their full size up front, so wiping their capacity reaches every copy of a secret
 * key.
 */
#include "Bech32.h"

#include <cctype>

#include "crypto/Wipe.h"

namespace zanfo::age {
namespace {

constexpr std::string_view kAlphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// Keeps a 30-bit remainder. Each value shifts it left five bits, and every one of the five bits
// pushed out selects a table entry to XOR in.
std::uint32_t PolyMod(const std::vector<std::uint8_t>& values)
{
    constexpr std::uint32_t kGenerator[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd, 0x2a1462b3};
    std::uint32_t check = 1;
    for (const std::uint8_t value : values) {
        const std::uint32_t top = check >> 25;
        check = ((check & 0x1ffffff) << 5) ^ value;
        for (int i = 0; i < 5; ++i)
            if ((top >> i) & 1) check ^= kGenerator[i];
    }
    return check;
}

// The human-readable part spread as the checksum takes it.
std::vector<std::uint8_t> Expanded(std::string_view hrp)
{
    std::vector<std::uint8_t> out;
    // For "age", 'a' (97) gives 3 in the first half and 1 in the second, with a zero between the
    // halves.
    for (const char c : hrp) out.push_back(std::uint8_t(c) >> 5);
    out.push_back(0);
    for (const char c : hrp) out.push_back(std::uint8_t(c) & 31);
    return out;
}

}  // namespace

std::string ToBech32(std::string_view hrp, const std::uint8_t* data, std::size_t size)
{
    // Eight-bit bytes to five-bit groups, the last one padded with zeros. A
    // secret key passes through here too: room is made once, and wiped.
    const std::size_t count = (size * 8 + 4) / 5;
    std::vector<std::uint8_t> groups, values;
    // Rounds up: 32 bytes are 256 bits, so (256+4)/5 = 52 groups.
    groups.reserve(count);
    values.reserve(2 * hrp.size() + 1 + count + 6);
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // Only the low `held` bits are still pending, and `held` drops below 5 after each byte, so
        // the shift picks the oldest five unsent bits.
        bits = (bits << 8) | data[i];
        held += 8;
        while (held >= 5) {
            held -= 5;
            groups.push_back(std::uint8_t((bits >> held) & 31));
        }
    }
    // Leftover bits go to the top of a last group, with zeros below. For 32 bytes, the one bit
    // left over becomes the top bit of group 52.
    if (held > 0) groups.push_back(std::uint8_t((bits << (5 - held)) & 31));
    bits = 0;
    const std::vector<std::uint8_t> prefix = Expanded(hrp);
    values.insert(values.end(), prefix.begin(), prefix.end());
    values.insert(values.end(), groups.begin(), groups.end());
    values.insert(values.end(), 6, 0);
    // XORing 1 makes PolyMod over the whole finished text come to 1, which is what FromBech32
    // checks.
    const std::uint32_t check = PolyMod(values) ^ 1;
    std::string text;
    text.reserve(hrp.size() + 1 + count + 6);
    text.append(hrp);
    text += '1';
    for (const std::uint8_t g : groups) text += kAlphabet[g];
    // The 30-bit check is written from its highest five bits down, using shifts 25, 20 and so on
    // to 0.
    for (int i = 0; i < 6; ++i) text += kAlphabet[(check >> (5 * (5 - i))) & 31];
    SecureZero(groups.data(), groups.capacity());
    SecureZero(values.data(), values.capacity());
    return text;
}

std::optional<Bech32> FromBech32(std::string_view text, std::string& why)
{
    bool lower = false, upper = false;
    for (const char c : text) {
        if (c < 33 || c > 126) {
            why = "a character that no key holds";
            return std::nullopt;
        }
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
    }
    if (lower && upper) {
        why = "upper and lower case mixed";
        return std::nullopt;
    }
    // The last '1' is taken because the prefix may itself contain '1'. The test after it needs a
    // non-empty prefix and at least six checksum characters.
    const std::size_t separator = text.rfind('1');
    if (separator == std::string_view::npos || separator == 0 || separator + 7 > text.size()) {
        why = "not a key's form (its checksum is missing)";
        return std::nullopt;
    }
    Bech32 out;
    // Lowering the prefix lets an upper-case "AGE-SECRET-KEY-1..." compare equal to the lower-case
    // constants.
    for (const char c : text.substr(0, separator)) out.hrp += char(std::tolower(static_cast<unsigned char>(c)));
    // A secret key passes through here: nothing it holds is left behind in
    // memory given back (room is made once, and wiped before it goes).
    std::vector<std::uint8_t> groups, values;
    groups.reserve(text.size());
    values.reserve(2 * text.size() + 1);
    out.data.reserve(text.size());
    const auto wipe = [&] {
        SecureZero(groups.data(), groups.capacity());
        SecureZero(values.data(), values.capacity());
    };
    for (const char c : text.substr(separator + 1)) {
        const std::size_t at = kAlphabet.find(char(std::tolower(static_cast<unsigned char>(c))));
        if (at == std::string_view::npos) {
            wipe();
            why = "a character outside the keys' alphabet";
            return std::nullopt;
        }
        groups.push_back(std::uint8_t(at));
    }
    const std::vector<std::uint8_t> prefix = Expanded(out.hrp);
    values.insert(values.end(), prefix.begin(), prefix.end());
    values.insert(values.end(), groups.begin(), groups.end());
    if (PolyMod(values) != 1) {
        wipe();
        why = "its checksum does not hold (a character mistyped or missing)";
        return std::nullopt;
    }
    groups.resize(groups.size() - 6);
    // Five-bit groups back to bytes; what is left over must be a few zero bits.
    std::uint32_t bits = 0;
    int held = 0;
    for (const std::uint8_t g : groups) {
        bits = (bits << 5) | g;
        held += 5;
        if (held >= 8) {
            held -= 8;
            out.data.push_back(std::uint8_t((bits >> held) & 0xff));
        }
    }
    // At most four bits may remain, and all must be zero. For example, 52 groups are 260 bits,
    // which is 32 bytes plus 4 zero bits.
    const bool whole = held < 5 && (bits & ((1u << held) - 1)) == 0;
    bits = 0;
    wipe();
    if (!whole) {
        SecureZero(out.data.data(), out.data.capacity());
        why = "its data does not end on a whole byte";
        return std::nullopt;
    }
    return out;
}

}  // namespace zanfo::age
