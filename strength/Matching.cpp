#include "Matching.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

#include "Version.h"
#include "LetterModel.h"
#include "WordTable.h"
#include "crypto/Wipe.h"

namespace zanfo::strength {
namespace {

constexpr double kLn10 = 2.302585092994046;
// The longest word of the lists (tools/make_word_table.py leaves longer ones out).
constexpr std::size_t kLongestWord = 24;
// Years count from this one: a year near it is guessed first.
constexpr int kReferenceYear = ReleaseYear;
constexpr int kMinYearSpace = 20;

bool Upper(unsigned char b) { return kKind[b] == 'u' || kKind[b] == 'U'; }
bool Lower(unsigned char b) { return kKind[b] == 'l' || kKind[b] == 'L'; }
bool Digit(unsigned char b) { return kKind[b] == 'd'; }

double Log10Choose(double n, double k)
{
    return (std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1)) / kLn10;
}

// log10 of the ways to pick 1 to min(a, b) of a + b places: the variations of
// a word with a of one kind and b of the other (capitals, l33t, shifted keys).
double Log10Variations(int a, int b)
{
    double sum = -INFINITY;
    for (int i = 1; i <= std::min(a, b); ++i) sum = LogAdd(sum, Log10Choose(a + b, i));
    return sum;
}

// Work space that holds password bytes: wiped when it goes.
template <std::size_t N>
struct Scratch {
    std::array<unsigned char, N> bytes{};
    ~Scratch() { SecureZero(bytes.data(), bytes.size()); }
};

// ---- Ranked words --------------------------------------------------------

class Words {
public:
    static const Words& Get()
    {
        static const Words words;
        return words;
    }
    // Words [lo, hi) share their first `depth` bytes; those of them whose next byte is c.
    void Narrow(std::uint32_t& lo, std::uint32_t& hi, std::size_t depth, unsigned char c) const
    {
        const auto at = [&](std::uint32_t k) { return static_cast<unsigned char>(kWords[offsets_[k] + depth]); };
        std::uint32_t a = lo, b = hi;
        while (a < b) {  // first with a byte >= c
            const std::uint32_t mid = a + (b - a) / 2;
            if (at(mid) < c) a = mid + 1; else b = mid;
        }
        std::uint32_t e = a, f = hi;
        while (e < f) {  // first with a byte > c
            const std::uint32_t mid = e + (f - e) / 2;
            if (at(mid) <= c) e = mid + 1; else f = mid;
        }
        lo = a;
        hi = e;
    }
    // Among words sharing their first `length` bytes, the first is those bytes alone.
    bool Whole(std::uint32_t lo, std::size_t length) const { return kWords[offsets_[lo] + length] == 0; }
    std::uint32_t Rank(std::uint32_t k) const { return kRanks[k]; }
    std::uint32_t Count() const { return std::uint32_t(kWordCount); }

private:
    Words() : offsets_(kWordCount)
    {
        std::uint32_t at = 0;
        for (std::size_t k = 0; k < kWordCount; ++k) {
            offsets_[k] = at;
            at += std::uint32_t(std::strlen(kWords + at)) + 1;
        }
    }
    std::vector<std::uint32_t> offsets_;
};

// What a l33t character may stand for.
std::string_view L33t(unsigned char b)
{
    switch (b) {
    case '4': case '@': return "a";
    case '8': return "b";
    case '(': case '{': case '[': case '<': return "c";
    case '3': return "e";
    case '6': case '9': return "g";
    case '1': case '|': return "il";
    case '!': return "i";
    case '7': return "lt";
    case '0': return "o";
    case '$': case '5': return "s";
    case '+': return "t";
    case '%': return "x";
    case '2': return "z";
    default: return {};
    }
}

// The guesses (log10) the capitals of a word add: none; all of them, or one
// at the start or the end (the common habits: twice the guesses); or any
// other choice of that many capitals among its letters.
double CapitalsLog10(std::string_view token)
{
    int upper = 0, lower = 0;
    for (const char c : token) {
        upper += Upper(static_cast<unsigned char>(c));
        lower += Lower(static_cast<unsigned char>(c));
    }
    const auto first = static_cast<unsigned char>(token.front()), last = static_cast<unsigned char>(token.back());
    if (upper == 0) return 0;
    if (lower == 0 || (upper == 1 && (Upper(first) || Upper(last)))) return std::log10(2.0);
    return Log10Variations(upper, lower);
}

// The guesses of a word found in `token` (the password's own bytes): its
// rank, its capitals, its l33t, and reversal.
double WordGuesses(std::string_view token, std::uint32_t rank, const std::string& subs, bool reversed)
{
    double log = std::log10(double(rank)) + CapitalsLog10(token);
    // Each l33t substitution, by how many of its letter were changed and how many not.
    for (std::size_t s = 0; s < subs.size(); s += 2) {
        if (subs.find(subs.substr(s, 2)) < s) continue;  // counted already
        int changed = 0, kept = 0;
        for (const char c : token) {
            changed += c == subs[s];
            kept += kFold[static_cast<unsigned char>(c)] == static_cast<unsigned char>(subs[s + 1]);
        }
        log += changed == 0 || kept == 0 ? std::log10(2.0) : Log10Variations(changed, kept);
    }
    if (reversed) log += std::log10(2.0);
    return log;
}

// Every word of the lists in `text`, read from each byte on, each byte as
// itself (folded) or as a letter it stands for in l33t.
void WordMatches(std::string_view text, bool reversed, std::vector<Match>& out, Work& work)
{
    const Words& words = Words::Get();
    const std::size_t n = text.size();
    std::string subs;  // pairs: a l33t byte and the letter it stood for
    struct Walker {
        const Words& words;
        std::string_view text;
        bool reversed;
        std::vector<Match>& out;
        std::string& subs;
        std::size_t start;
        Work& work;

        void From(std::size_t at, std::uint32_t lo, std::uint32_t hi)
        {
            const auto b = static_cast<unsigned char>(text[at]);
            Step(at, lo, hi, kFold[b], 0);
            for (const char letter : L33t(b))
                if (static_cast<unsigned char>(letter) != kFold[b]) Step(at, lo, hi, static_cast<unsigned char>(letter), b);
        }
        void Step(std::size_t at, std::uint32_t lo, std::uint32_t hi, unsigned char c, unsigned char subbed)
        {
            const std::size_t depth = at - start;
            ++work.words;
            words.Narrow(lo, hi, depth, c);
            if (lo == hi) return;
            if (subbed) {
                subs += char(subbed);
                subs += char(c);
            }
            // l33t in a word of one or two characters, or l33t and capitals
            // together in one of five or fewer, is what a random string holds
            // by chance ("Pe13a"), not what a person writes.
            const std::string_view token = text.substr(start, depth + 1);
            const bool chance = !subs.empty() && (token.size() <= 2 || (token.size() <= 5 && CapitalsLog10(token) > 0));
            if (words.Whole(lo, depth + 1) && !chance) {
                std::size_t i = start, j = at;
                if (reversed) {
                    i = text.size() - 1 - at;
                    j = text.size() - 1 - start;
                }
                // The token's capitals are the same read either way.
                out.push_back({i, j, WordGuesses(token, words.Rank(lo), subs, reversed)});
            }
            if (at + 1 < text.size() && depth + 1 < kLongestWord) From(at + 1, lo, hi);
            if (subbed) subs.resize(subs.size() - 2);
        }
    };
    for (std::size_t start = 0; start < n; ++start) {
        Walker walker{words, text, reversed, out, subs, start, work};
        walker.From(start, 0, words.Count());
    }
    SecureZero(subs.data(), subs.size());
}

// ---- Letters that read as words -------------------------------------------

// Shorter stretches are words of the lists, or chance.
constexpr std::size_t kShortestModelled = 5;
constexpr double kLog10Letters = 1.414973347970818;  // log10(26)

bool Letter(unsigned char b) { return Upper(b) || Lower(b); }

int LetterSymbol(unsigned char folded) { return folded >= 'a' && folded <= 'z' ? folded - 'a' + 1 : 27; }

// log10 of the strings an attacker enumerating `model` in order of chance
// tries before one whose chance is 10^-cost.
double ModelRank(const LetterModel& model, double cost)
{
    const double at = std::max(cost, 0.0) * kRankSteps;
    if (at >= kRankCount - 1) return cost + model.rankLessCost[kRankCount - 1];
    const auto k = std::size_t(at);
    const double f = at - double(k);
    return cost + (1 - f) * model.rankLessCost[k] + f * model.rankLessCost[k + 1];
}

// What a byte reads as in a word: its folded letter, the letter it stands
// for in l33t (the first, where it may be several), or 0.
unsigned char AsLetter(unsigned char b)
{
    if (Letter(b)) return kFold[b];
    const std::string_view letters = L33t(b);
    return letters.empty() ? 0 : static_cast<unsigned char>(letters[0]);
}

// The guesses (log10) l33t adds to a stretch read as letters: for each l33t
// byte, the choice of which of its letter's places it took (as for a word).
double StretchL33tLog10(std::string_view token, Work& work)
{
    double log = 0;
    std::array<bool, 256> seen{};
    for (const char c : token) {
        const auto b = static_cast<unsigned char>(c);
        if (Letter(b) || seen[b]) continue;
        seen[b] = true;
        work.letters += token.size();
        int changed = 0, kept = 0;
        for (const char d : token) {
            changed += d == c;
            kept += kFold[static_cast<unsigned char>(d)] == AsLetter(b);
        }
        log += kept == 0 ? std::log10(2.0) : Log10Variations(changed, kept);
    }
    return log;
}

// Every stretch of five to 24 letters (l33t read as the letters it stands
// for), priced as a word of the language whose letters it reads most like:
// how soon an attacker enumerating that language's letter model (its
// dictionary's 4-grams) would reach it, three times over for the choice of
// language, with its capitals and l33t as a word's. A word in no list (an
// inflection, a rare word, a name) costs what its letters say; a random one
// costs more than brute force, and brute force prices it.
void LetterMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    constexpr std::size_t kModels = std::size(kLetterModels);
    const double bitsToLog10 = std::log10(2.0) / kCostQuantum;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (!AsLetter(static_cast<unsigned char>(p[i]))) continue;
        std::array<unsigned, kModels> cost{};  // eighths of a bit
        std::size_t row = 0;                   // the last three letters, edges before the first
        bool l33t = false;
        for (std::size_t j = i; j < p.size() && j - i < kLongestWord; ++j) {
            ++work.letters;
            const auto b = static_cast<unsigned char>(p[j]);
            const unsigned char folded = AsLetter(b);
            if (!folded) break;
            l33t = l33t || !Letter(b);
            const int letter = LetterSymbol(folded);
            for (std::size_t m = 0; m < kModels; ++m) cost[m] += kLetterModels[m].costs[row * kLetterSymbols + std::size_t(letter)];
            row = (row * kLetterSymbols + std::size_t(letter)) % kLetterRows;
            if (j - i + 1 < kShortestModelled || !Letter(b)) continue;  // a word ends in a letter
            double least = INFINITY;
            for (std::size_t m = 0; m < kModels; ++m) {
                const unsigned end = kLetterModels[m].costs[row * kLetterSymbols];  // the word ends here
                least = std::min(least, ModelRank(kLetterModels[m], (cost[m] + end) * bitsToLog10));
            }
            const std::string_view token = p.substr(i, j - i + 1);
            least += std::log10(double(kModels)) + CapitalsLog10(token);
            if (l33t) least += StretchL33tLog10(token, work);
            // Where its letters cost no less than any 26 would, brute force prices it.
            if (least < double(token.size()) * kLog10Letters) out.push_back({i, j, least});
        }
    }
}

// ---- Keyboard walks ------------------------------------------------------

struct Layout {
    // For each key, each neighbour slot: the neighbour and its shifted form.
    std::array<std::array<std::array<unsigned char, 2>, 8>, 256> next{};
    std::array<bool, 256> key{}, shifted{};
    int slots = 0;
    double starts = 0, degree = 0;  // keys, and neighbours a key has on average
};

const std::vector<Layout>& Layouts()
{
    static const std::vector<Layout> layouts = [] {
        std::vector<Layout> all;
        for (const Keyboard& keyboard : kKeyboards) {
            Layout layout;
            layout.slots = keyboard.slots;
            double neighbours = 0;
            for (const char* line = keyboard.layout; *line;) {
                const char* end = std::strchr(line, '\n');
                if (!end) end = line + std::strlen(line);
                const auto k = static_cast<unsigned char>(line[0]);
                layout.key[k] = true;
                layout.starts += 1;
                for (int s = 0; s < keyboard.slots && line + 1 + 2 * s + 1 < end + 1; ++s) {
                    const auto a = static_cast<unsigned char>(line[1 + 2 * s]);
                    const auto b = static_cast<unsigned char>(line[2 + 2 * s]);
                    layout.next[k][std::size_t(s)] = {a, b};
                    if (a != ' ') neighbours += 1;
                    if (b != ' ' && b != a) layout.shifted[b] = true;
                }
                line = *end ? end + 1 : end;
            }
            layout.degree = neighbours / layout.starts;
            all.push_back(layout);
        }
        return all;
    }();
    return layouts;
}

// The walks of `length` keys with at most `turns` turns: a start key, then for
// each run of one direction a neighbour slot. The paper sums over the walks
// of each length i up to `length` with j turns, C(i - 1, j - 1) starts x
// degree^j; summed over i first (C(j, j-1) + ... + C(length - 1, j - 1) is
// C(length, j) - 1) that is one term for each j: linear in the length.
double WalkGuesses(const Layout& layout, int length, int turns, int shiftedKeys)
{
    double sum = -INFINITY;
    for (int j = 1; j <= std::min(turns, length - 1); ++j) {
        const double choose = Log10Choose(length, j);  // >= log10(length) > 0.47
        sum = LogAdd(sum, choose + std::log10(1 - std::pow(10.0, -choose)) + j * std::log10(layout.degree));
    }
    sum += std::log10(layout.starts);
    if (shiftedKeys > 0) {
        const int plain = length - shiftedKeys;
        sum += plain == 0 ? std::log10(2.0) : Log10Variations(shiftedKeys, plain);
    }
    return sum;
}

// The longest walks on each keyboard: each key is looked at once per keyboard,
// a walk going on from where the one before it broke off.
void WalkMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    for (const Layout& layout : Layouts())
        for (std::size_t i = 0; i + 2 < p.size();) {
            int turns = 0, shiftedKeys = layout.shifted[static_cast<unsigned char>(p[i])];
            int direction = -1;
            std::size_t j = i + 1;
            for (; j < p.size(); ++j) {
                const auto previous = static_cast<unsigned char>(p[j - 1]), current = static_cast<unsigned char>(p[j]);
                int found = -1;
                bool shifted = false;
                for (int s = 0; s < layout.slots && layout.key[previous]; ++s) {
                    ++work.walks;
                    const auto& cell = layout.next[previous][std::size_t(s)];
                    if (cell[0] == current || (cell[1] == current && current != ' ')) {
                        found = s;
                        shifted = cell[0] != current;
                        break;
                    }
                }
                if (found < 0) break;
                shiftedKeys += shifted;
                if (found != direction) {
                    ++turns;
                    direction = found;
                }
            }
            if (j - i >= 3) out.push_back({i, j - 1, WalkGuesses(layout, int(j - i), turns, shiftedKeys)});
            // p[j - 1] and p[j] are no neighbours: no walk holds both.
            i = j;
        }
}

// ---- Repeats, sequences, years, dates --------------------------------------

// How many bytes two strings of one length share from their start.
std::size_t Same(std::string_view a, std::string_view b)
{
    return std::size_t(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

void RepeatMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    for (std::size_t i = 0; i + 1 < p.size();) {
        std::size_t bestBase = 0, bestCount = 0;
        for (std::size_t base = 1; i + 2 * base <= p.size(); ++base) {
            std::size_t count = 1;
            while (i + (count + 1) * base <= p.size()) {
                const std::size_t same = Same(p.substr(i, base), p.substr(i + count * base, base));
                work.repeats += same + 1;
                if (same < base) break;
                ++count;
            }
            if (count >= 2 && count * base > bestCount * bestBase) {
                bestBase = base;
                bestCount = count;
            }
        }
        if (bestCount < 2) {
            ++i;
            continue;
        }
        const double base = MostLikelyLog10(p.substr(i, bestBase), work);
        out.push_back({i, i + bestBase * bestCount - 1, base + std::log10(double(bestCount))});
        i += bestBase * bestCount;
    }
}

void SequenceMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    const auto emit = [&](std::size_t i, std::size_t j, int delta) {
        if (!(j - i > 1 || std::abs(delta) == 1) || delta == 0 || std::abs(delta) > 5) return;
        const auto first = static_cast<unsigned char>(p[i]);
        double base = std::string_view("aAzZ019").find(char(first)) != std::string_view::npos ? 4
                      : Digit(first)                                                        ? 10
                                                                                            : 26;
        if (delta < 0) base *= 2;
        out.push_back({i, j, std::log10(base * double(j - i + 1))});
    };
    if (p.size() < 2) return;
    std::size_t i = 0;
    int last = int(static_cast<unsigned char>(p[1])) - int(static_cast<unsigned char>(p[0]));
    for (std::size_t k = 2; k < p.size(); ++k) {
        ++work.others;
        const int delta = int(static_cast<unsigned char>(p[k])) - int(static_cast<unsigned char>(p[k - 1]));
        if (delta == last) continue;
        emit(i, k - 1, last);
        i = k - 1;
        last = delta;
    }
    emit(i, p.size() - 1, last);
}

double YearGuesses(int year) { return std::log10(double(std::max(std::abs(year - kReferenceYear), kMinYearSpace))); }

int Number(std::string_view digits)
{
    int n = 0;
    for (const char c : digits) n = n * 10 + (c - '0');
    return n;
}

void YearMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    for (std::size_t i = 0; i + 4 <= p.size(); ++i) {
        ++work.others;
        const std::string_view s = p.substr(i, 4);
        if (!std::all_of(s.begin(), s.end(), [](char c) { return Digit(static_cast<unsigned char>(c)); })) continue;
        const int year = Number(s);
        if (year >= 1900 && year <= 2029) out.push_back({i, i + 3, YearGuesses(year)});
    }
}

// A year as it may be written: with four digits, or two (50-99 the 1900s).
int FullYear(std::string_view digits)
{
    const int n = Number(digits);
    return digits.size() == 2 ? (n > 50 ? 1900 + n : 2000 + n) : n;
}

// The year of the most likely day, month and year the three parts make, or 0.
int DateYear(std::string_view a, std::string_view b, std::string_view c)
{
    int best = 0;
    const auto consider = [&](std::string_view day, std::string_view month, std::string_view year) {
        if (day.size() > 2 || month.size() > 2 || (year.size() != 2 && year.size() != 4)) return;
        const int d = Number(day), m = Number(month), y = FullYear(year);
        if (d < 1 || d > 31 || m < 1 || m > 12 || y < 1000 || y > 2050) return;
        if (!best || std::abs(y - kReferenceYear) < std::abs(best - kReferenceYear)) best = y;
    };
    consider(a, b, c);  // day month year
    consider(b, a, c);  // month day year
    consider(c, b, a);  // year month day
    consider(b, c, a);  // year day month
    return best;
}

void DateMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    const auto digits = [&](std::size_t i, std::size_t j) {
        work.others += j - i;
        for (std::size_t k = i; k < j; ++k)
            if (!Digit(static_cast<unsigned char>(p[k]))) return false;
        return j > i;
    };
    const auto emit = [&](std::size_t i, std::size_t j, int year, bool separated) {
        out.push_back({i, j, YearGuesses(year) + std::log10(365.0 * (separated ? 4 : 1))});
    };
    // Without separators: 4 to 8 digits split in three.
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t length = 4; length <= 8 && i + length <= p.size(); ++length) {
            if (!digits(i, i + length)) break;
            int year = 0;
            for (std::size_t x = 1; x < length; ++x)
                for (std::size_t y = x + 1; y < length; ++y)
                    if (const int found = DateYear(p.substr(i, x), p.substr(i + x, y - x), p.substr(i + y, length - y));
                        found && (!year || std::abs(found - kReferenceYear) < std::abs(year - kReferenceYear)))
                        year = found;
            if (year) emit(i, i + length - 1, year, false);
        }
    // With one separator twice: 1-4 digits, separator, 1-2 digits, the same separator, 1-4 digits.
    const std::string_view separators = " /\\_.-";
    for (std::size_t i = 0; i < p.size(); ++i)
        for (std::size_t a = 1; a <= 4 && i + a < p.size(); ++a) {
            if (!digits(i, i + a)) break;
            const char separator = p[i + a];
            if (separators.find(separator) == std::string_view::npos) continue;
            for (std::size_t b = 1; b <= 2; ++b) {
                const std::size_t second = i + a + 1, third = second + b + 1;
                if (third > p.size() || !digits(second, second + b) || p[second + b] != separator) continue;
                for (std::size_t c = 1; c <= 4 && third + c <= p.size(); ++c) {
                    if (!digits(third, third + c)) break;
                    if (const int year = DateYear(p.substr(i, a), p.substr(second, b), p.substr(third, c)))
                        emit(i, third + c - 1, year, true);
                }
            }
        }
}

// The code point of the UTF-8 sequence at p[i] and its length, or a length of
// 0 where no well-formed sequence of two to four bytes starts there.
std::pair<char32_t, std::size_t> Utf8At(std::string_view p, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(p[k]); };
    if (i >= p.size()) return {0, 0};
    const unsigned char lead = b(i);
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > p.size()) return {0, 0};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

// How many letters' worth a character of a script with no word list and no
// letter model is (an ideograph or a syllable block holds a word's worth of
// several letters); 0 for one that is no such letter (Latin letters, whose
// lists and models price them, signs, symbols, emoji).
int LettersWorth(char32_t c)
{
    if (c < 0x370) return 0;  // Latin, its extensions and the IPA
    if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xE000 && c <= 0xF8FF) ||
        (c >= 0xFE00 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF20) || c >= 0x1F000)
        return 0;  // punctuation, symbols, private use, forms, emoji
    const bool blocks = (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
                        (c >= 0x20000 && c <= 0x3FFFF);
    return blocks ? 4 : 1;
}

// Letters of a script no list or model knows (Cyrillic, Greek, Arabic,
// Hebrew, the Chinese, Japanese and Korean scripts...): a word there is a
// word to whoever guesses in that language. A stretch of them is priced as
// words of a dictionary as large as the largest here, one for each eight
// letters' worth (an ideograph is four): never more than a word of a list
// would cost, where brute force over its bytes would call "Пароль" (Russian
// for "password") very strong.
void ForeignWordMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    constexpr double kLargestDictionary = 400'000;  // the Portuguese list holds 386,671 words
    for (std::size_t i = 0; i < p.size();) {
        std::size_t j = i;
        int letters = 0;
        for (auto [c, length] = Utf8At(p, j); length && LettersWorth(c); std::tie(c, length) = Utf8At(p, j)) {
            ++work.others;
            letters += LettersWorth(c);
            j += length;
        }
        if (letters == 0) {
            ++i;
            continue;
        }
        const int words = (letters + 7) / 8;
        out.push_back({i, j - 1, words * std::log10(kLargestDictionary)});
        i = j;
    }
}

// A space, dash, dot or the like between two words: one of a few a person
// would choose. It joins the words rather than being a part of its own.
void SeparatorMatches(std::string_view p, std::vector<Match>& out, Work& work)
{
    const std::string_view separators = " -_.,;:/|+";
    const auto word = [](char c) {
        return std::string_view("ulULd").find(kKind[static_cast<unsigned char>(c)]) != std::string_view::npos;
    };
    work.others += p.size();
    for (std::size_t i = 1; i + 1 < p.size(); ++i)
        if (separators.find(p[i]) != std::string_view::npos && word(p[i - 1]) && word(p[i + 1]))
            out.push_back({i, i, std::log10(double(separators.size())), true});
}

}  // namespace

double LogAdd(double a, double b)
{
    if (a < b) std::swap(a, b);
    if (b == -INFINITY || a - b > 17) return a;  // beyond a double's precision
    return a + std::log1p(std::exp((b - a) * kLn10)) / kLn10;
}

unsigned KindBit(unsigned char byte)
{
    static const std::array<unsigned, 256> bits = [] {
        std::array<unsigned, 256> table{};
        const std::string_view kinds = "ulULdsS";
        for (int b = 0; b < 256; ++b) {
            const auto at = kinds.find(kKind[b]);
            table[std::size_t(b)] = at == std::string_view::npos ? 0 : 1u << at;
        }
        return table;
    }();
    return bits[byte];
}

double Log10Cardinality(unsigned kinds)
{
    static const std::array<double, 128> table = [] {
        std::array<int, 7> perKind{};
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 7; ++k) perKind[std::size_t(k)] += (KindBit(static_cast<unsigned char>(b)) >> k) & 1;
        std::array<double, 128> logs{};
        for (unsigned mask = 0; mask < 128; ++mask) {
            int total = 0;
            for (int k = 0; k < 7; ++k)
                if (mask & (1u << k)) total += perKind[std::size_t(k)];
            logs[mask] = std::log10(std::max(total, 1));
        }
        return logs;
    }();
    return table[kinds & 127];
}

double Cardinality(std::string_view text)
{
    unsigned kinds = 0;
    for (const char c : text) kinds |= KindBit(static_cast<unsigned char>(c));
    return std::pow(10.0, Log10Cardinality(kinds));
}

std::vector<Match> Matches(std::string_view password, Work& work)
{
    std::vector<Match> out;
    Scratch<256> reversed;
    const std::size_t n = std::min<std::size_t>(password.size(), reversed.bytes.size());
    for (std::size_t k = 0; k < n; ++k) reversed.bytes[k] = static_cast<unsigned char>(password[n - 1 - k]);
    WordMatches(password.substr(0, n), false, out, work);
    WordMatches(std::string_view(reinterpret_cast<const char*>(reversed.bytes.data()), n), true, out, work);
    LetterMatches(password, out, work);
    WalkMatches(password, out, work);
    RepeatMatches(password, out, work);
    SequenceMatches(password, out, work);
    YearMatches(password, out, work);
    DateMatches(password, out, work);
    SeparatorMatches(password, out, work);
    ForeignWordMatches(password, out, work);
    return out;
}

}  // namespace zanfo::strength
