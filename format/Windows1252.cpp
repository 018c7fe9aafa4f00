/*
 * Converts between UTF-8 and single-byte code pages, Windows-1252 above all for passwords. Convert
 * checks each UTF-8 character's form, encodes it through the page, and hands the byte to a put
 * callback that appends to a string or pushes into wiping password storage; any failure ends the
 * conversion. Going back decodes byte by byte through the page's table.
 */
#include "Windows1252.h"

#include <vector>

#include "CodePage.h"

namespace zanfo {

namespace {

const std::vector<CodePage>& Pages()
{
    // Built once on first use; Find returns pointers into it, which stay valid as the vector is
    // const.
    static const std::vector<CodePage> pages(kCodePages, kCodePages + kCodePageCount);
    return pages;
}

// Decodes UTF-8 into the bytes of `page` through `put`, which takes one byte
// and says whether there was room for it.
template <typename Put>
bool Convert(std::string_view utf8, const CodePage& page, Put put)
{
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra;
        char32_t c;
        if (lead < 0x80) {
            extra = 0, c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // 0xC0 and 0xC1 are left out as leads: they can only begin overlong two-byte forms.
            extra = 1, c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so it must be before the end: a lone 0xC3
        // as the final byte fails here.
        if (i + extra >= utf8.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8.
        if ((extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        const auto byte = page.Encode(c);
        // A character the page lacks, or a put with no room, fails the whole text.
        if (!byte || !put(static_cast<char>(*byte))) return false;
        i += 1 + extra;
    }
    return true;
}

}  // namespace

const CodePage* CodePage::Find(int number)
{
    for (const CodePage& page : Pages())
        if (page.Number() == number) return &page;
    return nullptr;
}

// Dereferences Find's result with no check, so the table must hold page 1252.
const CodePage& CodePage::Windows1252() { return *Find(1252); }

std::optional<unsigned char> CodePage::Encode(char32_t c) const
{
    if (c < 0x80) return static_cast<unsigned char>(c);
    // Zero entries mark unused bytes and are skipped; a match at index i gives byte 0x80 + i.
    for (int i = 0; i < 128; ++i)
        if (table_->upper[i] != 0 && table_->upper[i] == c) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

char32_t CodePage::Decode(unsigned char byte) const
{
    if (byte < 0x80) return byte;
    const char32_t c = table_->upper[byte - 0x80];
    return c ? c : 0xFFFD;
}

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, const CodePage& page)
{
    std::string out;
    out.reserve(utf8.size());
    if (!Convert(utf8, page, [&](char byte) { return out.push_back(byte), true; })) return std::nullopt;
    return out;
}

bool Utf8ToPassword(std::string_view utf8, const CodePage& page, PasswordBytes& password)
{
    password.Clear();
    if (Convert(utf8, page, [&](char byte) { return password.Push(byte); })) return true;
    // Cleared on failure too, so a half-converted password is not left behind.
    password.Clear();
    return false;
}

std::optional<unsigned char> ToWindows1252(char32_t c) { return CodePage::Windows1252().Encode(c); }

char32_t FromWindows1252(unsigned char byte) { return CodePage::Windows1252().Decode(byte); }

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8)
{
    return Utf8ToCodePage(utf8, CodePage::Windows1252());
}

bool Utf8ToWindows1252(std::string_view utf8, PasswordBytes& password)
{
    return Utf8ToPassword(utf8, CodePage::Windows1252(), password);
}

void Windows1252ToUtf8(const PasswordBytes& password, Secret<MaxPasswordLength * 3>& utf8)
{
    utf8.Clear();
    for (const char byte : password.View()) {
        const char32_t c = FromWindows1252(static_cast<unsigned char>(byte));  // below U+10000
        if (c < 0x80) {
            utf8.Push(char(c));
        } else if (c < 0x800) {
            // Two bytes for U+0080..U+07FF, e.g. U+00E9 gives 0xC3 0xA9.
            utf8.Push(char(0xC0 | (c >> 6)));
            utf8.Push(char(0x80 | (c & 0x3F)));
        } else {
            utf8.Push(char(0xE0 | (c >> 12)));
            utf8.Push(char(0x80 | ((c >> 6) & 0x3F)));
            utf8.Push(char(0x80 | (c & 0x3F)));
        }
    }
}

}  // namespace zanfo
