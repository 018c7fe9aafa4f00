#include "LanguageChoice.h"

namespace zanfo {

void SelectLanguage(Language language, LanguageStore& store, LanguageTarget& target)
{
    store.Write(LanguageKeyPath, LanguageValueName, TextsOf(language).code);
    ApplyLanguage(language, target);
}

void RestoreLanguage(LanguageStore& store, LanguageTarget& target)
{
    const std::string stored = store.Read(LanguageKeyPath, LanguageValueName);
    for (const Language language : {Language::English, Language::Spanish, Language::Portuguese}) {
        if (stored == TextsOf(language).code) {
            ApplyLanguage(language, target);
            return;
        }
    }
}

}  // namespace zanfo
