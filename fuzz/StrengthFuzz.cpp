// The password strength estimate on any line of up to 255 bytes, as the
// password box rates it at every keystroke: it never fails, says more than
// brute force, nor lets a matcher work past its bound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "strength/Matching.h"
#include "strength/Strength.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 255) return -1;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const zanfo::Strength strength = zanfo::EstimateStrength(line);
    if (!(strength.guesses >= 1) || !std::isfinite(strength.guesses)) __builtin_trap();
    const double bruteForce = double(size) * std::log10(zanfo::strength::Cardinality(line));
    if (std::log10(strength.guesses) > bruteForce + 1e-9 && size > 0) __builtin_trap();
    zanfo::strength::Work work;
    zanfo::strength::MostLikelyLog10(line, work);
    // The bounds the strength tests hold the matchers to (a repeat's unit is
    // rated again, so each linear bound holds twice over).
    const std::size_t n = size + 1;
    if (work.walks > 2 * 40 * n || work.others > 2 * 32 * n || work.letters > 2 * 24 * 25 * n ||
        work.words > 2 * 2 * 24 * 16 * n || work.repeats > n * n || work.search > 3 * 8 * n * n)
        __builtin_trap();
    return 0;
}
