// Explorer's entries are named by the installer as "@zanfo.exe,-201": the
// string table of the program as built holds each name in each language.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "winapp/Resources.h"

namespace {

// String `id` of the table in `language`, read from the block itself (as
// Explorer's loader finds it for a user of that language), or "" when none.
std::wstring TableString(HMODULE module, UINT id, LANGID language)
{
    const HRSRC found = ::FindResourceExW(module, MAKEINTRESOURCEW(6) /* RT_STRING */, MAKEINTRESOURCEW(id / 16 + 1), language);
    if (!found) return {};
    const auto* at = static_cast<const WCHAR*>(::LockResource(::LoadResource(module, found)));
    for (UINT i = 0; i < id % 16; ++i) at += 1 + *at;  // each string: its length, then its characters
    return std::wstring(at + 1, *at);
}

std::wstring Wide(const char* utf8)
{
    std::wstring wide(std::strlen(utf8), L'\0');
    wide.resize(::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), int(wide.size()) + 1) - 1);
    return wide;
}

}  // namespace

TEST(ShellVerbs, NamedInEachLanguage)
{
    const HMODULE exe = ::LoadLibraryExW(Wide(ZANFO_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr) << ZANFO_EXE;
    struct Case {
        LANGID language;
        const char *protect, *open;
    } cases[] = {
        {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), "Protect with Zanfo…", "Open with Zanfo…"},
        {MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN), "Proteger con Zanfo…", "Abrir con Zanfo…"},
        {MAKELANGID(LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN), "Proteger com o Zanfo…", "Abrir com o Zanfo…"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TableString(exe, IDS_PROTECT_VERB, c.language), Wide(c.protect)) << c.language;
        EXPECT_EQ(TableString(exe, IDS_OPEN_VERB, c.language), Wide(c.open)) << c.language;
    }
    ::FreeLibrary(exe);
}
