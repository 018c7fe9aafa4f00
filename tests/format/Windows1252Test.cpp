#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif
#include <cstring>
#include <optional>
#include "format/Windows1252.h"

#include "crypto/Blowfish.h"
#include "format/CodePage.h"
#include "format/ProtectedFile.h"

#include <gtest/gtest.h>

#include "support/Hex.h"

using zanfo::Utf8ToWindows1252;

TEST(Windows1252, MapsEveryCarriedCharacterAndRefusesTheRest)
{
    const std::pair<const char*, const char*> carried[] = {
        {"abc", "616263"},
        {"Seña", "5365f161"},
        {"são Saída", "73e36f205361ed6461"},
        {"€‚ƒ„…†‡ˆ‰Š‹ŒŽ", "808283848586878889 8a8b8c8e"},
        {"‘’“”•–—˜™š›œžŸ", "9192939495969798999a9b9c9e9f"},
        {"\u00a0ÿ", "a0ff"},
        {"", ""},
    };
    for (const auto& [text, hex] : carried) {
        std::string expected = hex;
        std::erase(expected, ' ');
        const auto bytes = Utf8ToWindows1252(text);
        ASSERT_TRUE(bytes) << text;
        EXPECT_EQ(ToHex(*bytes), expected) << text;
    }

    const char* refused[] = {
        "\u0100",        // Ā: not in the code page
        "\u0081",        // a byte the code page leaves unused
        "日本",          // far outside
        "😀",            // beyond the basic plane
        "\xC3",          // cut short
        "\xC0\xAF",      // overlong
        "\xED\xA0\x80",  // a surrogate
        "\xFF",          // never UTF-8
    };
    for (const char* text : refused) EXPECT_FALSE(Utf8ToWindows1252(text)) << ToHex(text);
}

TEST(Windows1252, TheTableRoundTrips)
{
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t c = zanfo::FromWindows1252(static_cast<unsigned char>(byte));
        if (c == 0xFFFD) continue;
        const auto back = zanfo::ToWindows1252(c);
        ASSERT_TRUE(back) << byte;
        EXPECT_EQ(*back, byte);
    }
    // And a password's bytes back to UTF-8 and in again, one, two and three bytes a character.
    const std::string utf8 = "Se\xC3\xB1" "a \xE2\x82\xAC\xC5\x93 ~";  // "Seña €œ ~"
    zanfo::PasswordBytes password;
    ASSERT_TRUE(zanfo::Utf8ToWindows1252(utf8, password));
    zanfo::Secret<zanfo::MaxPasswordLength * 3> again;
    zanfo::Windows1252ToUtf8(password, again);
    EXPECT_EQ(again.View(), utf8);
}

// A password typed in another single-byte code page is hashed as that page's
// bytes, as a Windows build on such a system did: the files it made open with
// the same page named (--codepage). Vectors from tools/vectors.py.
TEST(CodePage, PasswordsInOtherCodePagesMakeTheFilesTheirSystemsMade)
{
    const struct {
        const char* text;
        int page;
        const char* bytes;
        const char* protectedHi;
    } cases[] = {
        {"Пароль", 1251, "cfe0f0eeebfc", "1be2f959d990d76e0cfec545476a3e096f30eb0164f223a2977096858f894af65b4987"},
        {"Κωδικός", 1253, "caf9e4e9eafcf2", "d4687df2c3b2ea410d3937c3f9e57a6beb67f3db2d4b77d1b6a0a031f085f0e50cb929"},
        {"Şifre", 1254, "de69667265", "4f0b8a966744de695bf7a4306d4cfb65f0020fa6f83519077ddb931e95e10a48312509"},
        {"Hasło", 1250, "486173b36f", "e585217538ac186f5b9cfc450b89469d28d348978251482db82b2e38284a85fb02de66"},
        {"Señal", 1252, "5365f1616c", "4e02dd3c59c34f900b23988a1d7a399e639cffe381e2ed337dad26c40cbfc37d30ecc3"},
    };
    for (const auto& c : cases) {
        const zanfo::CodePage* page = zanfo::CodePage::Find(c.page);
        ASSERT_NE(page, nullptr) << c.page;
        zanfo::PasswordBytes password;
        ASSERT_TRUE(zanfo::Utf8ToPassword(c.text, *page, password)) << c.text;
        EXPECT_EQ(ToHex(password.View()), c.bytes) << c.text;
        zanfo::TDCP_blowfish cipher;
        const std::string plain = "Hi!";
        zanfo::MemorySource source(plain);
        zanfo::MemorySink sink;
        zanfo::EncodeFile(cipher, password.View(), source, sink);
        EXPECT_EQ(ToHex(sink.Bytes()), c.protectedHi) << c.text;
        // In another page the same text is other bytes, or none at all.
        if (c.page != 1252) {
            EXPECT_FALSE(zanfo::Utf8ToWindows1252(c.text)) << c.text << " is no Windows-1252 text";
        }
    }
    EXPECT_EQ(zanfo::CodePage::Find(1252), &zanfo::CodePage::Windows1252());
    EXPECT_EQ(zanfo::CodePage::Find(65001), nullptr) << "UTF-8 is no single-byte page";
    EXPECT_EQ(zanfo::CodePage::Find(932), nullptr) << "nor is Japanese";
}

namespace {

// The character the system's own converter gives byte `b` of code page
// `number` (glibc's iconv; Windows's MultiByteToWideChar), or nothing where it
// gives none (an unused byte: a control character of the C1 range on Windows).
std::optional<char32_t> SystemDecode(int number, unsigned char b)
{
#ifdef _WIN32
    wchar_t wide[2] = {};
    const char byte = char(b);
    if (::MultiByteToWideChar(UINT(number), MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) != 1) return std::nullopt;
    if (wide[0] >= 0x80 && wide[0] <= 0x9F) return std::nullopt;
    return char32_t(wide[0]);
#else
    const iconv_t convert = ::iconv_open("UTF-32LE", ("CP" + std::to_string(number)).c_str());
    if (convert == iconv_t(-1)) return std::nullopt;
    char in[1] = {char(b)};
    char out[16] = {};
    char* from = in;
    char* to = out;
    std::size_t inLeft = 1, outLeft = sizeof out;
    const bool converted = ::iconv(convert, &from, &inLeft, &to, &outLeft) != std::size_t(-1) &&
                           ::iconv(convert, nullptr, nullptr, &to, &outLeft) != std::size_t(-1);  // 1255, 1258 hold a letter back
    ::iconv_close(convert);
    if (!converted || sizeof out - outLeft != 4) return std::nullopt;
    char32_t c;
    std::memcpy(&c, out, 4);
    return c;
#endif
}

}  // namespace

// Every upper byte of every code page a password may be typed in, against
// the system's own converter: a table made apart from ours.
TEST(CodePage, EveryUpperByteIsTheCharacterTheSystemSays)
{
    for (const int number : {874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258}) {
        const zanfo::CodePage* page = zanfo::CodePage::Find(number);
        ASSERT_NE(page, nullptr) << number;
        for (int b = 0x80; b <= 0xFF; ++b) {
            std::optional<char32_t> system = SystemDecode(number, static_cast<unsigned char>(b));
#ifndef _WIN32
            // What Windows's table has beyond glibc's (and Python's).
            if (number == 1255 && b == 0xCA) system = U'\u05BA';
#endif
            EXPECT_EQ(page->Decode(static_cast<unsigned char>(b)), system.value_or(U'\uFFFD'))
                << "code page " << number << ", byte 0x" << std::hex << b;
        }
    }
}
