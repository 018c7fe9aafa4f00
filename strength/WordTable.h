#pragma once
// The data the estimate is compiled with, made by tools/make_word_table.py.
#include <cstddef>
#include <cstdint>

namespace zanfo::strength {

// A keyboard layout: for each key, a line of the key and then, for each of
// its `slots` neighbours, two bytes (the neighbour and its shifted form, or
// spaces where there is none).
struct Keyboard {
    const char* name;
    int slots;
    const char* layout;
};

// The words of the ranked lists, folded (see kFold), in byte order, each ended
// by a zero byte; and the rank of each (1 for the most common).
extern const std::size_t kWordCount;
extern const char kWords[];
extern const std::uint32_t kRanks[];

// Each Windows-1252 byte as a word is matched: lower case, accents off.
extern const unsigned char kFold[256];
// The kind of each byte: u/l an ASCII upper or lower case letter, U/L
// another; d a digit; s an ASCII sign or space, S another; '-' no character.
extern const char kKind[];

extern const Keyboard kKeyboards[6];

}  // namespace zanfo::strength
