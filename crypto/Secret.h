#pragma once
#include <cstddef>
#include <string_view>

#include "SecretBytes.h"
#include "Wipe.h"

namespace zanfo {

// Secret text (a password, a line that holds one) in secret storage of a
// fixed size: it never grows, so no reallocation leaves a copy behind, and it
// cannot be copied.
template <std::size_t Capacity>
class Secret {
public:
    Secret() : bytes_(Capacity) {}
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() = default;  // the storage wipes itself

    // Appends one byte; false when the storage is full.
    bool Push(char byte)
    {
        if (size_ == Capacity) return false;
        bytes_[size_++] = std::uint8_t(byte);
        return true;
    }
    // Drops the last byte.
    void Pop()
    {
        if (size_) bytes_[--size_] = 0;
    }
    void Clear()
    {
        SecureZero(bytes_.data(), bytes_.size());
        size_ = 0;
    }
    std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), size_}; }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    char Back() const { return char(bytes_[size_ - 1]); }

private:
    SecretBytes bytes_;
    std::size_t size_ = 0;
};

// Appends the character `c` as UTF-8; false when the storage is full.
template <std::size_t N>
bool PushUtf8(Secret<N>& text, char32_t c)
{
    if (c < 0x80) return text.Push(char(c));
    if (c < 0x800) return text.Push(char(0xC0 | c >> 6)) && text.Push(char(0x80 | (c & 0x3F)));
    if (c < 0x10000)
        return text.Push(char(0xE0 | c >> 12)) && text.Push(char(0x80 | (c >> 6 & 0x3F))) &&
               text.Push(char(0x80 | (c & 0x3F)));
    return text.Push(char(0xF0 | c >> 18)) && text.Push(char(0x80 | (c >> 12 & 0x3F))) &&
           text.Push(char(0x80 | (c >> 6 & 0x3F))) && text.Push(char(0x80 | (c & 0x3F)));
}

// The longest password, in characters, that the password box takes: every file
// opens in both front ends.
inline constexpr std::size_t MaxPasswordLength = 255;
// A password as Windows-1252 bytes, one byte per character.
using PasswordBytes = Secret<MaxPasswordLength>;
// A password as typed, in UTF-8 (the modern format's): up to four bytes a character.
using PasswordText = Secret<4 * MaxPasswordLength>;

}  // namespace zanfo
