#pragma once
// zanfo-cli's words in English, Spanish and Portuguese.
#include <initializer_list>
#include <string>
#include <string_view>

#include "lang/EnvironmentLanguage.h"
#include "lang/LanguageTable.h"

namespace zanfo::cli {

using zanfo::EnvironmentLanguage;
using zanfo::LanguageOf;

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
