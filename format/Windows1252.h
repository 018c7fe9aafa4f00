#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "crypto/Secret.h"

namespace zanfo {

// The Windows-1252 byte of a Unicode character, or nothing when it has none.
std::optional<unsigned char> ToWindows1252(char32_t c);

// The Unicode character of a Windows-1252 byte (U+FFFD for the five unused ones).
char32_t FromWindows1252(unsigned char byte);

// UTF-8 text as Windows-1252 bytes; nothing when the text is not valid UTF-8 or
// holds a character that Windows-1252 cannot carry.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// The same for a password, into storage that wipes itself; false also when it
// is longer than MaxPasswordLength characters.
bool Utf8ToWindows1252(std::string_view utf8, PasswordBytes& password);

// A password's Windows-1252 bytes back as UTF-8 text, into storage that wipes
// itself (three bytes a character at most).
void Windows1252ToUtf8(const PasswordBytes& password, Secret<MaxPasswordLength * 3>& utf8);

}  // namespace zanfo
