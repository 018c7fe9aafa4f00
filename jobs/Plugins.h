#pragma once
// Hardware keys in a window's run: the programs of the plugins a list of
// people or a key file names, and what a plugin's failure is called in the
// window's words.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MessageId.h"
#include "crypto/SecretBytes.h"
#include "format/age/Plugin.h"

namespace zanfo::plugin {
class PluginUi;
}

namespace zanfo::jobs {

// One program for each plugin named, with all of its keys given: the public
// keys to protect for, the secret keys (wiped) to open with. `ui` outlives them.
struct PluginPrograms {
    std::vector<std::unique_ptr<age::KeyProgram>> owned;
    std::vector<age::KeyProgram*> running;  // the same, as a run takes them
};
PluginPrograms ProgramsOf(std::map<std::string, std::vector<std::string>> recipients,
                          std::map<std::string, std::vector<SecretBytes>> identities, plugin::PluginUi& ui);

// Where nothing can be asked: a plugin that needs the user (a PIN, a touch)
// is answered so, and fails as its protocol has it.
plugin::PluginUi& NoPluginUi();

// A plugin's own words (its standard error) as they may be shown: printable
// (a control character would speak to a terminal), the CR of a Windows line
// end taken off, at most a few lines.
std::string PluginWords(const std::string& said);

// Why a plugin failed (as the plugin layer says it, in English), as a note.
NoteId PluginWhyNote(const std::string& why);

}  // namespace zanfo::jobs
