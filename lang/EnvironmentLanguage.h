#pragma once
// The language the environment asks for, for what a program says before (or
// without) its stored choice: zanfo-cli always, the window's --help.
#include "LanguageTable.h"

namespace zanfo {

// The language of the environment's LC_ALL, LC_MESSAGES and LANG, the first
// of them set and not empty, as POSIX orders them: es... Spanish, pt...
// Portuguese, anything else English. (Each may be null.)
Language LanguageOf(const char* lcAll, const char* lcMessages, const char* lang);
// This process's: on Windows, where those are seldom set, the user's
// language for the desktop when none of them is.
Language EnvironmentLanguage();

}  // namespace zanfo
