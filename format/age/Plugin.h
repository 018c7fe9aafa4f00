#pragma once
// Keys another program holds: age's plugins, a hardware key's say, named in a
// public key "age1NAME1..." or a secret one "AGE-PLUGIN-NAME-1...". Running
// the program is plugin/'s; here are the names, and what the format asks of
// such a program: seal a file key for its public keys, find one in a header.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Age.h"
#include "Header.h"
#include "crypto/SecretBytes.h"

namespace zanfo::age {

// The plugin a key names (its name in lower case), or nothing with why in
// English: no key of a plugin's (the X25519 keys are age's own), or a name a
// plugin's may not have. The name may hold letters, digits and "-_.+" only:
// never a path.
std::optional<std::string> PluginOfRecipient(std::string_view text, std::string& why);
std::optional<std::string> PluginOfIdentity(std::string_view text, std::string& why);

// The program a plugin's name stands for.
inline std::string PluginProgram(const std::string& name) { return "age-plugin-" + name; }

// A plugin that failed: its program, why in English (one of a few fixed
// texts, which the user is told in their language), and the program's own
// words (its errors, or what it wrote to standard error) where it said any.
struct PluginFailure : std::runtime_error {
    PluginFailure(std::string program, const char* why, std::string said = {})
        : std::runtime_error(why), program(std::move(program)), said(std::move(said))
    {
    }
    std::string program, said;
};

// The keys of one plugin, as the format uses them.
class KeyProgram {
public:
    virtual ~KeyProgram() = default;
    // The stanzas that seal `fileKey` (16 bytes) for the plugin's public
    // keys; raises PluginFailure.
    virtual std::vector<Stanza> Wrap(const SecretBytes& fileKey) = 0;
    // The file key in `header`'s stanzas when the plugin's keys open one of
    // them (None), or NoMatch; raises PluginFailure.
    virtual Failure Unwrap(const Header& header, SecretBytes& fileKey) = 0;
};

}  // namespace zanfo::age
