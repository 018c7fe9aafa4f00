// zanfo-cli and people's keys: a key file made and read, files protected for
// public keys and opened with secret keys, both ways with the age command,
// and every refusal said with why.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "CliProcess.h"
#include "support/Hex.h"
#include "support/TempDir.h"

namespace {

std::string Line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The age command, quietly; true when it ended well.
bool Age(const std::string& args) { return std::system(("age " + args + " 2>/dev/null").c_str()) == 0; }

}  // namespace

// new-key writes a key file its owner alone may read, as age writes one, and
// prints its public key; never over an existing file. public-key prints the
// public key of each secret key, as age-keygen -y does.
TEST(CliKeys, ANewKeyFileAndItsPublicKey)
{
    TempDir dir;
    Result r = RunCli({"new-key", "-o", dir / "me.key"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string publicKey = Line(r.out);
    EXPECT_EQ(publicKey.size(), 62u);
    EXPECT_EQ(publicKey.rfind("age1", 0), 0u);
    struct stat st;
    ASSERT_EQ(::stat((dir / "me.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string file = ReadFile(dir / "me.key");
    EXPECT_NE(file.find("# public key: " + publicKey + "\nAGE-SECRET-KEY-1"), std::string::npos);

    r = RunCli({"new-key", "-o", dir / "me.key"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zanfo-cli: " + dir / "me.key" + " exists; a key file is never written over\n");
    EXPECT_EQ(ReadFile(dir / "me.key"), file);

    r = RunCli({"public-key", dir / "me.key"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, publicKey + "\n");
    if (std::system("command -v age-keygen >/dev/null") == 0) {
        ASSERT_EQ(std::system(("age-keygen -y '" + dir / "me.key" + "' > '" + dir / "theirs" + "'").c_str()), 0);
        EXPECT_EQ(ReadFile(dir / "theirs"), publicKey + "\n") << "age reads the key file as written";
    }
}

// Files for one and three people, at the lengths around a chunk's edge: each
// person's key opens them here and in age; what age protects for a key of
// Zanfo's (by -r, by -R, armored or not) opens here.
TEST(CliKeys, ForPeoplesKeysBothWaysWithAge)
{
    if (std::system("command -v age >/dev/null && command -v age-keygen >/dev/null") != 0)
        GTEST_SKIP() << "no age here";
    TempDir dir;
    for (const char* name : {"ana", "bruno", "carla"}) {
        const Result r = RunCli({"new-key", "-o", dir / name + ".key", "-q"});
        ASSERT_EQ(r.status, 0) << r.err;
        WriteFile(dir / name + ".pub", r.out);
    }
    ASSERT_EQ(std::system(("age-keygen -o '" + dir / "age.key" + "' 2>/dev/null").c_str()), 0);
    const std::string agePublic = Line(RunCli({"public-key", dir / "age.key"}).out);
    // Bruno and age's key in a file, as age -R takes one.
    WriteFile(dir / "people.txt", "# the team\n" + ReadFile(dir / "bruno.pub") + "\n\n" + agePublic + "\n");
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(65536), std::size_t(65537), std::size_t(3) << 20}) {
        const std::string what = std::to_string(size) + " bytes";
        const std::string plain = Pattern(size);
        WriteFile(dir / "plain", plain);
        Result r = RunCli({"codify", "-f", "--to", Line(ReadFile(dir / "ana.pub")), dir / "plain", "-o", dir / "one.age"});
        ASSERT_EQ(r.status, 0) << what << ": " << r.err;
        r = RunCli({"codify", "-f", "--to", Line(ReadFile(dir / "carla.pub")), "--to-file", dir / "people.txt", dir / "plain",
                    "-o", dir / "three.age"});
        ASSERT_EQ(r.status, 0) << what << ": " << r.err;
        const std::string three = ReadFile(dir / "three.age");
        std::size_t stanzas = 0;
        for (std::size_t at = three.find("\n-> X25519 "); at != std::string::npos; at = three.find("\n-> X25519 ", at + 1))
            ++stanzas;
        EXPECT_EQ(stanzas, 3u) << what;
        for (const auto& [file, key] : {std::pair{"one.age", "ana"}, {"three.age", "bruno"}, {"three.age", "carla"}}) {
            r = RunCli({"decodify", "-f", "--key", dir / key + ".key", dir / file, "-o", dir / "back"});
            EXPECT_EQ(r.status, 0) << what << " " << file << " " << key << ": " << r.err;
            EXPECT_TRUE(ReadFile(dir / "back") == plain) << what << " " << file << " " << key;
        }
        ASSERT_TRUE(Age("-d -i '" + dir / "age.key" + "' -o '" + dir / "by-age" + "' '" + dir / "three.age" + "'")) << what;
        EXPECT_TRUE(ReadFile(dir / "by-age") == plain) << what;
        std::remove((dir / "by-age").c_str());

        // age's files for Zanfo's keys.
        const std::string ana = Line(ReadFile(dir / "ana.pub"));
        for (const std::string& how : {"-r " + ana, "-a -r " + ana, "-R '" + dir / "people.txt" + "'"}) {
            ASSERT_TRUE(Age(how + " -o '" + dir / "theirs.age" + "' '" + dir / "plain" + "'")) << how;
            const std::string key = how.find("-R") != std::string::npos ? "bruno" : "ana";
            r = RunCli({"decodify", "-f", "--key", dir / "carla.key", "--key", dir / key + ".key", dir / "theirs.age",
                        "-o", dir / "back"});
            EXPECT_EQ(r.status, 0) << what << " " << how << ": " << r.err;
            EXPECT_TRUE(ReadFile(dir / "back") == plain) << what << " " << how;
            std::remove((dir / "theirs.age").c_str());
        }
    }
}

// A key file protected with a passphrase (age v1 with a passphrase, as age -p
// writes it) is opened with the passphrase, from where a password would come.
TEST(CliKeys, AKeyFileProtectedWithAPassphrase)
{
    TempDir dir;
    Result r = RunCli({"new-key", "-o", dir / "me.key", "-q"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string publicKey = Line(r.out);
    r = RunCli({"codify", "--format", "age", "--password-stdin", dir / "me.key", "-o", dir / "me.key.age"},
               "Lluvia de marzo\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ::chmod((dir / "me.key.age").c_str(), 0600);
    WriteFile(dir / "note", "for me");
    r = RunCli({"codify", "--to", publicKey, dir / "note"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = RunCli({"decodify", "--key", dir / "me.key.age", "--password-stdin", dir / "note.age", "-o", dir / "back"},
               "Lluvia de marzo\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "back"), "for me");
    r = RunCli({"public-key", dir / "me.key.age", "--password-stdin"}, "Lluvia de marzo\n");
    EXPECT_EQ(r.out, publicKey + "\n") << r.err;
    r = RunCli({"check", "--key", dir / "me.key.age", "--password-stdin", dir / "note.age"}, "not it\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zanfo-cli: the passphrase does not open the key file " + dir / "me.key.age" + "\n");
}

// Every refusal, with why, and nothing written: a public key mistyped, a list
// of keys that never ends, a key
// file another user may write, a line that is no key (never shown: it may be
// a secret), keys for the classic format, a file for keys opened with a
// password and the other way round, a stranger's key.
TEST(CliKeys, RefusedWithWhy)
{
    TempDir dir;
    const std::string publicKey = Line(RunCli({"new-key", "-o", dir / "me.key", "-q"}).out);
    RunCli({"new-key", "-o", dir / "stranger.key", "-q"});
    WriteFile(dir / "plain", "plain");
    std::string typo = publicKey;
    typo[20] = typo[20] == 'q' ? 'p' : 'q';
    WriteFile(dir / "bad.key", "# mine\nAGE-SECRET-KEY-1NOTAKEY\n");
    ::chmod((dir / "bad.key").c_str(), 0600);
    WriteFile(dir / "shared.key", ReadFile(dir / "me.key"));
    ::chmod((dir / "shared.key").c_str(), 0620);
    WriteFile(dir / "readable.key", ReadFile(dir / "me.key"));
    ::chmod((dir / "readable.key").c_str(), 0644);
    ASSERT_EQ(RunCli({"codify", "--to", publicKey, dir / "plain"}).status, 0);
    ASSERT_EQ(RunCli({"codify", "--format", "age", "--password-stdin", dir / "plain", "-o", dir / "pw.age"}, "pw\n").status, 0);
    ASSERT_EQ(RunCli({"codify", "--password-stdin", dir / "plain"}, "pw\n").status, 0);
    const std::string z = "zanfo-cli: ";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err, out;
    } cases[] = {
        {{"codify", "--to", typo, dir / "plain", "-o", dir / "x"}, "", 2,
         z + typo + " is no public key: its checksum does not hold (a character mistyped or missing)\n", ""},
        {{"codify", "--to-file", "/dev/zero", dir / "plain", "-o", dir / "x"}, "", 2,
         z + "cannot read the public keys in /dev/zero: too large for a key file\n", ""},
        {{"codify", "--to", publicKey, "--format", "classic", dir / "plain", "-o", dir / "x"}, "", 2,
         z + "people's keys are for the age format (--format age)\nTry 'zanfo-cli --help'.\n", ""},
        {{"decodify", "--key", dir / "shared.key", dir / "plain.age", "-o", dir / "x"}, "", 2,
         z + "cannot read the key file " + dir / "shared.key" + ": another user may write it\n", ""},
        {{"decodify", "--key", dir / "bad.key", dir / "plain.age", "-o", dir / "x"}, "", 2,
         z + dir / "bad.key" + ", line 2: no secret key: a character outside the keys' alphabet\n", ""},
        {{"decodify", "--password-stdin", dir / "plain.age", "-o", dir / "x"}, "pw\n", 1,
         z + dir / "plain.age" + " is protected for people's keys: open it with --key; nothing written\n", ""},
        {{"decodify", "--key", dir / "me.key", dir / "pw.age", "-o", dir / "x"}, "", 1,
         z + dir / "pw.age" + " is protected with a password, not for a key; nothing written\n", ""},
        {{"decodify", "--key", dir / "me.key", dir / "plain.xxx", "-o", dir / "x"}, "", 1,
         z + dir / "plain.xxx" + " is protected with a password, not for a key; nothing written\n", ""},
        {{"check", "--key", dir / "stranger.key", dir / "plain.age"}, "", 1, "", dir / "plain.age" + ": none of the keys given opens it\n"},
        {{"check", "--key", dir / "readable.key", dir / "plain.age"}, "", 0,
         z + "warning: other users may read the key file " + dir / "readable.key" + "\n",
         dir / "plain.age" + ": a key given opens it\n"},
    };
    for (const Case& c : cases) {
        const Result r = RunCli(c.args, c.input);
        const std::string what = c.args[0] + " " + c.args[1] + " " + c.args[2];
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_FALSE(std::filesystem::exists(dir / "x")) << what;
    }
    EXPECT_EQ(ReadFile(dir / "bad.key").find("NOTAKEY") != std::string::npos, true);
}
