/*
 * Saves and restores the language choice through a LanguageStore, by the row's code "1", "2" or
 * "3".
 */
#include "LanguageChoice.h"

#include <exception>

namespace zanfo {

void SelectLanguage(Language language, LanguageStore& store, LanguageTarget& target)
{
    // The write comes first, so if Write throws, the window keeps its language.
    store.Write(LanguageKeyPath, LanguageValueName, TextsOf(language).code);
    ApplyLanguage(language, target);
}

void RestoreLanguage(LanguageStore& store, LanguageTarget& target)
{
    const std::string stored = store.Read(LanguageKeyPath, LanguageValueName);
    // An exception from Read leaves this function. A stored value that is empty or has no row,
    // such as "4", changes nothing.
    for (const Language language : {Language::English, Language::Spanish, Language::Portuguese}) {
        if (stored == TextsOf(language).code) {
            ApplyLanguage(language, target);
            return;
        }
    }
}

void RestoreLanguageOr(LanguageStore& store, LanguageTarget& target, Language otherwise)
{
    std::string stored;
    try {
        stored = store.Read(LanguageKeyPath, LanguageValueName);
    } catch (const std::exception&) {  // unreadable: as good as none
    }
    for (const Language language : {Language::English, Language::Spanish, Language::Portuguese})
        if (stored == TextsOf(language).code) return ApplyLanguage(language, target);
    // Reached when nothing usable is stored, including when the read failed.
    ApplyLanguage(otherwise, target);
}

}  // namespace zanfo
