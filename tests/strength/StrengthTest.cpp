#include "strength/Strength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <cstring>
#include <string>

#include "format/Windows1252.h"
#include "strength/BackgroundRater.h"
#include "strength/Matching.h"

using zanfo::EstimateStrength;
using zanfo::StrengthLevel;

namespace {

// A password as the window and zanfo-cli hand it over: its Windows-1252 bytes.
zanfo::Strength Rate(const std::string& utf8)
{
    const auto bytes = zanfo::Utf8ToWindows1252(utf8);
    EXPECT_TRUE(bytes) << utf8;
    return EstimateStrength(bytes.value_or(""));
}

constexpr StrengthLevel VeryWeak = StrengthLevel::VeryWeak, Weak = StrengthLevel::Weak, Fair = StrengthLevel::Fair,
                        Strong = StrengthLevel::Strong, VeryStrong = StrengthLevel::VeryStrong;

}  // namespace

// Levels by the time one graphics card takes: under a day, a year, a century,
// 100,000 years, beyond. Spanish and Portuguese words count as English ones do.
TEST(Strength, LevelsOfKnownPasswordsInThreeLanguages)
{
    struct Case {
        const char* password;
        StrengthLevel level;
    };
    const Case cases[] = {
        // Common passwords, in any language.
        {"123456", VeryWeak}, {"password", VeryWeak}, {"qwerty", VeryWeak}, {"iloveyou", VeryWeak},
        {"senha123", VeryWeak}, {"contraseña", VeryWeak}, {"Contraseña1", VeryWeak},
        // Words, with capitals, digits and years around them.
        {"corazón", VeryWeak}, {"café", VeryWeak}, {"añejo1", VeryWeak}, {"futebol10", VeryWeak},
        {"Trocasenha", VeryWeak}, {"Barcelona1899", VeryWeak}, {"palmeiras2023", VeryWeak}, {"João1990", VeryWeak},
        {"Summer2024!", VeryWeak}, {"MARIPOSA", VeryWeak}, {"esopiram", VeryWeak},  // reversed
        {"te quiero mucho", VeryWeak}, {"eu te amo", VeryWeak}, {"amor-eterno-2024", VeryWeak},
        // l33t.
        {"P@ssw0rd", VeryWeak}, {"C0ntr4s3ñ4", VeryWeak}, {"s3nh4", VeryWeak}, {"Tr0ub4dor&3", VeryWeak},
        // Keyboard walks, dates, repeats, sequences.
        {"qwertyuiop", VeryWeak}, {"1qaz2wsx", VeryWeak}, {"zxcvbnm,./", VeryWeak}, {"asdfghjkl", VeryWeak},
        {"19071985", VeryWeak}, {"07/19/1985", VeryWeak}, {"aaaaaaaaaaaa", VeryWeak}, {"abcdefgh", VeryWeak},
        // Short, whatever they are made of: a search over their own characters.
        {"ab€ñ", VeryWeak}, {"ñandú", VeryWeak}, {"pçÿ€ÑÁ", VeryWeak},
        // Random characters, priced by the alphabet they draw from.
        {"qmvkzxtr", VeryWeak}, {"x7#Kp2!q", Weak}, {"qmvkzxtrbw", Weak}, {"k9#Vq2!mZ", Fair}, {"k9#Vq2!mZx", Strong},
        {"k9#Vq2!mZx4", VeryStrong}, {"q7$Lr9!vT2#mZx4&", VeryStrong}, {"Wv8#qL2!zR5@mT9&", VeryStrong},
        // Passphrases.
        {"correcthorsebatterystaple", Weak}, {"correct horse battery staple", Strong},
        {"zorro azul baila lento", Strong}, {"El gato negro de Lucía 77", VeryStrong},
    };
    for (const Case& c : cases) {
        const zanfo::Strength s = Rate(c.password);
        EXPECT_EQ(s.level, c.level) << c.password << ": " << s.guesses << " guesses";
        // The level always agrees with the time, and the time with the guesses.
        EXPECT_EQ(zanfo::LevelOf(s.secondsToGuess), s.level) << c.password;
        EXPECT_DOUBLE_EQ(s.secondsToGuess, s.guesses / zanfo::GuessesPerSecond) << c.password;
    }
}

// Words the ranked lists lack are still words: those of the languages'
// dictionaries are priced as words, and those of no list at all (an
// inflection, a rare word) by how much their letters read like one of the
// three languages. A random string is not made cheap by a short word it holds
// by chance, nor by l33t and capitals that happen to spell one.
TEST(Strength, WordsOfNoRankedListAndWordsThatCameByChance)
{
    struct Case {
        const char* password;
        StrengthLevel atMost, atLeast;
    };
    const Case cases[] = {
        // In a dictionary, with the suffixes every cracking rule set tries.
        {"Circumspection1993", VeryWeak, VeryWeak}, {"bronquiectasia50!", VeryWeak, VeryWeak},
        {"Paralelepípedo2024", VeryWeak, VeryWeak}, {"Ornamentarmos7", VeryWeak, VeryWeak},
        // In no list at all: Brazilian inflections, priced by their letters.
        {"trefilaras1999", VeryWeak, VeryWeak}, {"exsudaria2020", VeryWeak, VeryWeak},
        {"biquinhos2000", VeryWeak, VeryWeak}, {"superfluidades!", VeryWeak, VeryWeak},
        {"unreconcilably88", Weak, VeryWeak},
        // Random, with chance words in them: no cheaper than brute force with
        // the word as one character ("siga" here; "Pe13a" is no word).
        {"Pe13aS1GafqU", VeryStrong, Fair}, {"J9sl+1EM", VeryStrong, Weak}, {"xQ7#lovek2Zp", VeryStrong, Fair},
        {"W9d#Kp2casaq", VeryStrong, Fair},
        // Random letters read as no word of any language: their alphabet prices them.
        {"qmvkzxtr", VeryWeak, VeryWeak}, {"qmvkzxtrbwjd", VeryStrong, Fair},
    };
    for (const Case& c : cases) {
        const zanfo::Strength s = Rate(c.password);
        EXPECT_LE(s.level, c.atMost) << c.password << ": " << s.guesses << " guesses";
        EXPECT_GE(s.level, c.atLeast) << c.password << ": " << s.guesses << " guesses";
    }
}

// Exact guesses, each pinning one part of the method: a word's rank in its
// list, capitals (first or last letter: the common habits, twice the word),
// a reversed word, l33t, the brute-force alphabet of a stretch (26 letters to
// the power of its length, or lower, upper, digits and signs together).
TEST(Strength, GuessesOfAFewPasswordsExactly)
{
    const std::pair<const char*, double> cases[] = {
        {"password", 3},      {"passworD", 5}, {"Password", 5}, {"P@ssw0rd", 17},
        {"qmvkzxtr", 208827064576.0 /* 26^8 */}, {"x7#Kp2!q", 224461008507873.0},
        // A digit run from 1, a run of letters backwards, a date, a short word of the lists.
        {"123456", 2}, {"fedcba", 313}, {"05/12/45", 29201}, {"trefa", 773317.36413218232},
    };
    for (const auto& [password, guesses] : cases) EXPECT_NEAR(Rate(password).guesses, guesses, guesses * 1e-9) << password;
    // A word read backwards: twice the word (each total is one more than its
    // part's guesses: the search's own first guess).
    EXPECT_NEAR(Rate("asopiram").guesses - 1, 2 * (Rate("mariposa").guesses - 1), 1e-6);
}

// A password of n characters is never more than a search over n characters:
// each of the 218 that a Windows-1252 password may hold, at most.
TEST(Strength, NeverMoreThanABruteForceSearchOfItsLength)
{
    for (const char* password : {"ab€ñ", "€€€€", "ÿþýü", "Zz9!", "\xc2\xa0\xc2\xa1\xc2\xa2\xc2\xa3"})
        EXPECT_LE(Rate(password).guesses, std::pow(218.0, 4)) << password;
    EXPECT_EQ(EstimateStrength("").guesses, 1.0) << "the empty password: the first guess";
    // 255 characters, the longest password: every byte of it one of many.
    std::string longest;
    for (int i = 0; i < 255; ++i) longest += char(0x21 + (i * 37) % 94);
    EXPECT_EQ(EstimateStrength(longest).level, VeryStrong);
    EXPECT_EQ(EstimateStrength(std::string(255, 'a')).level, VeryWeak) << "one letter 255 times";
}

// The levels change at a day, a year, a century and 100,000 years, each
// boundary the lower edge of its level; a word with a capital, a year and a
// sign is still a word: at least a hundred million guesses, no more than Weak.
TEST(Strength, TheLevelsAtTheirBoundaries)
{
    constexpr double day = 86400, year = 365.25 * day;
    const std::pair<double, StrengthLevel> cases[] = {
        {day * (1 - 1e-9), VeryWeak}, {day, Weak},          {year * (1 - 1e-9), Weak}, {year, Fair},
        {100 * year * (1 - 1e-9), Fair}, {100 * year, Strong}, {1e5 * year * (1 - 1e-9), Strong}, {1e5 * year, VeryStrong},
    };
    for (const auto& [seconds, level] : cases) EXPECT_EQ(zanfo::LevelOf(seconds), level) << seconds;
    const zanfo::Strength summer = Rate("Summer2024!");
    EXPECT_GE(summer.guesses, 1e8);
    EXPECT_LE(summer.level, Weak);
}

TEST(Strength, TimesAreRoundedAsPeopleSayThem)
{
    using zanfo::GuessTime;
    const struct {
        double seconds;
        GuessTime::Unit unit;
        long long count;
    } cases[] = {{0.4, GuessTime::Instant, 0},   {1.4, GuessTime::Seconds, 1},     {90, GuessTime::Minutes, 2},
                 {5400, GuessTime::Hours, 2},     {86400 * 3, GuessTime::Days, 3}, {86400 * 400, GuessTime::Years, 1},
                 {3.2e9, GuessTime::Centuries, 0}};
    for (const auto& c : cases) {
        const GuessTime t = zanfo::RoundedTime(c.seconds);
        EXPECT_EQ(t.unit, c.unit) << c.seconds;
        EXPECT_EQ(t.count, c.count) << c.seconds;
    }
}

// The modern format costs an attacker a scrypt a guess: the same guesses take
// 6,370 times as long, and the verdict says so, honestly (the guesses do not
// change: only their price).
TEST(Strength, TheModernFormatPricesEachGuess)
{
    const std::pair<const char*, StrengthLevel> cases[] = {
        {"123456", VeryWeak}, {"qmvkzxtr", Fair}, {"x7#Kp2!q", Strong}, {"correcthorsebatterystaple", Strong},
        {"k9#Vq2!mZ", VeryStrong},
    };
    EXPECT_NEAR(zanfo::GuessesPerSecond / zanfo::ModernGuessesPerSecond, 6370, 1);
    for (const auto& [password, level] : cases) {
        const zanfo::Strength classic = Rate(password);
        const zanfo::Strength modern = EstimateStrength(password, zanfo::GuessCost::Modern);
        EXPECT_EQ(modern.guesses, classic.guesses) << password;
        EXPECT_DOUBLE_EQ(modern.secondsToGuess, modern.guesses / zanfo::ModernGuessesPerSecond) << password;
        EXPECT_EQ(modern.level, level) << password << ": " << modern.secondsToGuess << " s";
    }
}

// Letters of a script no list or letter model knows are words to whoever
// guesses in that language: no stretch of them is worth more than a word of
// a dictionary as large as the largest here (one for each eight letters, or
// each two ideographs), where brute force over their bytes called them very
// strong. Rated as the modern format's box rates them: their UTF-8.
TEST(Strength, WordsOfOtherScriptsAreWordsStill)
{
    const std::pair<const char*, StrengthLevel> cases[] = {
        {"\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c", VeryWeak},                      // Пароль
        {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c" "123", VeryWeak},                // пароль123
        {"\xe5\xaf\x86\xe7\xa0\x81\xe5\xaf\x86\xe7\xa0\x81", VeryWeak},                      // 密码密码
        {"\xce\xba\xcf\x89\xce\xb4\xce\xb9\xce\xba\xcf\x8c\xcf\x82", VeryWeak},            // κωδικός
        {"\xd7\xa1\xd7\x99\xd7\xa1\xd7\x9e\xd7\x94", VeryWeak},                                // סיסמה
    };
    for (const auto& [password, level] : cases) {
        // Rated from a buffer of exactly its bytes: no look past its end.
        const std::vector<char> exact(password, password + std::strlen(password));
        EXPECT_EQ(EstimateStrength(std::string_view(exact.data(), exact.size()), zanfo::GuessCost::Modern).level, level)
            << password;
    }
    // Bytes no UTF-8 starts with (the fuzzer's): no letters, no look past the end.
    const std::vector<char> odd = {'\x00', '\xf9', 'P', '\x06', '0', 'P', '\xb8', '\x86', '\xb8', '\xf9', '\xb8', '\xb8'};
    EXPECT_GE(EstimateStrength(std::string_view(odd.data(), odd.size()), zanfo::GuessCost::Modern).guesses, 1.0);
    // Six words, spaced: a passphrase in any language.
    EXPECT_GE(EstimateStrength("\xd0\xba\xd0\xbe\xd1\x82 \xd0\xb1\xd0\xb5\xd0\xb6\xd0\xb8\xd1\x82 "
                               "\xd0\xbf\xd0\xbe \xd0\xba\xd1\x80\xd1\x8b\xd1\x88\xd0\xb5 "
                               "\xd0\xbd\xd0\xbe\xd1\x87\xd1\x8c\xd1\x8e \xd1\x82\xd0\xb8\xd1\x85\xd0\xbe",
                               zanfo::GuessCost::Modern)
                  .level,
              Strong);
}

// The password box rates the whole line at every keystroke, so no line of up
// to 255 characters may take long, whatever its shape. The work of each part
// is counted (timings have no place in a test): walks and the small matchers
// look at each byte a bounded number of times; the word tables and the
// letter models go at most one longest word on from each byte; the repeats
// and the search are quadratic at worst (every start against every length,
// for each of the three kinds of guess the search keeps apart). A repeat's
// unit is rated again on its own: at most half the line, then a quarter of
// it, so each linear bound holds twice over.
TEST(Strength, NoShapeOfLineMakesAnyMatcherWorkHarder)
{
    const char* shapes[] = {
        "12", "10", "a1", "xy",  // two keys in a zig-zag: one walk turning at every key
        "a", "1", "1!|7", "4@4@", "3e3e", "qwertyuiop", "abcdefghijklmnopqrstuvwxyz", "19071985", "07/19/1985-",
        "abcab", "amorcasaperro", "k9#Vq2!mZx4&Wv8@qL2!zR5", "correct horse battery staple Q7$Lr9!vT2#mZx4& A\xf1o ",
        "\x02" "0000000000000000000000000000000000000000",  // a repeat whose unit is rated again (the fuzzer's)
        "\xd0\x9f\xd0\xb0\xe5\xaf\x86 ",                       // letters of scripts no list knows
    };
    for (const char* shape : shapes)
        for (const std::size_t n : {64u, 255u}) {
            std::string line;
            while (line.size() < n) line += shape[line.size() % std::strlen(shape)];
            zanfo::strength::Work work;
            zanfo::strength::MostLikelyLog10(line, work);
            const std::string what = std::string(shape) + " to " + std::to_string(n);
            EXPECT_LE(work.walks, 2 * 40 * n) << what << ": six keyboards, 40 neighbour slots a key in all";
            EXPECT_LE(work.others, 2 * 32 * n) << what;
            EXPECT_LE(work.letters, 2 * 24 * 25 * n) << what << ": a longest word from each byte, its l33t priced";
            EXPECT_LE(work.words, 2 * 2 * 24 * 16 * n) << what;
            EXPECT_LE(work.repeats, n * n) << what;
            EXPECT_LE(work.search, 3 * 8 * n * n) << what;
        }
}

// The window's rater: lines are rated on a thread of their own, one at a
// time; of the lines asked for while one is being rated only the last is
// rated next, and each strength comes with its line's number. Going away
// with a line pending does not wait for it.
TEST(Strength, TheBackgroundRaterRatesTheLatestLine)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    std::vector<std::string> seen;
    std::vector<unsigned long> done;
    {
        zanfo::BackgroundRater rater(
            [&](const zanfo::Strength& s, unsigned long number) {
                std::lock_guard lock(mutex);
                done.push_back(number);
                EXPECT_EQ(s.guesses, double(seen.back().size()));
                changed.notify_all();
            },
            [&](std::string_view line, zanfo::GuessCost) {
                std::unique_lock lock(mutex);
                seen.emplace_back(line);
                changed.notify_all();
                changed.wait(lock, [&] { return go; });
                return zanfo::Strength{StrengthLevel::Fair, double(line.size()), 0};
            });
        EXPECT_EQ(rater.Rate("a", zanfo::GuessCost::Classic), 1u);
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return seen.size() == 1; });
        }
        EXPECT_EQ(rater.Rate("ab", zanfo::GuessCost::Classic), 2u);
        EXPECT_EQ(rater.Rate("abc", zanfo::GuessCost::Classic), 3u);
        {
            std::unique_lock lock(mutex);
            go = true;
            changed.notify_all();
            changed.wait(lock, [&] { return done.size() == 2; });
        }
        EXPECT_EQ(seen, (std::vector<std::string>{"a", "abc"}));
        EXPECT_EQ(done, (std::vector<unsigned long>{1, 3}));
        rater.Rate("abcd", zanfo::GuessCost::Classic);  // pending or under way as the rater goes
    }
}
