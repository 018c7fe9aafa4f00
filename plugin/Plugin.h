#pragma once
// age's plugins, run as their protocol has it: "age-plugin-NAME", found by
// its name on the PATH (its folders that are absolute, never the working
// folder, never a path a key names), spoken to in stanzas on its standard
// input and output, one run for each file (recipient-v1 to seal a file key,
// identity-v1 to open one). Its messages and questions (a PIN, a touch) go
// to the user through a PluginUi. A plugin that hangs, dies, floods or
// answers garbage is stopped with a PluginFailure, within a bounded time and
// memory.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/SecretBytes.h"
#include "format/age/Plugin.h"

namespace zanfo::plugin {

// Where a plugin's words reach the user. Each call is made for one plugin
// at a time (a run on several threads takes turns). The texts are the
// plugin's, made printable (no control characters).
class PluginUi {
public:
    virtual ~PluginUi() = default;
    // A message, a request to touch a key say: false where none can be shown.
    virtual bool Message(const std::string& program, const std::string& text) = 0;
    // A yes or no (`no` may be empty: one choice only); nothing where none can be asked.
    virtual std::optional<bool> Confirm(const std::string& program, const std::string& text, const std::string& yes,
                                        const std::string& no) = 0;
    // Something to type, a PIN where `secret`: false where none can be asked.
    virtual bool Request(const std::string& program, const std::string& text, bool secret, SecretBytes& answer) = 0;
};

struct Limits {
    // The longest a plugin may keep silent while the user is not asked anything.
    std::chrono::milliseconds silence{std::chrono::seconds(60)};
    // The most a plugin may write for one file, and keep of its standard error.
    std::size_t mostOutput = 1 << 20;
    std::size_t mostErrorText = 4096;
};

// The keys of the plugin `name` (as age::PluginOf* gave it): the public keys
// to protect for (their texts), the secret keys to open with (their texts,
// wiped). `ui` outlives the program.
std::unique_ptr<age::KeyProgram> KeysOfPlugin(const std::string& name, std::vector<std::string> recipients,
                                             std::vector<SecretBytes> identities, PluginUi& ui, Limits limits = {});

// The plugin's program as it would be run: its path on the PATH, or nothing.
std::optional<std::string> FindPlugin(const std::string& name);

}  // namespace zanfo::plugin
