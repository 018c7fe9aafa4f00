#pragma once
#include <string_view>

namespace zanfo {

// How strong a password is, from very weak to very strong.
enum class StrengthLevel { VeryWeak, Weak, Fair, Strong, VeryStrong };

struct Strength {
    StrengthLevel level;
    double guesses;          // how many guesses zxcvbn expects an attacker to need
    double secondsToGuess;   // at GuessesPerSecond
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

// A time to guess, rounded to the unit a person would say it in.
struct GuessTime {
    enum Unit { Instant, Seconds, Minutes, Hours, Days, Years, Centuries } unit;
    long long count;  // of the unit; 0 for Instant and Centuries
};
GuessTime RoundedTime(double seconds);

// The strength of a password (UTF-8 text), as zxcvbn estimates it. The five
// levels are zxcvbn's own scores: fewer than 10^3, 10^6, 10^8, 10^10 guesses,
// and more.
Strength EstimateStrength(std::string_view password);

}  // namespace zanfo
