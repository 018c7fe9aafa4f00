#include "Quote.h"

#include <cstdint>

namespace zanfo {
namespace {

// The length of the UTF-8 character that starts `text`, or 0 when none does
// (a stray byte, an overlong form, a surrogate, beyond U+10FFFF); `code` gets it.
std::size_t CharacterAt(std::string_view text, char32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    char32_t least;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Characters that act on the terminal or on how the text around them reads.
bool Speaks(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) ||  // C0, DEL, C1
           c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool Plain(std::string_view name)
{
    for (std::size_t at = 0; at < name.size();) {
        char32_t c;
        const std::size_t n = CharacterAt(name.substr(at), c);
        if (n == 0 || Speaks(c)) return false;
        at += n;
    }
    return true;
}

}  // namespace

std::string QuotedName(std::string_view name)
{
    if (Plain(name)) return std::string(name);
    // Runs of plain characters go inside '...', runs of the others inside
    // $'...' as octal escapes; a quote stands alone as \'.
    std::string out;
    enum { None, Quoted, Escaped } open = None;
    const auto enter = [&](decltype(open) want) {
        if (open == want) return;
        if (open != None) out += '\'';
        if (want == Quoted) out += '\'';
        if (want == Escaped) out += "$'";
        open = want;
    };
    for (std::size_t at = 0; at < name.size();) {
        char32_t c;
        std::size_t n = CharacterAt(name.substr(at), c);
        if (n != 0 && !Speaks(c)) {
            if (c == '\'') {
                if (open != None) out += '\'';
                open = None;
                out += "\\'";
            } else {
                enter(Quoted);
                out.append(name.substr(at, n));
            }
        } else {
            enter(Escaped);
            for (std::size_t i = 0; i < (n ? n : 1); ++i) {
                const auto b = static_cast<unsigned char>(name[at + i]);
                out += '\\';
                out += char('0' + (b >> 6));
                out += char('0' + ((b >> 3) & 7));
                out += char('0' + (b & 7));
            }
            if (!n) n = 1;
        }
        at += n;
    }
    if (open != None) out += '\'';
    return out;
}

}  // namespace zanfo
