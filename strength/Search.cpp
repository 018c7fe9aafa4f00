#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "Matching.h"

namespace zanfo::strength {
namespace {

// Guesses added for each part of a guess past the first (the paper's D):
// an attacker tries short sequences of parts before long ones.
constexpr double kLog10PerPart = 4;
// Past this many guesses (10^26 years at the classic rate) a password is as
// good as unguessable, and the search looks no further: it says this many.
// It keeps the search short on long random lines, whose guesses run to 10^500.
constexpr double kLog10Enough = 50;
// The least a part shorter than the password counts: one byte, or more.
constexpr double kLog10LeastOneByte = 1, kLog10LeastLonger = 1.6989700043360187;  // log10(50)

// The best guess of a length at one position: `parts` parts ending there.
struct Best {
    int parts;
    double log10Total;    // parts! x product + 10^4^(parts - 1)
    double log10Product;  // the product of the parts' guesses
    bool bruteForce;      // its last part is brute force
};

// A match of four bytes or fewer may be there by chance (a random string of
// twelve holds a word of two or three letters more often than not); a
// separator joins what is around it, whatever that is.
bool ByChance(const Match& m) { return m.joins || m.j - m.i < 4; }

// The total of one complete guess, found cheaply, to drop partial guesses that
// already cost more: the cheapest cover of the password by matches and
// brute-force stretches, each part charged its guesses and the most a part
// adds to the total (log10 of p! is under p log10 p, p at most 255; 10^4 a
// part past the first). A cover with no match that is more than chance is a
// random string's, and costs at least `randomFloor`.
double CoverBound(std::string_view password, const std::vector<Match>& matches, double randomFloor, Work& work)
{
    const double perPart = std::log10(255.0) + kLog10PerPart;
    const std::size_t n = password.size();
    // Of the first k bytes: [0] with chance matches only, [1] with one that is more.
    std::vector<std::array<double, 2>> cover(n + 1, {INFINITY, INFINITY});
    cover[0][0] = 0;
    std::size_t next = 0;
    for (std::size_t k = 1; k <= n; ++k) {
        for (; next < matches.size() && matches[next].j == k - 1; ++next) {
            const Match& m = matches[next];
            // (as the search counts a part: never less than the least it counts)
            const double part = m.joins ? m.log10Guesses : std::max(m.log10Guesses, kLog10LeastLonger) + perPart;
            const bool meant = !ByChance(m);
            for (const int before : {0, 1})
                cover[k][before | meant] = std::min(cover[k][before | meant], cover[m.i][before] + part);
        }
        unsigned kinds = 0;
        for (std::size_t i = k; i-- > 0;) {
            ++work.search;
            kinds |= KindBit(static_cast<unsigned char>(password[i]));
            const double part = double(k - i) * Log10Cardinality(kinds) + perPart;
            for (const int before : {0, 1}) cover[k][before] = std::min(cover[k][before], cover[i][before] + part);
        }
    }
    // Each the larger of the sum's two terms, twice over.
    return std::min(cover[n][1], std::max(cover[n][0], randomFloor)) + std::log10(2.0);
}

// For each k, the least the product of a guess's parts can grow by to cover
// bytes k on (the cheapest cover of them by matches and brute force, the
// terms of the total left out): a partial guess that would pass the ceiling
// even so is dropped at once.
std::vector<double> LeastToFinish(std::string_view password, const std::vector<Match>& matches, Work& work)
{
    const std::size_t n = password.size();
    std::vector<double> rest(n + 1, INFINITY);
    rest[n] = 0;
    std::vector<std::vector<const Match*>> starting(n);
    for (const Match& m : matches) starting[m.i].push_back(&m);
    for (std::size_t k = n; k-- > 0;) {
        for (const Match* m : starting[k]) rest[k] = std::min(rest[k], m->log10Guesses + rest[m->j + 1]);
        unsigned kinds = 0;
        for (std::size_t j = k; j < n; ++j) {
            ++work.search;
            kinds |= KindBit(static_cast<unsigned char>(password[j]));
            rest[k] = std::min(rest[k], double(j - k + 1) * Log10Cardinality(kinds) + rest[j + 1]);
        }
    }
    return rest;
}

double Log10Factorial(int n)
{
    static const std::vector<double> table = [] {
        std::vector<double> logs(257);
        for (std::size_t k = 2; k < logs.size(); ++k) logs[k] = logs[k - 1] + std::log10(double(k));
        return logs;
    }();
    return table[std::size_t(n)];
}

}  // namespace

double MostLikelyLog10(std::string_view password, Work& work)
{
    const std::size_t n = password.size();
    if (n == 0) return 0;
    std::vector<Match> matches = Matches(password, work);
    // By where they end; of the ways to guess one stretch, only the cheapest
    // counts (a word found forwards, backwards, by a letter model, as a walk).
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return std::tie(a.j, a.i, a.joins, a.log10Guesses) < std::tie(b.j, b.i, b.joins, b.log10Guesses);
    });
    matches.erase(std::unique(matches.begin(), matches.end(),
                              [](const Match& a, const Match& b) { return a.i == b.i && a.j == b.j && a.joins == b.joins; }),
                  matches.end());
    // The guesses ending at each position, kept apart by what their parts are:
    // short matches alone (see ByChance), some brute force among them too (a
    // random string, see below), or at least one match that is no chance.
    enum Kind { Chance, Random, Meant };
    const auto joined = [](Kind before, Kind part) { return Kind(std::max(int(before), int(part))); };
    std::vector<std::array<std::vector<Best>, 3>> best(n);
    // No guess can need more than brute force over the whole password, or a
    // match that covers it all; a partial guess that already costs more (its
    // total only grows as parts are added) is dropped, which keeps the lists short.
    unsigned kinds = 0;
    for (const char c : password) kinds |= KindBit(static_cast<unsigned char>(c));
    double ceiling = double(n) * Log10Cardinality(kinds);
    for (const Match& m : matches)
        if (m.i == 0 && m.j == n - 1) ceiling = std::min(ceiling, m.log10Guesses);
    // A random string costs at least a search over its characters with its
    // longest short match as one of them (see the end).
    std::size_t longest = 1;
    for (const Match& m : matches)
        if (ByChance(m) && !m.joins) longest = std::max(longest, m.j - m.i + 1);
    const double randomFloor = double(n - longest + 1) * Log10Cardinality(kinds);
    ceiling = std::min({ceiling, CoverBound(password, matches, randomFloor, work), kLog10Enough});
    ceiling += 1;  // the l! and 10^4 terms of a one-part guess, with room to spare
    const std::vector<double> rest = LeastToFinish(password, matches, work);

    // Puts a guess of `parts` parts ending at `end` in, unless one of no more
    // parts is no worse there. Each position keeps only guesses that no
    // other beats with as few parts: ordered by parts, their totals fall.
    const auto update = [&](std::size_t end, Kind kind, int parts, double log10Product, bool bruteForce) {
        ++work.search;
        // A random string's guess will cost its floor at least.
        if (kind == Random && randomFloor > ceiling) return;
        const double total = LogAdd(Log10Factorial(parts) + log10Product, (parts - 1) * kLog10PerPart);
        if (total > ceiling) return;
        // A guess of a kind no later part can leave worse off (one that
        // holds a meant match is never floored; one with no brute force yet
        // is floored only if brute force comes) beats this one if it is no
        // worse with no more parts.
        for (const Kind better : {Meant, Chance}) {
            if (better == kind) break;
            const std::vector<Best>& there = best[end][better];
            const auto after = std::upper_bound(there.begin(), there.end(), parts,
                                                [](int p, const Best& b) { return p < b.parts; });
            if (after != there.begin() && std::prev(after)->log10Total <= total) return;
        }
        std::vector<Best>& here = best[end][kind];
        auto at = std::lower_bound(here.begin(), here.end(), parts, [](const Best& b, int p) { return b.parts < p; });
        // The best with fewer parts is the one just before; with as many, the one here.
        if (at != here.end() && at->parts == parts && at->log10Total <= total) return;
        if (at != here.begin() && std::prev(at)->log10Total <= total) return;
        // What the new guess beats: the same number of parts or more, no better.
        auto beaten = at;
        while (beaten != here.end() && beaten->log10Total >= total) ++beaten;
        at = here.erase(at, beaten);
        here.insert(at, Best{parts, total, log10Product, bruteForce});
    };
    // A part from i to j, after the best guesses that end just before i; a
    // separator joins the parts around it and is no part itself.
    const auto extend = [&](std::size_t i, std::size_t j, double guesses, bool bruteForce, bool joins, Kind kind) {
        if (j - i + 1 < n && !joins)
            guesses = std::max(guesses, j == i ? kLog10LeastOneByte : kLog10LeastLonger);
        if (i == 0) return update(j, kind, 1, guesses, bruteForce);
        // best[i - 1] stays as it is: update writes at j, past it.
        for (const Kind before : {Chance, Random, Meant})
            for (const Best& b : best[i - 1][before]) {
                const int parts = b.parts + (joins ? 0 : 1);
                // Past the ceiling already, whatever the terms of the sum add: dropped unpriced.
                // (with the least the bytes after it can cost)
                if (b.log10Product + guesses + rest[j + 1] > ceiling || (parts - 1) * kLog10PerPart > ceiling) continue;
                if (!(bruteForce && b.bruteForce))  // two brute-force parts in a row are one
                    update(j, joined(before, kind), parts, b.log10Product + guesses, bruteForce);
            }
    };
    std::size_t next = 0;
    for (std::size_t k = 0; k < n; ++k) {
        for (; next < matches.size() && matches[next].j == k; ++next) {
            const Match& m = matches[next];
            extend(m.i, k, m.log10Guesses, false, m.joins, ByChance(m) ? Chance : Meant);
        }
        // Brute force from each i to k, priced by the characters it draws from.
        unsigned stretchKinds = 0;
        for (std::size_t i = k + 1; i-- > 0;) {
            stretchKinds |= KindBit(static_cast<unsigned char>(password[i]));
            const double guesses = double(k - i + 1) * Log10Cardinality(stretchKinds);
            if (guesses + rest[k + 1] > ceiling) break;  // and so is every longer stretch
            extend(i, k, guesses, true, false, Random);
        }
    }
    double least = ceiling, random = ceiling;
    for (const Kind kind : {Chance, Meant})
        for (const Best& b : best[n - 1][kind]) least = std::min(least, b.log10Total);
    for (const Best& b : best[n - 1][Random]) random = std::min(random, b.log10Total);
    // A guess made of brute force and short matches only is a random string
    // with words in it by chance: it costs no less than a search over the
    // password's characters with the longest such match as one of them.
    random = std::max(random, randomFloor);
    return std::min({least, random, kLog10Enough});
}

}  // namespace zanfo::strength
