/*
 * Holds the language in force, reads and writes control text in UTF-8, and keeps the toolkit's
 * words for each language.
 */
#include "Win32.h"

namespace zanfo::win {

Language currentLanguage = Language::English;

std::string TextOf(HWND control)
{
    const int n = ::GetWindowTextLengthW(control);
    // The extra character holds the zero that GetWindowTextW writes; "Hi" needs a buffer of 3,
    // then is cut back to 2.
    std::wstring text(std::size_t(n) + 1, L'\0');
    ::GetWindowTextW(control, text.data(), n + 1);
    text.resize(std::size_t(n));
    return Narrow(text);
}

void SetText(HWND control, const std::string& utf8) { ::SetWindowTextW(control, Wide(utf8).c_str()); }

const ToolkitWords& WordsOf(Language language)
{
    static const ToolkitWords words[] = {
        {"Information", "OK", "Cancel"},
        {"Información", "Aceptar", "Cancelar"},
        {"Informação", "OK", "Cancelar"},
    };
    // Rows follow the enumerators' values starting at 1, so the row order must match the
    // enumeration.
    return words[static_cast<int>(language) - 1];
}

}  // namespace zanfo::win
