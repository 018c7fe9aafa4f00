// The tests' own plugin, as a Windows program (age-plugin-zanfotest.exe):
// what tests/plugin/age-plugin-zanfotest does in Python, for Wine, which
// hands no pipes to a Unix program it starts. Never installed. A "token" of
// 32 secret bytes in a file (ZANFO_TEST_TOKEN) stands for a hardware key;
// both keys name it by its id (SHA-256 of its secret); sealing and opening
// need the token. With ZANFO_TEST_PIN it asks for that PIN first; with
// ZANFO_TEST_PLUGIN_MODE it misbehaves as the Python one does.
//   age-plugin-zanfotest --new TOKEN   writes a new token, prints both keys
#include <fcntl.h>
#include <io.h>
#include <sodium.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/age/Bech32.h"
#include "format/age/Primitives.h"

using namespace zanfo;
using Bytes = std::vector<std::uint8_t>;

namespace {

// One command from the host: the words after "-> " and its body, decoded from base64.
struct Command {
    std::vector<std::string> args;
    Bytes body;
};

// An unset variable reads as "", which the callers treat as "not set".
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The token file must hold at least 32 bytes; a missing or short file ends the process with code
// 4.
Bytes Token()
{
    Bytes secret(32);
    FILE* file = std::fopen(Env("ZANFO_TEST_TOKEN").c_str(), "rb");
    if (!file || std::fread(secret.data(), 1, 32, file) != 32) std::exit(4);
    std::fclose(file);
    return secret;
}

Bytes Sha256(const Bytes& data)
{
    Bytes digest(32);
    crypto_hash_sha256(digest.data(), data.data(), data.size());
    return digest;
}

// HMAC-SHA-256 over the label followed by the data, cut to its first 16 bytes. The labels "key"
// and "tag" keep the keystream and the tag apart under the same secret.
Bytes Hmac(const Bytes& key, const std::string& label, const Bytes& data)
{
    std::string message = label;
    message.append(data.begin(), data.end());
    std::uint8_t mac[32];
    age::HmacSha256(key.data(), message, mac);
    return Bytes(mac, mac + 16);
}

// Writes the base64 body 64 columns to a line and always ends with a line shorter than 64. An
// empty body gives one empty line, and a 64-character body gives a full line then an empty one.
// This short last line is what Receive stops on.
void Send(const std::vector<std::string>& args, const Bytes& body = {})
{
    std::string text = "->";
    for (const std::string& arg : args) text += " " + arg;
    text += "\n";
    const std::string encoded = age::ToBase64(body.data(), body.size());
    for (std::size_t i = 0;; i += 64) {
        text += encoded.substr(i, 64) + "\n";
        if (encoded.size() - i < 64) break;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Reads one line without its '\n'. At end of input it returns true only if some characters came
// before it.
bool Line(std::string& line)
{
    line.clear();
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        if (c == '\n') return true;
        line += char(c);
    }
    return !line.empty();
}

// When input ends the plugin exits with 0. The first three characters are skipped as "-> " and the
// rest is split on single spaces, so "-> add-recipient age1x" gives {"add-recipient", "age1x"}.
Command Receive()
{
    std::string line;
    if (!Line(line)) std::exit(0);
    Command command;
    std::size_t at = 3;
    while (at <= line.size()) {
        const std::size_t space = line.find(' ', at);
        command.args.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    std::string body;
    // Joins body lines until one is shorter than 64, mirroring Send; a body that is not valid
    // base64 becomes empty.
    for (std::string part;;) {
        Line(part);
        body += part;
        if (part.size() < 64) break;
    }
    command.body = age::FromBase64(body, false).value_or(Bytes{});
    return command;
}

// Collects the host's commands up to "done", which itself is not kept.
std::vector<Command> PhaseOne()
{
    std::vector<Command> commands;
    for (;;) {
        Command command = Receive();
        if (command.args[0] == "done") return commands;
        commands.push_back(std::move(command));
    }
}

// Runs after phase one and before any reply, so each mode strikes at the host's second phase.
// "hang" sleeps an hour. "die" explains itself on stderr and exits with 3. "garbage" writes a line
// without "-> " and then hangs. "flood" sends 1000-byte messages forever, reading each answer.
// "endless" writes one stanza line that never ends. "stderr" writes a million bytes and then lets
// the work go on; any other mode does nothing.
void Misbehave()
{
    const std::string mode = Env("ZANFO_TEST_PLUGIN_MODE");
    if (mode == "hang") ::Sleep(3600 * 1000);
    if (mode == "die") {
        std::fputs("the test token fell out\n", stderr);
        std::exit(3);
    }
    if (mode == "garbage") {
        std::fputs("this is no stanza\n", stdout);
        std::fflush(stdout);
        ::Sleep(3600 * 1000);
    }
    if (mode == "flood")
        for (;;) {
            Send({"msg"}, Bytes(1000, 'x'));
            Receive();
        }
    if (mode == "endless") {
        const std::string line = "-> " + std::string(65536, 'x');
        for (;;) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fflush(stdout);
        }
    }
    if (mode == "stderr") {
        const std::string lot(1000000, 'e');
        std::fwrite(lot.data(), 1, lot.size(), stderr);
        std::fflush(stderr);
    }
}

// With no PIN set nothing is asked and the check passes. Otherwise it passes only for an "ok"
// answer whose body is exactly the PIN's bytes.
bool AskPin()
{
    const std::string pin = Env("ZANFO_TEST_PIN");
    if (pin.empty()) return true;
    const std::string prompt = "PIN of the test token";
    Send({"request-secret"}, Bytes(prompt.begin(), prompt.end()));
    const Command answer = Receive();
    return answer.args[0] == "ok" && answer.body == Bytes(pin.begin(), pin.end());
}

// An undecodable key gives empty bytes, which never equal a 32-byte id.
Bytes IdOf(const std::string& key)
{
    std::string why;
    const auto decoded = age::FromBech32(key, why);
    return decoded ? decoded->data : Bytes{};
}

// File keys are collected in the order given. The index counts add-recipient commands so that an
// error names the position of the recipient that is not this token's.
void RecipientV1()
{
    const std::vector<Command> commands = PhaseOne();
    Misbehave();
    const Bytes secret = Token(), id = Sha256(secret);
    std::vector<Bytes> keys;
    std::size_t index = 0;
    for (const Command& command : commands) {
        if (command.args[0] == "wrap-file-key") keys.push_back(command.body);
        if (command.args[0] != "add-recipient") continue;
        if (IdOf(command.args[1]) != id) {
            const std::string said = "not this token's key";
            Send({"error", "recipient", std::to_string(index)}, Bytes(said.begin(), said.end()));
            Receive();
            Send({"done"});
            return;
        }
        ++index;
    }
    if (!AskPin()) {
        const std::string said = "wrong PIN";
        Send({"error", "internal"}, Bytes(said.begin(), said.end()));
        Receive();
        Send({"done"});
        return;
    }
    // A command with a random name, which the host is expected to answer as unsupported; its
    // answer is read and dropped.
    Send({"grease-" + std::to_string(randombytes_uniform(10000)), "x"}, Bytes{'g', 'r', 'e', 'a', 's', 'e'});
    Receive();  // unsupported
    // Each key is sealed with a fresh 16-byte nonce: XOR with Hmac(secret, "key", nonce), then
    // tagged with Hmac(secret, "tag", nonce || sealed). The body is nonce, sealed key and tag, 48
    // bytes in all. The stanza carries the file index, the type "zanfotest" and the id's first 4
    // bytes in base64.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        Bytes nonce(16);
        randombytes_buf(nonce.data(), nonce.size());
        const Bytes stream = Hmac(secret, "key", nonce);
        Bytes sealed(16);
        for (int i = 0; i < 16; ++i) sealed[i] = keys[k][i] ^ stream[i];
        Bytes body = nonce;
        body.insert(body.end(), sealed.begin(), sealed.end());
        Bytes tagged = nonce;
        tagged.insert(tagged.end(), sealed.begin(), sealed.end());
        const Bytes tag = Hmac(secret, "tag", tagged);
        body.insert(body.end(), tag.begin(), tag.end());
        Send({"recipient-stanza", std::to_string(k), "zanfotest", age::ToBase64(id.data(), 4)}, body);
        Receive();
    }
    Send({"done"});
}

// Without an add-identity naming this token the plugin says only "done", so the host finds no
// match instead of a failure.
void IdentityV1()
{
    const std::vector<Command> commands = PhaseOne();
    Misbehave();
    const Bytes secret = Token(), id = Sha256(secret);
    bool mine = false;
    for (const Command& command : commands)
        mine = mine || (command.args[0] == "add-identity" && IdOf(command.args[1]) == id);
    if (!mine) {
        Send({"done"});
        return;
    }
    // The message carries an escape sequence on purpose, for the host to render harmless.
    const std::string touch = "Touch the test token\x1b[31m";
    Send({"msg"}, Bytes(touch.begin(), touch.end()));
    Receive();
    if (!AskPin()) {
        const std::string said = "wrong PIN";
        Send({"error", "identity", "0"}, Bytes(said.begin(), said.end()));
        Receive();
        Send({"done"});
        return;
    }
    std::vector<std::string> opened;
    for (const Command& command : commands) {
        const auto& a = command.args;
        // Only stanzas shaped as RecipientV1 writes them are looked at: four arguments, type
        // "zanfotest" and a 48-byte body.
        if (a.size() != 4 || a[0] != "recipient-stanza" || a[2] != "zanfotest" || command.body.size() != 48) continue;
        if (a[3] != age::ToBase64(id.data(), 4)) continue;
        // Each file index is answered at most once, even if several stanzas for it would open.
        if (std::find(opened.begin(), opened.end(), a[1]) != opened.end()) continue;
        const Bytes nonce(command.body.begin(), command.body.begin() + 16),
            sealed(command.body.begin() + 16, command.body.begin() + 32),
            tag(command.body.begin() + 32, command.body.end());
        Bytes tagged = nonce;
        tagged.insert(tagged.end(), sealed.begin(), sealed.end());
        // A tag that does not match means another token sealed the stanza, and it is skipped.
        if (Hmac(secret, "tag", tagged) != tag) continue;
        const Bytes stream = Hmac(secret, "key", nonce);
        Bytes key(16);
        for (int i = 0; i < 16; ++i) key[i] = sealed[i] ^ stream[i];
        // "wrongkey" unseals as usual, then hands over random bytes, so only the host's header MAC
        // can catch it.
        if (Env("ZANFO_TEST_PLUGIN_MODE") == "wrongkey") randombytes_buf(key.data(), key.size());
        Send({"file-key", a[1]}, key);
        Receive();
        opened.push_back(a[1]);
    }
    Send({"done"});
}

}  // namespace

// Binary mode stops the C runtime from turning '\n' into "\r\n", which would change the protocol's
// lines.
int main(int argc, char** argv)
{
    if (sodium_init() < 0) return 5;
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // "wbx" fails if the token file already exists, giving 4. Both keys encode the SHA-256 id: the
    // recipient under "age1zanfotest" and the identity under "age-plugin-zanfotest-", upper-cased.
    // The recipient is printed first, one key per line.
    if (args.size() == 2 && args[0] == "--new") {
        Bytes secret(32);
        randombytes_buf(secret.data(), secret.size());
        FILE* file = std::fopen(args[1].c_str(), "wbx");
        if (!file || std::fwrite(secret.data(), 1, 32, file) != 32) return 4;
        std::fclose(file);
        const Bytes id = Sha256(secret);
        std::string identity = age::ToBech32("age-plugin-zanfotest-", id.data(), id.size());
        for (char& c : identity) c = char(std::toupper(static_cast<unsigned char>(c)));
        std::printf("%s\n%s\n", age::ToBech32("age1zanfotest", id.data(), id.size()).c_str(), identity.c_str());
        return 0;
    }
    // Only these exact arguments start a state machine; anything else is refused with exit code 1.
    if (args == std::vector<std::string>{"--age-plugin=recipient-v1"}) {
        RecipientV1();
    } else if (args == std::vector<std::string>{"--age-plugin=identity-v1"}) {
        IdentityV1();
    } else {
        std::fputs("unknown state machine\n", stderr);
        return 1;
    }
    return 0;
}
