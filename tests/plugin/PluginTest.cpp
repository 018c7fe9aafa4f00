// age's plugins run as their protocol has it, against a plugin of the tests'
// own (age-plugin-zanfotest, beside this file): a file protected for a
// token's key and opened with it, its messages and PIN through the user's
// side, and every way a plugin can misbehave stopped with a clear failure.
// On Windows (under Wine) the plugin is the same, built as a Windows program.
#include "plugin/Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "format/Stream.h"
#include "format/age/Age.h"
#include "format/age/Bech32.h"
#include "format/age/Keys.h"
#include "support/TempDir.h"

using namespace zanfo;
namespace fs = std::filesystem;

namespace {

// What the user was shown and asked, and what they answer.
class ScriptedUi final : public plugin::PluginUi {
public:
    std::vector<std::string> shown;
    std::optional<std::string> pin;  // nothing: the question cannot be asked
    bool Message(const std::string& program, const std::string& text) override
    {
        shown.push_back(program + ": " + text);
        return true;
    }
    std::optional<bool> Confirm(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    bool Request(const std::string&, const std::string& text, bool secret, SecretBytes& answer) override
    {
        shown.push_back("asked: " + text + (secret ? " (secret)" : ""));
        if (!pin) return false;
        answer = SecretBytes(pin->size());
        std::copy(pin->begin(), pin->end(), answer.data());
        return true;
    }
};

#ifdef _WIN32
constexpr const char* kProgram = "age-plugin-zanfotest.exe";
constexpr char kPathSeparator = ';';
void SetEnv(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }
void UnsetEnv(const char* name) { ::_putenv_s(name, ""); }
#define popen _popen
#define pclose _pclose
#else
constexpr const char* kProgram = "age-plugin-zanfotest";
constexpr char kPathSeparator = ':';
void SetEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
void UnsetEnv(const char* name) { ::unsetenv(name); }
#endif

std::string Shell(const std::string& command)
{
    std::string out;
#ifdef _WIN32
    // cmd /c takes off one pair of quotes around the whole line.
    FILE* pipe = ::popen(("\"" + command + "\"").c_str(), "r");
#else
    FILE* pipe = ::popen(command.c_str(), "r");
#endif
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pipe) ::pclose(pipe);
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

// The plugin's program in the test's folder on the PATH.
std::string Program(const TempDir& dir) { return (dir / "bin") + "/" + kProgram; }

SecretBytes Secret(const std::string& text)
{
    SecretBytes bytes(text.size());
    std::copy(text.begin(), text.end(), bytes.data());
    return bytes;
}

// A folder on the PATH holding the plugin, a token, and its two keys.
class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir / "bin");
        fs::copy_file(ZANFO_TEST_PLUGIN, Program(dir));
        path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
        SetEnv("PATH", (dir / "bin") + kPathSeparator + path_);
        SetEnv("ZANFO_TEST_TOKEN", dir / "token");
        UnsetEnv("ZANFO_TEST_PLUGIN_MODE");
        UnsetEnv("ZANFO_TEST_PIN");
        const std::string keys = Shell("\"" + Program(dir) + "\" --new \"" + (dir / "token") + "\"");
        recipient = keys.substr(0, keys.find('\n'));
        identity = keys.substr(keys.find('\n') + 1);
        identity.pop_back();
        ASSERT_TRUE(recipient.starts_with("age1zanfotest1")) << keys;
        ASSERT_TRUE(identity.starts_with("AGE-PLUGIN-ZANFOTEST-1")) << keys;
    }
    void TearDown() override { SetEnv("PATH", path_); }

    std::string Protect(const std::string& plain, plugin::Limits limits = {})
    {
        auto keys = plugin::KeysOfPlugin("zanfotest", {recipient}, {}, ui, limits);
        std::vector<age::KeyProgram*> programs{keys.get()};
        MemorySource in(plain);
        MemorySink out;
        age::EncryptFor({}, in, out, {}, programs);
        return out.Bytes();
    }
    age::Outcome Open(const std::string& file, std::string& plain, plugin::Limits limits = {})
    {
        std::vector<SecretBytes> identities;
        identities.push_back(Secret(identity));
        auto keys = plugin::KeysOfPlugin("zanfotest", {}, std::move(identities), ui, limits);
        std::vector<age::KeyProgram*> programs{keys.get()};
        MemorySource in(file);
        MemorySink out;
        const age::Outcome outcome = age::DecryptWith({}, in, out, {}, programs);
        plain = out.Bytes();
        return outcome;
    }

    TempDir dir;
    ScriptedUi ui;
    std::string recipient, identity, path_;
};

}  // namespace

// Protected for the token's key, beside a person's X25519 key, opened by the
// token and by the person alike; the token's message reaches the user with
// its escape sequence made harmless.
TEST_F(PluginTest, AFileForAHardwareKeyOpensWithIt)
{
    const std::string plain(70000, 'z');
    const age::Identity person = age::Identity::Generate();
    auto keys = plugin::KeysOfPlugin("zanfotest", {recipient}, {}, ui);
    std::vector<age::KeyProgram*> programs{keys.get()};
    MemorySource in(plain);
    MemorySink out;
    age::EncryptFor({person.PublicKey()}, in, out, {}, programs);
    const std::string file = out.Bytes();

    std::string opened;
    EXPECT_EQ(Open(file, opened).failure, age::Failure::None);
    EXPECT_EQ(opened, plain);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0], "age-plugin-zanfotest: Touch the test token?[31m");

    MemorySource again(file);
    MemorySink byPerson;
    std::vector<age::Identity> people;
    people.push_back(age::Identity::FromBytes(person.Bytes()));
    EXPECT_EQ(age::DecryptWith(people, again, byPerson).failure, age::Failure::None);
    EXPECT_EQ(byPerson.Bytes(), plain);
}

// A token that asks for its PIN: opened with the right one; the wrong one,
// or none to be had, is the plugin's failure in its own words.
TEST_F(PluginTest, APinIsAskedAndAWrongOneSaid)
{
    const std::string file = Protect("secret");
    SetEnv("ZANFO_TEST_PIN", "4711");
    std::string plain;
    ui.pin = "4711";
    EXPECT_EQ(Open(file, plain).failure, age::Failure::None);
    EXPECT_EQ(plain, "secret");
    EXPECT_EQ(ui.shown.back(), "asked: PIN of the test token (secret)");
    for (const std::optional<std::string>& pin : {std::optional<std::string>("1234"), std::optional<std::string>()}) {
        ui.pin = pin;
        try {
            Open(file, plain);
            ADD_FAILURE() << "opened with " << pin.value_or("no PIN");
        } catch (const age::PluginFailure& failure) {
            EXPECT_STREQ(failure.what(), "its keys could not open the file");
            EXPECT_EQ(failure.said, "wrong PIN");
            EXPECT_EQ(failure.program, "age-plugin-zanfotest");
        }
    }
}

// Another token's secret key does not open the file: no match, not a failure.
TEST_F(PluginTest, AnotherTokensKeyDoesNotOpenIt)
{
    const std::string file = Protect("secret");
    fs::remove(dir / "token");
    Shell("\"" + Program(dir) + "\" --new \"" + (dir / "token") + "\"");
    std::string plain;
    const age::Outcome outcome = Open(file, plain);
    EXPECT_EQ(outcome.failure, age::Failure::NoMatch);
    EXPECT_EQ(outcome.madeFor, age::MadeFor::Keys);
    EXPECT_EQ(plain, "");
}

// Every way of misbehaving ends in a failure that says which, within the
// time and the memory allowed, and nothing written; a plugin that floods its
// standard error is kept to the first part of it and works on.
TEST_F(PluginTest, AMisbehavingPluginIsStopped)
{
    const std::string file = Protect("secret");
    plugin::Limits limits;
    limits.silence = std::chrono::milliseconds(700);
    struct Case {
        const char* mode;
        const char* why;  // nothing: it works
    };
    const Case cases[] = {
        {"hang", "it did not answer in time"},
        {"die", "it stopped before it was done"},
        {"garbage", "it answered outside age's plugin protocol"},
        {"flood", "it wrote more than any plugin needs to"},
        {"endless", "it answered outside age's plugin protocol"},
        {"stderr", nullptr},
    };
    for (const Case& c : cases) {
        SetEnv("ZANFO_TEST_PLUGIN_MODE", c.mode);
        for (const bool sealing : {true, false}) {
            const auto start = std::chrono::steady_clock::now();
            std::string plain;
            try {
                if (sealing) Protect("secret", limits);
                else EXPECT_EQ(Open(file, plain, limits).failure, age::Failure::None) << c.mode;
                EXPECT_EQ(c.why, nullptr) << c.mode << " worked";
            } catch (const age::PluginFailure& failure) {
                ASSERT_NE(c.why, nullptr) << c.mode << ": " << failure.what();
                EXPECT_STREQ(failure.what(), c.why) << c.mode;
                EXPECT_LE(failure.said.size(), limits.mostErrorText) << c.mode;
                if (std::string(c.mode) == "die") {
                    EXPECT_EQ(failure.said, "the test token fell out\n");
                }
            }
            if (!sealing) {
                EXPECT_EQ(plain, c.why ? "" : "secret") << c.mode;
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.mode;
        }
    }
}

// A plugin that gives a file key the header's MAC refuses: the file is not opened.
TEST_F(PluginTest, AWrongFileKeyOpensNothing)
{
    const std::string file = Protect("secret");
    SetEnv("ZANFO_TEST_PLUGIN_MODE", "wrongkey");
    std::string plain;
    EXPECT_EQ(Open(file, plain).failure, age::Failure::Hmac);
    EXPECT_EQ(plain, "");
}

// Only the name a key gives is looked up, and only in the PATH's absolute
// folders: a plugin in the working folder, named by a relative PATH entry,
// is not run; a name that could be a path is no plugin's.
TEST_F(PluginTest, OnlyANameIsLookedUpAndOnlyOnThePath)
{
    const fs::path here = fs::current_path();
    fs::current_path(dir / "bin");
    const std::string separator(1, kPathSeparator);
    for (const std::string& path : {std::string("."), std::string(), "bin" + separator + ".", separator}) {
        SetEnv("PATH", path);
        EXPECT_EQ(plugin::FindPlugin("zanfotest"), std::nullopt) << '"' << path << '"';
    }
    fs::current_path(here);
    SetEnv("PATH", dir / "bin");
#ifdef _WIN32
    EXPECT_EQ(plugin::FindPlugin("zanfotest"), (dir / "bin") + "\\" + kProgram);
#else
    EXPECT_EQ(plugin::FindPlugin("zanfotest"), Program(dir));
#endif

    std::string why;
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(age::PluginOfRecipient(recipient, why), "zanfotest");
    EXPECT_EQ(age::PluginOfIdentity(identity, why), "zanfotest");
    EXPECT_EQ(age::PluginOfRecipient(age::ToBech32("age1../../bin/sh", data, 4), why), std::nullopt);
    EXPECT_EQ(why, "a plugin name with characters a plugin's may not hold");
    EXPECT_EQ(age::PluginOfIdentity(age::ToBech32("age-plugin-a/b-", data, 4), why), std::nullopt);
    EXPECT_EQ(age::PluginOfRecipient(age::RecipientText(age::Identity::Generate().PublicKey()), why), std::nullopt);
    EXPECT_EQ(age::PluginOfRecipient(identity, why), std::nullopt);
    EXPECT_EQ(age::PluginOfIdentity(recipient, why), std::nullopt);
}
