#include "Plugin.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Process.h"
#include "base/IoError.h"
#include "crypto/Wipe.h"
#include "format/age/Broken.h"
#include "format/age/Primitives.h"

namespace zanfo::plugin {
namespace {

constexpr std::size_t kFileKey = 16;
// Commands a plugin may send, at most: a plugin that talks on and on is stopped.
constexpr std::size_t kMostCommands = 256;

// A plugin's text as the user may see it: no control characters (an escape
// sequence would speak to the terminal), C1 ones included.
std::string Printable(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t c = bytes[i];
        if (c == 0xC2 && i + 1 < bytes.size() && bytes[i + 1] >= 0x80 && bytes[i + 1] <= 0x9F) {
            text += '?';
            ++i;
        } else {
            text += c < 0x20 || c == 0x7F ? '?' : char(c);
        }
    }
    return text;
}

age::Stanza Command(std::vector<std::string> args, std::vector<std::uint8_t> body = {})
{
    return {std::move(args), std::move(body)};
}

// One conversation with a plugin, from its start to its end.
class Conversation {
public:
    Conversation(const std::string& name, const char* stateMachine, PluginUi& ui, const Limits& limits)
        : program_(age::PluginProgram(name)), ui_(ui), process_(Start(name, stateMachine, limits))
    {
    }
    ~Conversation() { SecureZero(buffer_, sizeof buffer_); }  // a file key passed through it

    // "add-identity KEY", made in wiped storage: the key may be a secret.
    void SendIdentity(const SecretBytes& identity)
    {
        constexpr std::string_view verb = "-> add-identity ";
        SecretBytes text(verb.size() + identity.size() + 2);
        std::memcpy(text.data(), verb.data(), verb.size());
        std::memcpy(text.data() + verb.size(), identity.data(), identity.size());
        text[text.size() - 2] = '\n';
        text[text.size() - 1] = '\n';
        process_.Send({reinterpret_cast<const char*>(text.data()), text.size()});
    }

    void Send(const age::Stanza& stanza)
    {
        std::string text = age::StanzaText(stanza);
        process_.Send(text);
        SecureZero(text.data(), text.size());  // a file key, a PIN
    }

    // The plugin's next command; raises PluginFailure for anything but a stanza.
    age::Stanza Receive()
    {
        if (++commands_ > kMostCommands) Fail("it wrote more than any plugin needs to");
        // A byte at a time from what it wrote: a plugin waits for each answer,
        // so nothing is asked of it beyond what it has written.
        const age::NextByte next = [this]() -> int {
            if (begin_ == end_) {
                begin_ = 0;
                end_ = process_.Read(buffer_, sizeof buffer_);
                if (end_ == 0) {
                    ended_ = true;
                    return -1;
                }
            }
            return buffer_[begin_++];
        };
        std::string all, line;
        try {
            line = age::HeaderLine(next, all);
            if (!line.starts_with("-> ")) Fail("it answered outside age's plugin protocol");
            age::Stanza stanza = age::ReadStanza(next, all, line);
            SecureZero(all.data(), all.size());
            return stanza;
        } catch (const age::Broken&) {
            SecureZero(all.data(), all.size());
            Fail(ended_ ? "it stopped before it was done" : "it answered outside age's plugin protocol");
        }
    }

    // The commands of phase 2 that ask the user something, answered; false
    // for any other command, left to the caller.
    bool Answered(const age::Stanza& command)
    {
        const std::string& verb = command.args[0];
        std::lock_guard lock(Turns());
        if (verb == "msg") {
            Send(Command({ui_.Message(program_, Printable(command.body)) ? "ok" : "fail"}));
        } else if (verb == "confirm") {
            std::string yes, no;
            if (command.args.size() < 2 || !Text(command.args[1], yes) || (command.args.size() > 2 && !Text(command.args[2], no)))
                Fail("it answered outside age's plugin protocol");
            const std::optional<bool> answer = ui_.Confirm(program_, Printable(command.body), yes, no);
            Send(answer ? Command({"ok", *answer ? "yes" : "no"}) : Command({"fail"}));
        } else if (verb == "request-public" || verb == "request-secret") {
            SecretBytes answer;
            if (ui_.Request(program_, Printable(command.body), verb == "request-secret", answer)) {
                age::Stanza reply = Command({"ok"}, std::vector<std::uint8_t>(answer.data(), answer.data() + answer.size()));
                Send(reply);
                SecureZero(reply.body.data(), reply.body.size());
            } else {
                Send(Command({"fail"}));
            }
        } else {
            return false;
        }
        return true;
    }

    // The plugin's next command that is the caller's (its questions to the
    // user answered, its errors noted, the first kept); false at "done".
    bool Next(age::Stanza& command)
    {
        for (;;) {
            command = Receive();
            const std::string& verb = command.args[0];
            if (verb == "done") return false;
            if (Answered(command)) continue;
            if (verb != "error") return true;
            if (error_.empty()) error_ = Printable(command.body);
            Send(Command({"ok"}));
        }
    }
    // The first error the plugin told of, in its words (empty: none).
    const std::string& Error() const { return error_; }

    // Ends the conversation; returns what the plugin said on standard error.
    std::string End()
    {
        process_.End();
        return process_.ErrorText();
    }

    [[noreturn]] void Fail(const char* why) { throw age::PluginFailure(program_, why, process_.ErrorText()); }

private:
    static Process Start(const std::string& name, const char* stateMachine, const Limits& limits)
    {
        const std::optional<std::string> path = FindPlugin(name);
        if (!path) throw age::PluginFailure(age::PluginProgram(name), "not found on the PATH");
        return Process(*path, std::string("--age-plugin=") + stateMachine, limits);
    }
    // A base64 argument's text, made printable.
    static bool Text(const std::string& base64, std::string& text)
    {
        const auto bytes = age::FromBase64(base64, false);
        if (!bytes) return false;
        text = Printable(*bytes);
        return true;
    }
    // The user is asked by one plugin at a time.
    static std::mutex& Turns()
    {
        static std::mutex turns;
        return turns;
    }

    std::string program_;
    PluginUi& ui_;
    Process process_;
    std::uint8_t buffer_[4096];  // what it wrote, not yet read
    std::size_t begin_ = 0, end_ = 0;
    bool ended_ = false;
    std::size_t commands_ = 0;
    std::string error_;
};

class PluginKeys final : public age::KeyProgram {
public:
    PluginKeys(std::string name, std::vector<std::string> recipients, std::vector<SecretBytes> identities, PluginUi& ui,
               Limits limits)
        : name_(std::move(name)), recipients_(std::move(recipients)), identities_(std::move(identities)), ui_(ui),
          limits_(limits)
    {
    }

    std::vector<age::Stanza> Wrap(const SecretBytes& fileKey) override
    {
        Conversation talk(name_, "recipient-v1", ui_, limits_);
        for (const std::string& recipient : recipients_) talk.Send(Command({"add-recipient", recipient}));
        {
            age::Stanza wrap = Command({"wrap-file-key"}, std::vector<std::uint8_t>(fileKey.data(), fileKey.data() + fileKey.size()));
            talk.Send(wrap);
            SecureZero(wrap.body.data(), wrap.body.size());
        }
        talk.Send(Command({"done"}));
        std::vector<age::Stanza> stanzas;
        for (age::Stanza command; talk.Next(command);) {
            const std::string& verb = command.args[0];
            if (verb == "recipient-stanza") {
                // "recipient-stanza 0 TYPE ARGS...": the one file's, and never
                // a passphrase's, which must stand alone in a header.
                if (command.args.size() < 3 || command.args[1] != "0" || command.args[2] == "scrypt")
                    talk.Fail("it answered outside age's plugin protocol");
                stanzas.push_back({std::vector<std::string>(command.args.begin() + 2, command.args.end()),
                                   std::move(command.body)});
                talk.Send(Command({"ok"}));
            } else if (verb == "labels") {
                talk.Send(Command({"ok"}));
            } else {
                talk.Send(Command({"unsupported"}));
            }
        }
        const std::string said = talk.End();
        if (!talk.Error().empty())
            throw age::PluginFailure(age::PluginProgram(name_), "it could not protect for its keys", talk.Error());
        if (stanzas.empty()) throw age::PluginFailure(age::PluginProgram(name_), "it gave nothing to protect with", said);
        return stanzas;
    }

    age::Failure Unwrap(const age::Header& header, SecretBytes& fileKey) override
    {
        Conversation talk(name_, "identity-v1", ui_, limits_);
        for (const SecretBytes& identity : identities_) talk.SendIdentity(identity);
        for (const age::Stanza& stanza : header.stanzas) {
            std::vector<std::string> args{"recipient-stanza", "0"};
            args.insert(args.end(), stanza.args.begin(), stanza.args.end());
            talk.Send(Command(std::move(args), stanza.body));
        }
        talk.Send(Command({"done"}));
        bool found = false;
        for (age::Stanza command; talk.Next(command);) {
            if (command.args[0] == "file-key") {
                if (command.args.size() != 2 || command.args[1] != "0" || command.body.size() != kFileKey) {
                    SecureZero(command.body.data(), command.body.size());
                    talk.Fail("it answered outside age's plugin protocol");
                }
                if (!found) std::memcpy(fileKey.data(), command.body.data(), kFileKey);
                SecureZero(command.body.data(), command.body.size());
                found = true;
                talk.Send(Command({"ok"}));
            } else {
                talk.Send(Command({"unsupported"}));
            }
        }
        talk.End();
        if (found) return age::Failure::None;
        if (!talk.Error().empty())
            throw age::PluginFailure(age::PluginProgram(name_), "its keys could not open the file", talk.Error());
        return age::Failure::NoMatch;
    }

private:
    std::string name_;
    std::vector<std::string> recipients_;
    std::vector<SecretBytes> identities_;
    PluginUi& ui_;
    Limits limits_;
};

}  // namespace

std::unique_ptr<age::KeyProgram> KeysOfPlugin(const std::string& name, std::vector<std::string> recipients,
                                             std::vector<SecretBytes> identities, PluginUi& ui, Limits limits)
{
    return std::make_unique<PluginKeys>(name, std::move(recipients), std::move(identities), ui, limits);
}

}  // namespace zanfo::plugin
