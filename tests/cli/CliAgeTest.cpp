// zanfo-cli and the modern format: written on request, recognised by its
// bytes whatever the name, and a damaged file refused with nothing written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "CliProcess.h"
#include "support/Hex.h"
#include "support/Protect.h"
#include "support/TempDir.h"

namespace {

const std::string kPassword = "Пароль ζ";  // no code page holds it: the modern format takes any script

}  // namespace

// codify --format age writes NAME.age; decodify recognises it and writes
// NAME; check says the password opens it; a modern file named .xxx and a
// classic one named .age open by what they are; both kinds in one run.
TEST(CliAge, WrittenOnRequestAndRecognisedByItsBytes)
{
    TempDir dir;
    const std::string plain = Pattern(200'000);
    WriteFile(dir / "report.pdf", plain);
    Result r = RunCli({"codify", "--format", "age", dir / "report.pdf", "--password-stdin"}, kPassword + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = ReadFile(dir / "report.pdf.age");
    EXPECT_EQ(file.rfind("age-encryption.org/v1\n-> scrypt ", 0), 0u);
    EXPECT_NE(file.find(" 18\n"), std::string::npos);

    std::filesystem::rename(dir / "report.pdf", dir / "original");
    r = RunCli({"decodify", dir / "report.pdf.age", "--password-stdin"}, kPassword + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir / "report.pdf") == plain);

    // The names swapped: each is opened for what it is.
    std::filesystem::rename(dir / "report.pdf.age", dir / "modern.xxx");
    WriteFile(dir / "classic.age", Protect("abc", "classic text"));
    r = RunCli({"check", dir / "modern.xxx", dir / "classic.age", "--password-stdin"}, kPassword + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, dir / "modern.xxx" + ": the password opens it\n");
    EXPECT_NE(r.err.find(dir / "classic.age" + ": the password holds a character that files in the classic format "
                                               "cannot carry"),
              std::string::npos)
        << r.err;
    r = RunCli({"decodify", dir / "classic.age", "--password-stdin"}, "abc\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "classic"), "classic text");
    r = RunCli({"decodify", dir / "modern.xxx", "-o", dir / "again", "--password-stdin"}, kPassword + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(ReadFile(dir / "again") == plain);
}

// A wrong password and a damaged file are each status 1 with their own
// line; nothing is written, and an existing output stays as it was even when
// the damage is found only at the last chunk, after the plain text before it.
TEST(CliAge, WrongPasswordAndDamageWriteNothing)
{
    TempDir dir;
    const std::string plain = Pattern(3 * 1024 * 1024 + 5);
    WriteFile(dir / "data", plain);
    Result r = RunCli({"codify", "--format=age", dir / "data", "--password-stdin"}, "right\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string file = ReadFile(dir / "data.age");
    std::string lastChanged = file, headerChanged = file;
    lastChanged[file.size() - 3] ^= 1;
    headerChanged[file.find("---") - 2] ^= 1;  // the wrapped key's base64, still canonical or not
    WriteFile(dir / "last.age", lastChanged);
    WriteFile(dir / "cut.age", file.substr(0, file.size() - 65552 - 100));
    WriteFile(dir / "empty.age", "");
    WriteFile(dir / "data", "the earlier file");
    struct Case {
        const char* input;
        const char* password;
        std::string line;
    };
    const std::string kept = "; nothing written (" + dir / "data" + " is as it was)\n";
    const Case cases[] = {
        {"data.age", "wrong", ": the password does not open it; nothing written\n"},
        {"last.age", "right", " was changed or damaged after it was protected" + kept},
        {"cut.age", "right", " was changed or damaged after it was protected" + kept},
        {"empty.age", "right", ": not a protected file (shorter than 32 bytes); nothing written\n"},
    };
    for (const Case& c : cases) {
        r = RunCli({"decodify", dir / c.input, "-o", dir / "data", "-f", "--password-stdin"},
                   std::string(c.password) + "\n");
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.err, "zanfo-cli: " + dir / c.input + c.line);
        EXPECT_EQ(ReadFile(dir / "data"), "the earlier file") << c.input;
    }
    // check reads the whole file as decodify does; --verbose says what does
    // not hold, in the format's terms.
    r = RunCli({"check", dir / "last.age", "--password-stdin"}, "right\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zanfo-cli: " + dir / "last.age" + " was changed or damaged after it was protected\n");
    r = RunCli({"check", "--verbose", dir / "last.age", "--password-stdin"}, "right\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zanfo-cli: " + dir / "last.age" + " is damaged: a chunk's tag does not hold\n");
    // A free output name stays free, in Spanish too.
    ::setenv("LC_ALL", "es_ES.UTF-8", 1);
    r = RunCli({"decodify", dir / "last.age", "-o", dir / "free", "--password-stdin"}, "right\n");
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zanfo-cli: " + dir / "last.age" + " se cambió o se dañó después de protegerlo; no se "
                                                        "escribió nada\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "free"));
    EXPECT_EQ(dir.Listing(), "cut.age data data.age empty.age last.age ");
}

// The format is named for codify only, and only as one of the two.
TEST(CliAge, TheFormatOption)
{
    TempDir dir;
    WriteFile(dir / "a", "x");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"codify", "--format", "zip", dir / "a"}, "zanfo-cli: --format needs classic or age, not 'zip'\n"},
        {{"decodify", "--format", "age", dir / "a"},
         "zanfo-cli: --format is for codify; decodify and check tell a file's format by its bytes\n"},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(c.args, "pw\n");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.said + "Try 'zanfo-cli --help'.\n");
    }
    // The classic format stays the default, and is named too: "classic", as
    // the windows call it, or "legacy", its earlier name; the case is the user's.
    for (const char* name : {"classic", "legacy", "Classic", "LEGACY"}) {
        std::filesystem::remove(dir / "a.xxx");
        const Result r = RunCli({"codify", "--format", name, dir / "a", "--password-stdin"}, "pw\n");
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(ReadFile(dir / "a.xxx"), Protect("pw", "x")) << name;
    }
    const Result modern = RunCli({"codify", "--format", "AGE", dir / "a", "--password-stdin"}, "pw\n");
    ASSERT_EQ(modern.status, 0) << modern.err;
    EXPECT_EQ(ReadFile(dir / "a.age").rfind("age-encryption.org/v1\n", 0), 0u);
}

// The progress line says when a file's key is being derived (about a second
// for each file, whatever its size), for one file and for several at once.
TEST(CliAge, TheProgressLineShowsTheKeyDerivation)
{
    TempDir dir;
    WriteFile(dir / "a", "x");
    WriteFile(dir / "b", "y");
    for (const std::vector<std::string>& files : {std::vector<std::string>{dir / "a"}, {dir / "a", dir / "b"}}) {
        std::vector<std::string> args{"codify", "--format", "age", "-f", "--password-stdin", "--progress"};
        args.insert(args.end(), files.begin(), files.end());
        const Result r = Cli(args, "pw\n", false, true).Wait();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("deriving the key (about 1 s per file)"), std::string::npos) << r.err;
    }
}

// Ctrl-C (or SIGTERM) during a key derivation ends the run at once with 130,
// with the password wrong or right and whatever the command: a file of work
// factor 22 takes tens of seconds and 4 GiB to derive, and is not waited for.
TEST(CliAge, AnInterruptDuringTheKeyDerivationIsHeardAtOnce)
{
    TempDir dir;
    WriteFile(dir / "slow.age", "age-encryption.org/v1\n-> scrypt AAAAAAAAAAAAAAAAAAAAAA 22\n" + std::string(43, 'A') +
                                    "\n--- " + std::string(43, 'A') + "\n" + std::string(40, 'x'));
    // Resident memory past 64 MiB: scrypt's buffer is being filled. Under a
    // sanitizer, all of its 4 GiB: while the system is still handing
    // the derivation its memory, the process's own maps wait on the same
    // lock, and a sanitizer's allocator maps memory for a new size, so the interrupt's
    // unwinding waited seconds for it (a plain build needs no map there).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr long kDerivingKiB = 4 * 1024 * 1024 - 16 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    constexpr long kDerivingKiB = 4 * 1024 * 1024 - 16 * 1024;
#else
    constexpr long kDerivingKiB = 64 * 1024;
#endif
#else
    constexpr long kDerivingKiB = 64 * 1024;
#endif
    const auto deriving = [](pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) > kDerivingKiB;
        return false;
    };
    for (const char* command : {"decodify", "check"}) {
        for (const int sig : {SIGINT, SIGTERM}) {
            std::vector<std::string> args{command, dir / "slow.age", "--password-stdin"};
            if (std::string(command) == "decodify") args.insert(args.end(), {"-o", dir / "out"});
            Cli cli(args, "any\n");
            for (int i = 0; i < 6000 && !deriving(cli.Pid()); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(deriving(cli.Pid())) << command << ": the derivation never started";
            cli.Signal(sig);
            // The derivation alone would take far longer than this wait.
            int raw = 0;
            pid_t ended = 0;
            for (int i = 0; i < 1000 && ended == 0; ++i) {
                ended = ::waitpid(cli.Pid(), &raw, WNOHANG);
                if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (ended == 0) {
                cli.Signal(SIGKILL);
                ::waitpid(cli.Pid(), &raw, 0);
                ADD_FAILURE() << command << ": still deriving ten seconds after the interrupt";
            } else {
                EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 130) << command << " " << sig << ": " << raw;
            }
        }
    }
}

// Before a run of many files in the modern format, zanfo-cli says how long
// their keys alone will take (a second or so each, one at a time on one
// thread); not for a few.
TEST(CliAge, ALongRunOfKeysIsSaidBeforeItStarts)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "many");
    for (int n = 0; n < 20; ++n) WriteFile(dir / ("many/f" + std::to_string(n)), "x");
    WriteFile(dir / "empty", "\n");  // refused before anything runs: the notice is all there is to see
    ::chmod((dir / "empty").c_str(), 0600);
    Result r = RunCli({"codify", "--format", "age", "-T1", "-r", dir / "many", "--password-file", dir / "empty"});
    EXPECT_NE(r.err.find("20 files in the modern format: about 20 seconds for their keys alone"), std::string::npos)
        << r.err;
    r = RunCli({"codify", "--format", "age", "-T1", dir / "many/f1", dir / "many/f2", "--password-file", dir / "empty"});
    EXPECT_EQ(r.err.find("modern format"), std::string::npos) << r.err;
}
