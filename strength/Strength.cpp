#include "Strength.h"

#include <zxcvbn.h>

#include <algorithm>
#include <cmath>

#include "crypto/Secret.h"

namespace zanfo {
namespace {

StrengthLevel LevelOf(double guesses)
{
    if (guesses < 1e3) return StrengthLevel::VeryWeak;
    if (guesses < 1e6) return StrengthLevel::Weak;
    if (guesses < 1e8) return StrengthLevel::Fair;
    if (guesses < 1e10) return StrengthLevel::Strong;
    return StrengthLevel::VeryStrong;
}

}  // namespace

GuessTime RoundedTime(double seconds)
{
    struct Step {
        GuessTime::Unit unit;
        double length, limit;  // seconds in one unit, and where the next unit starts
    };
    constexpr double year = 365.25 * 86400;
    const Step steps[] = {{GuessTime::Seconds, 1, 60}, {GuessTime::Minutes, 60, 3600},
                          {GuessTime::Hours, 3600, 86400}, {GuessTime::Days, 86400, year},
                          {GuessTime::Years, year, 100 * year}};
    if (seconds < 1) return {GuessTime::Instant, 0};
    for (const Step& s : steps)
        if (seconds < s.limit) return {s.unit, std::max(1LL, std::llround(seconds / s.length))};
    return {GuessTime::Centuries, 0};
}

Strength EstimateStrength(std::string_view password)
{
    // zxcvbn wants a terminated string: a copy in storage that wipes itself.
    Secret<MaxPasswordLength * 4 + 1> text;
    for (const char c : password.substr(0, MaxPasswordLength * 4)) text.Push(c);
    text.Push('\0');
    // Entropy in bits is the base-2 logarithm of the guesses needed.
    const double bits = password.empty() ? 0 : ZxcvbnMatch(text.View().data(), nullptr, nullptr);
    const double guesses = std::exp2(bits);
    return {LevelOf(guesses), guesses, guesses / GuessesPerSecond};
}

}  // namespace zanfo
