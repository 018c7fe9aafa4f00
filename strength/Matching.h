#pragma once
// The parts of the estimate: the ways a stretch of a password may be guessed,
// and the search for the most likely way to guess all of it.
#include <cstddef>
#include <string_view>
#include <vector>

namespace zanfo::strength {

// One way to guess bytes i to j (inclusive) of a password, and the guesses it
// takes, as a base-10 logarithm (a password of 255 bytes runs to 10^500).
struct Match {
    std::size_t i, j;
    double log10Guesses;
    // A separator between two parts (the spaces of "te quiero mucho"): it
    // joins them rather than being a part of its own.
    bool joins = false;
};

// The steps each part of the estimate took on one password: every loop of a
// matcher counts here, so that a test can hold each to its bound whatever the
// line (a password of 255 bytes is rated at every keystroke).
struct Work {
    std::size_t words = 0;    // steps down the word tables
    std::size_t walks = 0;    // keys followed, over all keyboards
    std::size_t repeats = 0;  // bytes compared looking for a repeat
    std::size_t letters = 0;  // letters read through the letter models, l33t priced
    std::size_t others = 0;   // sequences, years, dates, separators
    std::size_t search = 0;   // guesses put together by the search
};

// Every way the estimate knows to guess a stretch of `password` (Windows-1252
// bytes) other than brute force: ranked words (folded, reversed, in l33t, with
// capitals), stretches of letters that read as a word of no list, keyboard
// walks, repeats, sequences, years, dates and separators.
std::vector<Match> Matches(std::string_view password, Work& work);

// Brute force over `text`: how many characters each of its bytes may be, from
// the kinds it holds (ASCII lower case, upper case, digits and signs; other
// letters; other signs).
double Cardinality(std::string_view text);
// The same kept as it grows: the kind of one byte as a bit, and the log10 of
// the cardinality of the kinds in a mask of such bits.
unsigned KindBit(unsigned char byte);
double Log10Cardinality(unsigned kinds);

// The guesses (log10) of the most likely way to guess all of `password`, as
// the paper's search finds it: the sequence of matches and brute-force
// stretches covering it with the fewest guesses, counting l! orderings of l
// parts and 10^4 guesses more for each part past the first; at most 10^50.
double MostLikelyLog10(std::string_view password, Work& work);

// log10(10^a + 10^b), without leaving the logarithms.
double LogAdd(double a, double b);

}  // namespace zanfo::strength
