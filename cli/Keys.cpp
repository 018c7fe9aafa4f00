/*
 * Turns the key arguments of the command line into age recipients and identities, and sorts any
 * plugin's keys by plugin name into PluginKeys. Public keys come from the given texts and from
 * files read whole up to kKeyFileLimit, split by EachLine, with blank and comment lines skipped;
 * each goes through Take, which tries age's own form before a plugin's. Secret keys come from
 * jobs::ReadKeyFile, whose problem kind picks the message said, and are moved into the caller's
 * lists. Each failure is said with Say and returns false at once, so the first bad key or file
 * ends the reading. FindPlugins checks the plugin names in a PluginKeys, so it is of use only once
 * the reading has filled it.
 */
#include "Keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string_view>

#include "Password.h"
#include "Runner.h"
#include "terminal/Terminal.h"
#include "Texts.h"
#include "base/IoError.h"
#include "base/Quote.h"
#include "crypto/SecretBytes.h"
#include "crypto/Wipe.h"
#include "files/Platform.h"
#include "files/SafeOutput.h"
#include "format/age/Age.h"
#include "format/age/Plugin.h"
#include "jobs/KeyFile.h"

namespace zanfo::cli {
namespace {

using jobs::kKeyFileLimit;

std::string Q(const std::string& name) { return QuotedName(name); }

// Each line of `text` without its line ending, with its number.
template <typename Take>
void EachLine(std::string_view text, Take take)
{
    // Lines are numbered from 1, for the messages. For "a\r\nb\n" take gets "a" as 1 and "b" as 2;
    // a final newline gives no empty third line, and a last line without one is still taken.
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Strips the carriage return of a CRLF ending, so files saved on Windows read the same.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A false from take stops the walk at this line.
        if (!take(line, ++number)) return;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

bool Skipped(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t");
    // A line of spaces and tabs only, or one whose first other character is '#', is skipped.
    return first == std::string_view::npos || line[first] == '#';
}

// A public key, age's own or a plugin's; false with why.
bool Take(std::string_view text, std::vector<age::Recipient>& into, PluginKeys& plugins, std::string& why)
{
    if (const auto recipient = age::ParseRecipient(text, why)) {
        into.push_back(*recipient);
        return true;
    }
    // The plugin parser's reason is dropped; `why` keeps age's own parser's reason for the
    // message.
    std::string pluginWhy;
    if (const auto name = age::PluginOfRecipient(text, pluginWhy)) {
        plugins.recipients[*name].emplace_back(text);
        return true;
    }
    return false;
}

template <typename Keys>
std::size_t Count(const std::map<std::string, std::vector<Keys>>& byPlugin)
{
    // Sums the keys of every plugin.
    std::size_t count = 0;
    for (const auto& [name, keys] : byPlugin) count += keys.size();
    return count;
}

std::size_t Count(const std::vector<age::Recipient>& recipients, const PluginKeys& plugins)
{
    return recipients.size() + Count(plugins.recipients);
}

}  // namespace

bool ReadRecipients(const std::vector<std::string>& given, const std::vector<std::string>& files,
                    std::vector<age::Recipient>& into, PluginKeys& plugins)
{
    std::string why;
    for (const std::string& text : given) {
        // The first given text that is no key ends the reading, before any file is opened.
        if (!Take(text, into, plugins, why)) {
            Say(T("%1 is no public key: %2", {Q(text), T(why)}));
            return false;
        }
    }
    for (const std::string& file : files) {
        // Read as far as a list of keys can reach: a file that never ends
        // (a device, a pipe fed forever) is refused, not read to its end.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            Say(T("cannot read the public keys in %1: %2", {Q(file), ErrorText(errno)}));
            return false;
        }
        // One byte past the limit is asked for: a short read means the file ended, and a full one
        // means it is too large, without reading on.
        std::string text(kKeyFileLimit + 1, '\0');
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(std::size_t(in.gcount()));
        // A short read at the end of the file sets failbit but not badbit, so only bad() counts as
        // a read error.
        if (in.bad()) {
            Say(T("cannot read the public keys in %1: %2", {Q(file), ErrorText(errno)}));
            return false;
        }
        if (text.size() > kKeyFileLimit) {
            Say(T("cannot read the public keys in %1: %2", {Q(file), T("too large for a key file")}));
            return false;
        }
        bool ok = true;
        // The count before the file is compared after it, to find a file that added no key.
        const std::size_t before = Count(into, plugins);
        EachLine(text, [&](std::string_view line, std::size_t number) {
            if (Skipped(line)) return true;
            // first is never npos here, since Skipped has already passed over blank lines; the key
            // is trimmed at both ends.
            const std::size_t first = line.find_first_not_of(" \t");
            line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
            if (!Take(line, into, plugins, why)) {
                Say(T("%1, line %2: no public key: %3", {Q(file), std::to_string(number), T(why)}));
                // Records the failure and, by returning false, stops EachLine at this line.
                return ok = false;
            }
            return true;
        });
        if (!ok) return false;
        if (Count(into, plugins) == before) {
            Say(T("%1 holds no public key", {Q(file)}));
            return false;
        }
    }
    return true;
}

bool ReadIdentities(const std::vector<std::string>& files, bool quiet,
                    const std::function<bool(const std::string& file, PasswordText& passphrase)>& passphrase,
                    std::vector<age::Identity>& into, PluginKeys& plugins)
{
    using K = jobs::KeyFileProblem::Kind;
    for (const std::string& file : files) {
        jobs::KeyFile keys;
        const jobs::KeyFileProblem problem =
            jobs::ReadKeyFile(file, [&](PasswordText& typed) { return passphrase(file, typed); }, keys);
        switch (problem.kind) {
        case K::None: break;
        case K::Unreadable:
            Say(T("cannot read the key file %1: %2",
                  {Q(file), problem.refusal ? T(problem.refusal) : ErrorText(problem.error)}));
            return false;
        case K::NoPassphrase: return false;  // said where it was asked for
        case K::WrongPassphrase: Say(T("the passphrase does not open the key file %1", {Q(file)})); return false;
        case K::Damaged: Say(T("the key file %1 is damaged: %2", {Q(file), T(problem.reason)})); return false;
        case K::NotAKey:
            // The line itself is never said: it may be a secret.
            Say(T("%1, line %2: no secret key: %3", {Q(file), std::to_string(problem.line), T(problem.reason)}));
            return false;
        case K::NoKey: Say(T("%1 holds no secret key", {Q(file)})); return false;
        }
        // The warning is said only after the file has read without a problem.
        if (keys.othersMayRead && !quiet) Say(T("warning: other users may read the key file %1", {Q(file)}));
        for (age::Identity& identity : keys.identities) into.push_back(std::move(identity));
        for (auto& [name, texts] : keys.plugins)
            for (SecretBytes& text : texts) plugins.identities[name].push_back(std::move(text));
    }
    return true;
}

int NewKey(const std::string& output, bool quiet)
{
    std::string publicKey;
    if (const jobs::NewKeyProblem problem = jobs::WriteNewKeyFile(output, publicKey)) {
        // An existing file is a refusal, kept apart from a failed write by its own exit status.
        if (problem.exists) {
            Say(T("%1 exists; a key file is never written over", {Q(output)}));
            return kRefused;
        }
        Say(T("cannot write %1: %2", {Q(output), problem.refusal ? T(problem.refusal) : ErrorText(problem.error)}));
        return kFailed;
    }
    // Only the public key goes to standard output, so it can be piped on its own.
    std::printf("%s\n", publicKey.c_str());
    if (!quiet)
        Say(T("the secret key is in %1: keep it safe, and give others the public key above", {Q(output)}));
    return kDone;
}

int PublicKeys(const std::vector<std::string>& files, bool quiet,
               const std::function<bool(const std::string& file, PasswordText& passphrase)>& passphrase)
{
    std::vector<age::Identity> identities;
    PluginKeys plugins;
    if (!ReadIdentities(files, quiet, passphrase, identities, plugins)) return kFailed;
    // Each age identity's public key is derived and printed, one a line, in the files' order.
    for (const age::Identity& identity : identities) std::printf("%s\n", age::RecipientText(identity.PublicKey()).c_str());
    // A plugin's secret key holds no public key Zanfo can tell: its plugin does.
    for (const auto& [name, keys] : plugins.identities)
        Say(T("a key of the plugin %1: its public key is that plugin's to tell", {age::PluginProgram(name)}));
    return kDone;
}

bool FindPlugins(const PluginKeys& plugins)
{
    const auto found = [](const std::string& name) {
        if (plugin::FindPlugin(name)) return true;
        Say(T("the plugin %1 that the keys name is not on the PATH", {age::PluginProgram(name)}));
        return false;
    };
    // Recipients' plugins are checked before identities' plugins; the first one missing ends the
    // check.
    for (const auto& [name, keys] : plugins.recipients)
        if (!found(name)) return false;
    for (const auto& [name, keys] : plugins.identities)
        if (!found(name)) return false;
    return true;
}

bool TerminalPluginUi::Message(const std::string& program, const std::string& text)
{
    Say(T("%1 says: %2", {program, text}));
    return true;
}

std::optional<bool> TerminalPluginUi::Confirm(const std::string& program, const std::string& text,
                                              const std::string& yes, const std::string& no)
{
    // With no label for "no", the question offers only yes.
    const std::string question = no.empty() ? T("%1 asks: %2 [y: %3] ", {program, text, yes})
                                            : T("%1 asks: %2 [y: %3, n: %4] ", {program, text, yes, no});
    switch (AskOnTerminal(question)) {
    case 'y': return true;
    // "n" is a refusal only where the question offered it; otherwise, like 'a', 'q' or no answer,
    // it leaves the question unanswered.
    case 'n': if (!no.empty()) return false; [[fallthrough]];
    default: return std::nullopt;
    }
}

bool TerminalPluginUi::Request(const std::string& program, const std::string& text, bool secret, SecretBytes& answer)
{
    const std::unique_ptr<Terminal> terminal = Terminal::Open();
    if (!terminal) return false;
    Line line;
    // Echo is off for a secret answer; anything but a whole line, such as an interruption, gives
    // false.
    if (terminal->Ask((T("%1 asks: %2", {program, text}) + ": ").c_str(), line, !secret) != LineEnd::Line) return false;
    const std::string_view typed = line.View();
    answer = SecretBytes(typed.size());
    // The copy is skipped for an empty answer, where the pointers may be null.
    if (!typed.empty()) std::memcpy(answer.data(), typed.data(), typed.size());
    return true;
}

}  // namespace zanfo::cli
