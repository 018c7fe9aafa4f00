/*
 * Gathers each hardware-key plugin's keys into one program per plugin, and turns what a plugin
 * said or why it failed into text and notes the window can show. ProgramsOf merges the public keys
 * and the secret keys by plugin name, so a plugin named both by a list of people and by a key file
 * runs as one program holding both. PluginWords cleans a plugin's standard error for display.
 * NoPluginUi refuses every question. PluginWhyNote maps the plugin layer's English reasons onto
 * notes.
 */
#include "Plugins.h"

#include <string_view>
#include <utility>

#include "plugin/Plugin.h"

namespace zanfo::jobs {

PluginPrograms ProgramsOf(std::map<std::string, std::vector<std::string>> recipients,
                          std::map<std::string, std::vector<SecretBytes>> identities, plugin::PluginUi& ui)
{
    // One entry per plugin name across both maps, sorted by name, so programs come out in name
    // order: recipients under "yubikey" and identities under "tpm" give tpm's program, then
    // yubikey's.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<SecretBytes>>> byPlugin;
    // Both maps are taken by value, so moving their keys out leaves the caller's maps untouched.
    for (auto& [name, keys] : recipients) byPlugin[name].first = std::move(keys);
    for (auto& [name, keys] : identities) byPlugin[name].second = std::move(keys);
    PluginPrograms programs;
    for (auto& [name, keys] : byPlugin) {
        programs.owned.push_back(plugin::KeysOfPlugin(name, std::move(keys.first), std::move(keys.second), ui));
        // Each pointer in running refers to a program held by owned, so it stays valid only while
        // owned holds it.
        programs.running.push_back(programs.owned.back().get());
    }
    return programs;
}

std::string PluginWords(const std::string& said)
{
    std::string text;
    // Only the first 1000 bytes are looked at, and newlines left at the end are trimmed, so
    // "oops\n\n" shows as "oops".
    const std::string words = said.substr(0, 1000);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const char c = words[i];
        // A CR just before an LF is dropped, so "a\r\nb" becomes "a\nb"; a lone CR is a control
        // character and becomes '?'.
        if (c == '\r' && i + 1 < words.size() && words[i + 1] == '\n') continue;
        // The cast keeps bytes from 0x80 up from reading as negative, so they pass unchanged; only
        // bytes below 0x20 other than newline, and DEL, become '?'.
        text += c == '\n' ? '\n' : (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

plugin::PluginUi& NoPluginUi()
{
    // Message returns false, Confirm returns nothing and Request returns false, so a plugin asking
    // for a PIN or a touch is told "fail".
    class None final : public plugin::PluginUi {
    public:
        bool Message(const std::string&, const std::string&) override { return false; }
        std::optional<bool> Confirm(const std::string&, const std::string&, const std::string&,
                                    const std::string&) override
        {
            return std::nullopt;
        }
        bool Request(const std::string&, const std::string&, bool, SecretBytes&) override { return false; }
    };
    // Built once on the first call; every caller shares it, and it keeps no state.
    static None none;
    return none;
}

NoteId PluginWhyNote(const std::string& why)
{
    // A reason matches only when its text is byte for byte one of these.
    static const std::pair<std::string_view, NoteId> reasons[] = {
        {"not found on the PATH", PluginWhyNotFound},
        {"it could not be started", PluginWhyNotStarted},
        {"it stopped before it was done", PluginWhyStopped},
        {"it wrote more than any plugin needs to", PluginWhyTooMuch},
        {"it did not answer in time", PluginWhyNoAnswer},
        {"its answer could not be read", PluginWhyUnreadable},
        {"it answered outside age's plugin protocol", PluginWhyProtocol},
        {"it could not protect for its keys", PluginWhyCannotProtect},
        {"it gave nothing to protect with", PluginWhyNothing},
        {"its keys could not open the file", PluginWhyCannotOpen},
    };
    for (const auto& [english, note] : reasons)
        if (why == english) return note;
    // A reason not in the table is reported as a protocol failure.
    return PluginWhyProtocol;
}

}  // namespace zanfo::jobs
