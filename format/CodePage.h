#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "crypto/Secret.h"

namespace zanfo {

// The upper half of a single-byte Windows code page (tools/make_code_pages.py).
struct CodePageTable {
    int number;
    char32_t upper[128];  // bytes 0x80 to 0xFF; 0 where the byte is unused
};
extern const CodePageTable kCodePages[];
extern const int kCodePageCount;

// A single-byte Windows code page: the bytes a password is hashed as, where it
// is typed. Windows-1252 on Linux; on Windows the system's ANSI code page when
// it is single-byte, as the earlier Windows builds hashed it.
class CodePage {
public:
    // 874 and 1250 to 1258; nothing for any other number.
    static const CodePage* Find(int number);
    static const CodePage& Windows1252();

    int Number() const { return table_->number; }
    // The byte of a character, or nothing when the code page has none.
    std::optional<unsigned char> Encode(char32_t c) const;
    // The character of a byte (U+FFFD for an unused one).
    char32_t Decode(unsigned char byte) const;

    explicit CodePage(const CodePageTable& table) : table_(&table) {}

private:
    const CodePageTable* table_;
};

// UTF-8 text as bytes of `page`; nothing when the text is not valid UTF-8 or
// holds a character the page cannot carry.
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, const CodePage& page);

// The same for a password, into storage that wipes itself; false also when it
// is longer than MaxPasswordLength characters.
bool Utf8ToPassword(std::string_view utf8, const CodePage& page, PasswordBytes& password);

}  // namespace zanfo
