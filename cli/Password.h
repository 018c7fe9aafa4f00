#pragma once
#include "crypto/Secret.h"

namespace zanfo::cli {

// Why a password could not be had.
enum class PasswordError { None, NoTerminal, Interrupted, Mismatch, Empty, NotWindows1252, TooLong };

// Asks on the terminal without echo; with `confirm`, asks twice and compares.
// Fills `password` with its Windows-1252 bytes; false and `error` otherwise.
bool AskOnTerminal(bool confirm, PasswordBytes& password, PasswordError& error);

// The first line of standard input, without its line ending. Reads no further
// than a password can reach: a longer line is refused, not read to its end.
bool ReadFromStdin(PasswordBytes& password, PasswordError& error);

// A one-line text for the error.
const char* Describe(PasswordError error);

}  // namespace zanfo::cli
