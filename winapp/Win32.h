#pragma once
// What the Win32 window's parts share: UTF-8 and UTF-16, sizes at the
// window's pixel density, and the words the system's own dialogs would say.
#include <windows.h>

#include <string>

#include "files/windows/WinFiles.h"
#include "lang/LanguageTable.h"

namespace zanfo::win {

using files::Narrow;
using files::Wide;

// A length in pixels at 96 dots per inch, at `dpi`.
inline int Scale(int pixels, UINT dpi) { return MulDiv(pixels, int(dpi), 96); }

// The window's text of a control, in UTF-8.
std::string TextOf(HWND control);
void SetText(HWND control, const std::string& utf8);

// The words a toolkit would bring in each language (the Qt window has Qt's
// translations for them).
struct ToolkitWords {
    const char* information;  // the caption of the information box
    const char* ok;
    const char* cancel;
};
const ToolkitWords& WordsOf(Language language);

// The language in force (set when one is applied).
extern Language currentLanguage;

}  // namespace zanfo::win
