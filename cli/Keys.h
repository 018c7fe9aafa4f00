#pragma once
// People's keys on the command line: the public keys codify protects for
// (--to, --to-file), the secret keys decodify and check open with (--key),
// and the key files new-key writes and public-key reads.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "crypto/Secret.h"
#include "format/age/Keys.h"
#include "plugin/Plugin.h"

namespace zanfo::cli {

// The keys that plugins hold (hardware keys), by plugin name: the public
// keys' texts, and the secret keys' texts in storage that is wiped.
struct PluginKeys {
    std::map<std::string, std::vector<std::string>> recipients;
    std::map<std::string, std::vector<SecretBytes>> identities;
};

// A plugin's messages and questions on the terminal: a message on standard
// error, a question (a PIN with echo off) on the terminal, none where there
// is no terminal.
class TerminalPluginUi final : public plugin::PluginUi {
public:
    bool Message(const std::string& program, const std::string& text) override;
    std::optional<bool> Confirm(const std::string& program, const std::string& text, const std::string& yes,
                                const std::string& no) override;
    bool Request(const std::string& program, const std::string& text, bool secret, SecretBytes& answer) override;
};

// The public keys given, and those of each file (one a line; "#" begins a
// comment, blank lines are skipped), as age's -r and -R take them; a
// plugin's ("age1NAME1...") go to `plugins`. False, with why said, when a
// line is no public key, or a file cannot be read.
bool ReadRecipients(const std::vector<std::string>& given, const std::vector<std::string>& files,
                    std::vector<age::Recipient>& into, PluginKeys& plugins);

// The secret keys of each key file, as age writes them (comments, blank
// lines, one key a line, several in one file). A key file protected with a
// passphrase, as age -p writes it, is opened with what `passphrase` gives
// (false: none to be had). A key file is read only when no other user may
// write it, and said to be readable by others unless `quiet`. Nothing of a
// secret line is ever said. A plugin's keys ("AGE-PLUGIN-NAME-1...") go to
// `plugins`. False, with why said, otherwise.
bool ReadIdentities(const std::vector<std::string>& files, bool quiet,
                    const std::function<bool(const std::string& file, PasswordText& passphrase)>& passphrase,
                    std::vector<age::Identity>& into, PluginKeys& plugins);

// Each plugin the keys name, found on the PATH; false, with which one is
// missing said, otherwise.
bool FindPlugins(const PluginKeys& plugins);

// zanfo-cli new-key -o FILE: a new secret key in a file of its own that its
// owner alone may read, never over an existing file; its public key on
// standard output. zanfo-cli public-key FILE...: each key's public key.
int NewKey(const std::string& output, bool quiet);
int PublicKeys(const std::vector<std::string>& files, bool quiet,
               const std::function<bool(const std::string& file, PasswordText& passphrase)>& passphrase);

}  // namespace zanfo::cli
