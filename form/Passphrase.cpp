#include "Passphrase.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "crypto/Wipe.h"
#include "format/age/Primitives.h"
#include "strength/WordTable.h"

namespace zanfo::form {
namespace {

// The words a suggestion draws from: the commoner words of the ranked lists
// (easy to read and to type), of four to eight plain letters, so that any
// keyboard and either format carries them.
const std::vector<std::string_view>& Words()
{
    static const std::vector<std::string_view> words = [] {
        constexpr std::uint32_t kCommonest = 3'000;
        std::vector<std::string_view> found;
        const char* word = strength::kWords;
        for (std::size_t i = 0; i < strength::kWordCount; ++i) {
            const std::size_t length = std::strlen(word);
            bool plain = length >= 4 && length <= 8 && strength::kRanks[i] <= kCommonest;
            for (std::size_t k = 0; plain && k < length; ++k) plain = word[k] >= 'a' && word[k] <= 'z';
            if (plain) found.emplace_back(word, length);
            word += length + 1;
        }
        return found;
    }();
    return words;
}

// A number below `bound`, each as likely (no modulo bias).
std::uint32_t Below(std::uint32_t bound, const RandomSource& random)
{
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % bound;
    for (;;) {
        std::uint8_t bytes[4];
        random(bytes, sizeof bytes);
        const std::uint32_t n = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
                                std::uint32_t(bytes[3]) << 24;
        SecureZero(bytes, sizeof bytes);  // they name a word of the password
        if (n < limit) return n % bound;
    }
}

}  // namespace

std::size_t PassphraseWords() { return Words().size(); }

void SuggestPassphrase(GuessCost cost, PasswordText& phrase, const RandomSource& random)
{
    const RandomSource source = random ? random : RandomSource([](std::uint8_t* into, std::size_t count) {
        age::RandomBytes(into, count);
    });
    const std::vector<std::string_view>& words = Words();
    constexpr int kFewest = 4, kMost = 10;  // ten words of eight letters fit many times over
    phrase.Clear();
    for (int n = 0; n < kMost; ++n) {
        if (n) phrase.Push('-');
        for (const char c : words[Below(std::uint32_t(words.size()), source)]) phrase.Push(c);
        // Judged as an attacker who knows how it was made would not judge it
        // better: the estimate prices each word by its rank.
        if (n + 1 >= kFewest && EstimateStrength(phrase.View(), cost).level >= StrengthLevel::Strong) break;
    }
}

}  // namespace zanfo::form
