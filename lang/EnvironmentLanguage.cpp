/*
 * Chooses the interface language from the locale variables. On Windows, when none of them is set,
 * it uses the user's desktop language instead.
 */
#include "EnvironmentLanguage.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zanfo {
namespace {

bool Begins(const char* value, const char* prefix)
{
    // The first two letters must match, followed by the end or one of _ . @ -. So "pt_BR.UTF-8"
    // matches, but "pth" does not. A short value such as "p" fails at its terminator before any
    // further read.
    return value[0] == prefix[0] && value[1] == prefix[1] && (value[2] == '\0' || value[2] == '_' ||
                                                              value[2] == '.' || value[2] == '@' || value[2] == '-');
}

}  // namespace

Language LanguageOf(const char* lcAll, const char* lcMessages, const char* lang)
{
    for (const char* value : {lcAll, lcMessages, lang}) {
        // A null or empty variable passes the choice to the next one.
        if (!value || !*value) continue;
        if (Begins(value, "es")) return Language::Spanish;
        if (Begins(value, "pt")) return Language::Portuguese;
        // The first set variable decides alone: LC_ALL="C" with LANG="pt_BR" gives English.
        return Language::English;
    }
    return Language::English;
}

Language EnvironmentLanguage()
{
    const char* lcAll = std::getenv("LC_ALL");
    const char* lcMessages = std::getenv("LC_MESSAGES");
    const char* lang = std::getenv("LANG");
#ifdef _WIN32
    // Only when all three are null or empty.
    if ((!lcAll || !*lcAll) && (!lcMessages || !*lcMessages) && (!lang || !*lang)) {
        switch (PRIMARYLANGID(::GetUserDefaultUILanguage())) {
        case LANG_SPANISH: return Language::Spanish;
        case LANG_PORTUGUESE: return Language::Portuguese;
        default: return Language::English;
        }
    }
#endif
    return LanguageOf(lcAll, lcMessages, lang);
}

}  // namespace zanfo
