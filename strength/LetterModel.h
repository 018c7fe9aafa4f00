#pragma once
// The letter models the estimate is compiled with, made by tools/make_word_table.py.
#include <cstddef>

namespace zanfo::strength {

// Letters as the models see them: 0 the edge of a word, 1 to 26 a to z
// (folded: lower case, accents off), 27 any other letter.
inline constexpr int kLetterSymbols = 28;
inline constexpr int kLetterContext = 3;
inline constexpr std::size_t kLetterRows = kLetterSymbols * kLetterSymbols * kLetterSymbols;
inline constexpr double kCostQuantum = 8;  // costs are in eighths of a bit
inline constexpr int kRankSteps = 4;       // rank table entries per power of ten of cost
inline constexpr int kRankCount = 241;

// One language's model: how unlikely each letter is after the three before it
// (the row of those three, edges counted as symbol 0), and how many strings an
// attacker enumerating the model in order of chance tries before reaching one
// of a given chance.
struct LetterModel {
    const char* language;
    // [row * kLetterSymbols + letter]: -log2 of its chance, in eighths of a bit.
    unsigned char costs[kLetterRows * kLetterSymbols + 1];
    // [c * kRankSteps]: log10 of the rank of a string of cost 10^c, less c.
    float rankLessCost[kRankCount];
};

extern const LetterModel kLetterModels[3];

}  // namespace zanfo::strength
