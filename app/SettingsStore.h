#pragma once
#include "lang/LanguageChoice.h"

namespace zanfo {

// The window's settings on Linux: an INI file, <config folder>/Tarvi/Zanfo.ini,
// where the config folder is $XDG_CONFIG_HOME (default ~/.config), looked up on
// every access. The key path's first two levels name the file, the rest the group.
class SettingsStore final : public LanguageStore {
public:
    void Write(const std::string& keyPath, const std::string& name, const std::string& value) override;
    std::string Read(const std::string& keyPath, const std::string& name) override;
};

}  // namespace zanfo
