#include "Strength.h"

#include <algorithm>
#include <cmath>

#include "Matching.h"

namespace zanfo {
namespace {

constexpr double kDay = 86400, kYear = 365.25 * kDay;

}  // namespace

StrengthLevel LevelOf(double secondsToGuess)
{
    if (secondsToGuess < kDay) return StrengthLevel::VeryWeak;
    if (secondsToGuess < kYear) return StrengthLevel::Weak;
    if (secondsToGuess < 100 * kYear) return StrengthLevel::Fair;
    if (secondsToGuess < 100'000 * kYear) return StrengthLevel::Strong;
    return StrengthLevel::VeryStrong;
}

GuessTime RoundedTime(double seconds)
{
    struct Step {
        GuessTime::Unit unit;
        double length, limit;  // seconds in one unit, and where the next unit starts
    };
    const Step steps[] = {{GuessTime::Seconds, 1, 60}, {GuessTime::Minutes, 60, 3600},
                          {GuessTime::Hours, 3600, kDay}, {GuessTime::Days, kDay, kYear},
                          {GuessTime::Years, kYear, 100 * kYear}};
    if (seconds < 1) return {GuessTime::Instant, 0};
    for (const Step& s : steps)
        if (seconds < s.limit) return {s.unit, std::max(1LL, std::llround(seconds / s.length))};
    return {GuessTime::Centuries, 0};
}

Strength EstimateStrength(std::string_view password, GuessCost cost)
{
    password = password.substr(0, 255);
    // Never more than brute force over the password's own length and characters.
    const double bruteForce = double(password.size()) * std::log10(strength::Cardinality(password));
    strength::Work work;
    // (The search says at most 10^50: as good as unguessable, at any rate.)
    const double log10Guesses = std::min(strength::MostLikelyLog10(password, work), bruteForce);
    const double guesses = std::pow(10.0, log10Guesses);
    const double seconds = guesses / (cost == GuessCost::Modern ? ModernGuessesPerSecond : GuessesPerSecond);
    return {LevelOf(seconds), guesses, seconds};
}

}  // namespace zanfo
