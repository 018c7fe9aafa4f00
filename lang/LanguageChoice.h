#pragma once
#include <string>

#include "ApplyLanguage.h"

namespace zanfo {

// Where the stored choice lives: the key path and value name it is kept under.
inline const std::string LanguageKeyPath = "Tarvi\\Zanfo\\Languages";
inline const std::string LanguageValueName = "Languages";

// One string value per key path of the current user: on Linux the window's
// settings file, on Windows the registry of the current user.
class LanguageStore {
public:
    virtual ~LanguageStore() = default;
    // Writes value under keyPath, creating it. Raises Error ("Failed to create key %s",
    // "Failed to set data for '%s'").
    virtual void Write(const std::string& keyPath, const std::string& name, const std::string& value) = 0;
    // Reads it back; empty when missing, cut at its first zero character.
    // Raises Error ("Invalid data type for '%s'") for a value that is not a plain string.
    virtual std::string Read(const std::string& keyPath, const std::string& name) = 0;
};

// A language button: store the code first, then apply. A failed store raises
// and leaves the language as it was.
void SelectLanguage(Language language, LanguageStore& store, LanguageTarget& target);

// At start: apply the stored language when it is exactly "1", "2" or "3"; otherwise
// nothing. Never writes.
void RestoreLanguage(LanguageStore& store, LanguageTarget& target);

// The same, but where no language is stored (or the store cannot be read)
// `otherwise`: what a file manager's run speaks before the user chose one in
// the window (the desktop's language, as the file manager's own menu entries).
void RestoreLanguageOr(LanguageStore& store, LanguageTarget& target, Language otherwise);

}  // namespace zanfo
