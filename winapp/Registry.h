#pragma once
#include "lang/LanguageChoice.h"

namespace zanfo::win {

// The language choice where the Windows builds have always kept it: a string
// value under a key of HKEY_CURRENT_USER ("Tarvi\Zanfo\Languages", value
// "Languages"), so a choice made with an earlier build carries over.
class RegistryStore final : public LanguageStore {
public:
    void Write(const std::string& keyPath, const std::string& name, const std::string& value) override;
    std::string Read(const std::string& keyPath, const std::string& name) override;
};

}  // namespace zanfo::win
