#include <algorithm>
#include <cmath>
#include <vector>

#include "Matching.h"

namespace zanfo::strength {
namespace {

// Guesses added for each part of a guess past the first (the paper's D):
// an attacker tries short sequences of parts before long ones.
constexpr double kLog10PerPart = 4;
// The least a part shorter than the password counts: one byte, or more.
constexpr double kLog10LeastOneByte = 1, kLog10LeastLonger = 1.6989700043360187;  // log10(50)

// The best guess of a length at one position: `parts` parts ending there.
struct Best {
    int parts;
    double log10Total;    // parts! x product + 10^4^(parts - 1)
    double log10Product;  // the product of the parts' guesses
    bool bruteForce;      // its last part is brute force
};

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
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.j < b.j; });
    std::vector<std::vector<Best>> best(n);
    // No guess can need more than brute force over the whole password, or a
    // match that covers it all; a partial guess that already costs more (its
    // total only grows as parts are added) is dropped, which keeps the lists short.
    unsigned kinds = 0;
    for (const char c : password) kinds |= KindBit(static_cast<unsigned char>(c));
    double ceiling = double(n) * Log10Cardinality(kinds);
    for (const Match& m : matches)
        if (m.i == 0 && m.j == n - 1) ceiling = std::min(ceiling, m.log10Guesses);
    ceiling += 1;  // the l! and 10^4 terms of a one-part guess, with room to spare

    // Puts a guess of `parts` parts ending at `end` in, unless one of no more
    // parts is no worse there. Each position keeps only guesses that no
    // other beats with as few parts: ordered by parts, their totals fall.
    const auto update = [&](std::size_t end, int parts, double log10Product, bool bruteForce) {
        ++work.search;
        const double total = LogAdd(Log10Factorial(parts) + log10Product, (parts - 1) * kLog10PerPart);
        if (total > ceiling) return;
        std::vector<Best>& here = best[end];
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
    const auto extend = [&](std::size_t i, std::size_t j, double guesses, bool bruteForce, bool joins) {
        if (j - i + 1 < n && !joins)
            guesses = std::max(guesses, j == i ? kLog10LeastOneByte : kLog10LeastLonger);
        if (i == 0) return update(j, 1, guesses, bruteForce);
        // best[i - 1] stays as it is: update writes at j, past it.
        for (const Best& b : best[i - 1])
            if (!(bruteForce && b.bruteForce))  // two brute-force parts in a row are one
                update(j, b.parts + (joins ? 0 : 1), b.log10Product + guesses, bruteForce);
    };
    std::size_t next = 0;
    for (std::size_t k = 0; k < n; ++k) {
        for (; next < matches.size() && matches[next].j == k; ++next)
            extend(matches[next].i, k, matches[next].log10Guesses, false, matches[next].joins);
        // Brute force from each i to k, priced by the characters it draws from.
        unsigned stretchKinds = 0;
        for (std::size_t i = k + 1; i-- > 0;) {
            stretchKinds |= KindBit(static_cast<unsigned char>(password[i]));
            extend(i, k, double(k - i + 1) * Log10Cardinality(stretchKinds), true, false);
        }
    }
    double least = ceiling;
    for (const Best& b : best[n - 1]) least = std::min(least, b.log10Total);
    return least;
}

}  // namespace zanfo::strength
