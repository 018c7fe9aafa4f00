#pragma once
#include <string_view>

namespace zanfo {

// How strong a password is, from very weak to very strong, by the time one
// graphics card would take to guess it: under a day, a year, a century,
// 100,000 years, and beyond.
enum class StrengthLevel { VeryWeak, Weak, Fair, Strong, VeryStrong };

struct Strength {
    StrengthLevel level;
    double guesses;          // how many guesses an attacker is expected to need, up to 10^50
    double secondsToGuess;   // at the format's rate
};

// An offline guess against a protected file costs one SHA-1 of the password and
// one Blowfish key setup (the key check's four blocks and the IV are nothing
// beside the key setup's 521 block encryptions). There is no salt and no work
// factor, so a guess costs what one key setup costs.
//
// The published figure nearest to that work is hashcat's bcrypt benchmark: an
// NVIDIA RTX 4090 computes 184,000 bcrypt hashes a second at cost 5 (hashcat
// 6.2.6, mode 3200 "bcrypt $2*$, Blowfish (Unix)", Iterations: 32). A bcrypt
// hash at cost 5 expands the Blowfish key 1 + 2 * 2^5 = 65 times, each
// expansion the same 521 encryptions as a key setup. So one such card tries
// about 184,000 * 65 = 11.96 million Zanfo passwords a second.
inline constexpr double GuessesPerSecond = 184'000.0 * 65;

// A guess against a file in the modern format (age with a passphrase) is one
// scrypt at N = 2^18, r = 8, p = 1: 128 * r * N = 256 MiB written and then
// read back in an order the data decides, and no way to do it in less memory
// traffic without paying for it in more scrypt work. So a card tries at most
// its memory bandwidth over 2 * 256 MiB a second: the RTX 4090's published
// 1,008 GB/s (and its 24 GB hold 96 such buffers at once, enough to keep that
// bandwidth busy) gives 1.008e12 / 536,870,912 = 1,878 guesses a second. Real
// crackers stay under that bound (hashcat's published scrypt rates at N = 2^14
// scale to a few hundred a second at 2^18), so the figure errs toward the
// attacker. Being memory-bound, it does not change with the passphrase.
inline constexpr double ModernGuessesPerSecond = 1.008e12 / (2.0 * 128 * 8 * (1 << 18));

// What one guess costs, by the format of the file the password protects.
enum class GuessCost { Classic, Modern };

// A time to guess, rounded to the unit a person would say it in.
struct GuessTime {
    enum Unit { Instant, Seconds, Minutes, Hours, Days, Years, Centuries } unit;
    long long count;  // of the unit; 0 for Instant and Centuries
};
GuessTime RoundedTime(double seconds);

// The level of a time to guess.
StrengthLevel LevelOf(double secondsToGuess);

// The strength of a password, given as the Windows-1252 bytes it is hashed as
// (the password an attacker tries), by the method of zxcvbn (Wheeler,
// "zxcvbn: Low-Budget Password Strength Estimation", USENIX Security 2016):
// the least likely way to guess it among words of ranked lists in English,
// Spanish and Portuguese (with capitals, l33t and reversal), keyboard walks,
// repeats, sequences, years and dates, and stretches of brute force priced by
// the characters they draw from; and never more than a brute-force search over
// the password's own length and characters.
// `cost` names the format: the same password takes far longer to guess in the
// modern one.
Strength EstimateStrength(std::string_view password, GuessCost cost = GuessCost::Classic);

}  // namespace zanfo
