#pragma once
// A passphrase the password box suggests: words of the built-in lists drawn
// at random, as in Diceware, as many as make it strong at the chosen format's
// price of a guess. Shown in the line, for the user to write down.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "crypto/Secret.h"
#include "strength/Strength.h"

namespace zanfo::form {

// `random` fills bytes with randomness (the system's by default). The words
// go into `phrase` (storage that wipes itself: they are a password).
using RandomSource = std::function<void(std::uint8_t* into, std::size_t count)>;
void SuggestPassphrase(GuessCost cost, PasswordText& phrase, const RandomSource& random = {});

// How many words a suggestion draws each of its words from.
std::size_t PassphraseWords();

}  // namespace zanfo::form
