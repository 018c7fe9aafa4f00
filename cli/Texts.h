#pragma once
// zanfo-cli's words in English, Spanish and Portuguese.
#include <initializer_list>
#include <string>
#include <string_view>

#include "lang/LanguageTable.h"

namespace zanfo::cli {

// The language of the environment's LC_ALL, LC_MESSAGES and LANG, the first
// of them set and not empty, as POSIX orders them: es... Spanish, pt...
// Portuguese, anything else English. (Each may be null.)
Language LanguageOf(const char* lcAll, const char* lcMessages, const char* lang);
// This process's: on Windows, where those are seldom set, the user's
// language for the desktop when none of them is.
Language EnvironmentLanguage();

// The language zanfo-cli speaks from now on (English at start).
void UseLanguage(Language language);
Language CurrentLanguage();

// A text in the language in use. `english` is both its key and its English
// words; "%1", "%2", ... take the arguments in turn.
// The help.
extern const char UsageText[];

std::string T(std::string_view english, std::initializer_list<std::string_view> args = {});

// Every text zanfo-cli has, in its three languages, for the tests.
struct Words {
    const char* english;
    const char* spanish;
    const char* portuguese;
};
const Words* AllWords(std::size_t& count);

}  // namespace zanfo::cli
