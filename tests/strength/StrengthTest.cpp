#include "strength/Strength.h"

#include <gtest/gtest.h>

using zanfo::EstimateStrength;
using zanfo::StrengthLevel;

TEST(Strength, LevelsOfKnownPasswords)
{
    struct Case {
        const char* password;
        StrengthLevel level;
    };
    const Case cases[] = {
        {"", StrengthLevel::VeryWeak},
        {"123456", StrengthLevel::VeryWeak},
        {"password", StrengthLevel::VeryWeak},
        {"qwertyuiop", StrengthLevel::Weak},                      // a keyboard walk
        {"Summer2024!", StrengthLevel::Weak},                     // a dictionary word with digits
        {"staple orbit lantern quietly", StrengthLevel::VeryStrong},  // four random common words
        {"q7$Lr9!vT2#mZx4&", StrengthLevel::VeryStrong},          // 16 random characters
    };
    for (const Case& c : cases) EXPECT_EQ(EstimateStrength(c.password).level, c.level) << c.password;
}

TEST(Strength, TimeToGuessFollowsTheGuessesAndTheRate)
{
    const auto weak = EstimateStrength("password");
    const auto strong = EstimateStrength("q7$Lr9!vT2#mZx4&");
    EXPECT_DOUBLE_EQ(weak.secondsToGuess, weak.guesses / zanfo::GuessesPerSecond);
    EXPECT_LT(weak.secondsToGuess, 1.0) << "one card guesses 'password' at once";
    EXPECT_GT(strong.secondsToGuess, 3600.0 * 24 * 365 * 100) << "and a random 16 characters not in a century";
    EXPECT_EQ(EstimateStrength("").guesses, 1.0) << "the empty password: the first guess";
    // 255 characters, the longest password, in three bytes each.
    std::string longest;
    for (int i = 0; i < 255; ++i) longest += "€";
    EXPECT_EQ(EstimateStrength(longest).level, StrengthLevel::VeryStrong);
}
