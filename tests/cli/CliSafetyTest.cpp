// zanfo-cli tried as a hostile local user would: names that lead elsewhere,
// existing files, closed pipes, file-size limits, sudden death, and a failure
// at every file system call.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <random>
#include <thread>

#include "CliProcess.h"
#include "cli/Cli.h"
#include "support/Faults.h"
#include "support/Hex.h"
#include "support/Protect.h"
#include "support/Reaper.h"
#include "support/TempDir.h"

TEST(CliSafety, AnExistingOutputIsRefusedUnlessForcedOrConfirmed)
{
    TempDir dir;
    WriteFile(dir / "notes", "plain");
    WriteFile(dir / "notes.xxx", "earlier protected copy");
    Result r = RunCli({"codify", dir / "notes", "--password-stdin"}, "pw\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("notes.xxx exists; nothing written (--force replaces it)"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "notes.xxx"), "earlier protected copy");

    // On a terminal it asks, before the password; anything but y keeps the file.
    for (const char* answer : {"n\r", "\r", "yes\r"}) {
        TerminalCli cli({"codify", dir / "notes"});
        ASSERT_TRUE(cli.WaitFor("notes.xxx exists; replace it? [y/N] ")) << cli.Screen();
        EXPECT_EQ(cli.Screen().find("Password"), std::string::npos) << "asked before the password";
        cli.Type(answer);
        if (answer[0] == 'y') {
            ASSERT_TRUE(cli.WaitFor("Password: "));
            cli.Type("pw\r");
            ASSERT_TRUE(cli.WaitFor("Password again: "));
            cli.Type("pw\r");
            EXPECT_EQ(cli.Wait(), 0) << cli.Screen();
            EXPECT_EQ(ReadFile(dir / "notes.xxx"), Protect("pw", "plain"));
        } else {
            EXPECT_EQ(cli.Wait(), 2) << cli.Screen();
            EXPECT_EQ(ReadFile(dir / "notes.xxx"), "earlier protected copy");
        }
    }
    r = RunCli({"codify", dir / "notes", "--password-stdin", "--force"}, "other\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "notes.xxx"), Protect("other", "plain"));
}

TEST(CliSafety, StreamNamesAndForeignLinksAreNeverWritten)
{
    TempDir dir, shared;
    WriteFile(dir / "s.txt.xxx", Protect("pw", "attacker's bytes"));
    WriteFile(dir / "notes.txt", "my notes");
    std::vector<std::string> outputs = {"/dev/stdout", "/dev/stderr", "/dev/fd/1", "/proc/self/fd/1"};
    if (::geteuid() == 0) {
        ::chmod(shared.Path().c_str(), 01777);
        std::filesystem::create_symlink(dir / "notes.txt", shared / "report");
        ::lchown((shared / "report").c_str(), 65534, 65534);
        outputs.push_back(shared / "report");
    }
    for (const std::string& output : outputs) {
        const int raw = RunPrepared({"decodify", dir / "s.txt.xxx", "-o", output, "--password-stdin", "--force"}, [&] {
            Redirect(0, "/dev/null", O_RDONLY);
            Redirect(1, dir / "notes.txt", O_WRONLY | O_APPEND);
            Redirect(2, dir / "notes.txt", O_WRONLY | O_APPEND);
        });
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << output;
    }
    const std::string notes = ReadFile(dir / "notes.txt");
    EXPECT_EQ(notes.rfind("my notes", 0), 0u) << "the old content is still there: " << notes;
    EXPECT_EQ(notes.find("attacker"), std::string::npos);
    EXPECT_NE(notes.find("a stream or a device"), std::string::npos) << notes;
}

TEST(CliSafety, AFileSizeLimitOrAClosedPipeEndsTheRunWithAnError)
{
    TempDir dir;
    WriteFile(dir / "big", Pattern(1 << 20));
    WriteFile(dir / "big.xxx", "earlier");
    WriteFile(dir / "pw", "pw\n");
    const int limited = RunPrepared({"codify", dir / "big", "--password-stdin", "--force"}, [&] {
        Redirect(0, dir / "pw", O_RDONLY);
        Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
        const rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_TRUE(WIFEXITED(limited) && WEXITSTATUS(limited) == 2) << "not killed by SIGXFSZ: " << limited;
    EXPECT_NE(ReadFile(dir / "err").find("File too large"), std::string::npos) << ReadFile(dir / "err");
    EXPECT_EQ(ReadFile(dir / "big.xxx"), "earlier");

    // Standard error is a pipe nobody reads any more; an interrupt's message
    // to it must not kill the process before it has cleaned up.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ASSERT_EQ(::mkfifo((dir / "slow").c_str(), 0600), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe[1], 2);
        Redirect(0, dir / "pw", O_RDONLY);
        ::close(pipe[0]);
        ::execl(ZANFO_CLI, ZANFO_CLI, "codify", (dir / "slow").c_str(), "--password-stdin", nullptr);
        ::_exit(127);
    }
    ::close(pipe[1]);
    ::close(pipe[0]);
    const int writer = ::open((dir / "slow").c_str(), O_WRONLY);
    const std::string some = Pattern(20000);
    ASSERT_EQ(::write(writer, some.data(), some.size()), ssize_t(some.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::kill(pid, SIGINT);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ::close(writer);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 130) << "not killed by SIGPIPE: " << raw;
    EXPECT_EQ(dir.Listing(), "big big.xxx err pw slow ");
}

// Killed at any moment, a run leaves the earlier output whole or the new one
// complete, and no file holding plain text anywhere.
TEST(CliSafety, SuddenDeathLeavesNoPlainText)
{
    TempDir dir;
    const std::string plain = Pattern(6 << 20, 7);
    WriteFile(dir / "big.xxx", Protect("pw", plain));
    WriteFile(dir / "pw", "pw\n");
    std::mt19937 random(12345);
    const Reaper reaper;
    int old = 0, fresh = 0;
    for (int i = 0; i < 100; ++i) {
        WriteFile(dir / "big", "earlier plain file");
        const pid_t pid = ::fork();
        if (pid == 0) {
            Redirect(0, dir / "pw", O_RDONLY);
            Redirect(2, "/dev/null", O_WRONLY);
            ::execl(ZANFO_CLI, ZANFO_CLI, "decodify", (dir / "big.xxx").c_str(), "--password-stdin", "--force",
                    nullptr);
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        // Killed during a replace, its helper (which outlives it on purpose)
        // finishes the replace first.
        Reaper::KillAndWaitAll(pid);
        const std::string now = ReadFile(dir / "big");
        if (now == "earlier plain file") {
            ++old;
        } else {
            ASSERT_EQ(now.size(), plain.size()) << "run " << i;
            ASSERT_TRUE(now == plain) << "run " << i;
            ++fresh;
        }
        if (dir.Listing() != "big big.xxx pw ")
            for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                std::printf("left: %s %zu bytes, complete %d\n", e.path().filename().c_str(),
                            ReadFile(e.path()).size(), ReadFile(e.path()) == plain);
        ASSERT_EQ(dir.Listing(), "big big.xxx pw ") << "run " << i;
    }
    std::printf("killed 100 times: %d left the earlier file, %d the complete new one\n", old, fresh);
}

// zanfo-cli in a child of this test, with one file system call failed: for
// every call a run makes, and every kind of failure.
TEST(CliSafety, AFailureAtAnyCallLosesNothing)
{
    const std::string plain = Pattern(600 * 1024 + 3);
    const std::string protectedFile = Protect("pw", plain);
    struct Side {
        const char* command;
        std::string in, inBytes, out, result;
    };
    const Side sides[] = {{"codify", "plain", plain, "plain.xxx", protectedFile},
                          {"decodify", "plain.xxx", protectedFile, "plain", plain}};
    std::size_t runs = 0;
    for (const Side& side : sides) {
        // Runs the command in a child with `at` failed; returns its exit status.
        const auto run = [&](const TempDir& dir, std::size_t at, int fault, std::size_t* calls) {
            WriteFile(dir / side.in, side.inBytes);
            WriteFile(dir / side.out, "earlier output");
            GiveAttributes(dir / side.out);
            WriteFile(dir / "pw", "pw\n");
            int counted[2];
            EXPECT_EQ(::pipe(counted), 0);
            std::fflush(nullptr);  // the child must not print what this process has buffered
            const pid_t pid = ::fork();
            if (pid == 0) {
                Redirect(0, dir / "pw", O_RDONLY);
                Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
                FailNth faults(at, fault);
                zanfo::sys::faults = &faults;
                std::string a0 = "zanfo-cli", a1 = side.command, a2 = dir / side.in, a3 = "--password-stdin",
                            a4 = "--force";
                char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
                const int status = zanfo::cli::Main(5, argv);
                const std::size_t n = faults.Count();
                (void)!::write(counted[1], &n, sizeof n);
                ::_exit(status);
            }
            ::close(counted[1]);
            std::size_t n = 0;
            (void)!::read(counted[0], &n, sizeof n);
            ::close(counted[0]);
            if (calls) *calls = n;
            int raw = 0;
            ::waitpid(pid, &raw, 0);
            return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        };
        std::size_t calls = 0;
        {
            TempDir dir;
            ASSERT_EQ(run(dir, SIZE_MAX, 0, &calls), 0);
        }
        for (std::size_t at = 0; at < calls; ++at)
            for (const int fault : kInjectedFaults) {
                TempDir dir;
                const int status = run(dir, at, fault, nullptr);
                const std::string what = std::string(side.command) + ", call " + std::to_string(at) + " of " +
                                         std::to_string(calls) + ", fault " + FaultName(fault);
                const std::string now = ReadFile(dir / side.out);
                if (status == 0) {
                    EXPECT_EQ(now, side.result) << what;
                } else {
                    EXPECT_EQ(status, 2) << what;
                    EXPECT_EQ(now, "earlier output") << what;
                    EXPECT_NE(ReadFile(dir / "err"), "") << what << ": the user is told";
                }
                const std::string expected = side.in < side.out ? side.in + " " + side.out : side.out + " " + side.in;
                EXPECT_EQ(dir.Listing(), "err " + expected + " pw ") << what;
                ++runs;
            }
        std::printf("%s: %zu call points\n", side.command, calls);
    }
    std::printf("%zu runs\n", runs);
}
