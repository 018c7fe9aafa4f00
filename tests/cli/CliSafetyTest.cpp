// zanfo-cli tried as a hostile local user would: names that lead elsewhere,
// existing files, closed pipes, file-size limits, sudden death, and a failure
// at every file system call.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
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

// Restoring as root over another user's file (sudo in their folder) does not
// hand them the plain text: the restored file is root's, readable by root
// alone, and the run says the owner was not kept. A protected output keeps
// the owner it replaces.
TEST(CliSafety, ARestoredFileIsNeverHandedToAnotherUser)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root";
    TempDir dir;
    WriteFile(dir / "report.xxx", Protect("pw", "secret plans"));
    WriteFile(dir / "report", "their earlier file");
    ASSERT_EQ(::chown((dir / "report").c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod((dir / "report").c_str(), 0644), 0);
    const Result r = RunCli({"decodify", dir / "report.xxx", "--force", "--password-stdin"}, "pw\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zanfo-cli: note: the earlier " + dir / "report" +
                         " was another user's; the restored file is yours alone\n");
    struct stat st;
    ASSERT_EQ(::stat((dir / "report").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFile(dir / "report"), "secret plans");

    const Result again = RunCli({"codify", dir / "report", "--force", "--password-stdin"}, "pw\n");
    EXPECT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(::chown((dir / "report.xxx").c_str(), 65534, 65534), 0);
    EXPECT_EQ(RunCli({"codify", dir / "report", "--force", "--password-stdin", "-q"}, "pw\n").status, 0);
    ASSERT_EQ(::stat((dir / "report.xxx").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "a protected file keeps the owner of the file it replaces";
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
        ::execl(CliPath(), CliPath(), "codify", (dir / "slow").c_str(), "--password-stdin", nullptr);
        ::_exit(127);
    }
    ::close(pipe[1]);
    ::close(pipe[0]);
    const int writer = ::open((dir / "slow").c_str(), O_WRONLY);
    const std::string some = Pattern(20000);
    ASSERT_EQ(::write(writer, some.data(), some.size()), ssize_t(some.size()));
    // Interrupted mid-run: once it has read what was written (the open above
    // returned once it opened its input, its handlers long in place).
    int unread = 1;
    for (int i = 0; i < 60000 && ::ioctl(writer, FIONREAD, &unread) == 0 && unread > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(unread, 0);
    ::kill(pid, SIGINT);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ::close(writer);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 130) << "not killed by SIGPIPE: " << raw;
    EXPECT_EQ(dir.Listing(), "big big.xxx err pw slow ");
}

// Standard output a pipe nobody reads: a write that waits there ends at
// Ctrl-C, on one thread and spread over two (the write behind on a thread of
// its own).
TEST(CliSafety, AWriteToAPipeNobodyReadsEndsAtCtrlC)
{
    TempDir dir;
    WriteFile(dir / "big", Pattern(6 << 20));
    WriteFile(dir / "pw", "pw\n");
    for (const char* threads : {"-T1", "-T2"}) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipe[1], 1);
            ::close(pipe[0]);
            ::close(pipe[1]);
            ::execl(CliPath(), CliPath(), "codify", (dir / "big").c_str(), "-o", "-", threads, "--password-file",
                    (dir / "pw").c_str(), nullptr);
            ::_exit(127);
        }
        ::close(pipe[1]);
        // Waits until the pipe is full (but for a page): the next write waits for a reader.
        const long nearlyFull = ::fcntl(pipe[0], F_GETPIPE_SZ) - 4096;
        int unread = 0;
        for (int i = 0; i < 10000 && ::ioctl(pipe[0], FIONREAD, &unread) == 0 && unread < nearlyFull; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_GE(unread, nearlyFull) << threads;
        ::kill(pid, SIGINT);
        int raw = 0;
        pid_t ended = 0;
        for (int i = 0; i < 1000 && ended == 0; ++i) {
            ended = ::waitpid(pid, &raw, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            ADD_FAILURE() << threads << ": still waiting on the pipe ten seconds after Ctrl-C";
        } else {
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 130) << threads << ": " << raw;
        }
        ::close(pipe[0]);
    }
}

// Killed at any moment, a run leaves the earlier output whole or the new one
// complete, and no file holding plain text anywhere. Where the file system
// makes no unnamed files, a kill during the run may leave the new file's
// hidden name behind (as the README says), and nothing else.
TEST(CliSafety, SuddenDeathLeavesNoPlainText)
{
    TempDir dir;
    const std::string plain = Pattern(6 << 20, 7);
    WriteFile(dir / "big.xxx", Protect("pw", plain));
    WriteFile(dir / "pw", "pw\n");
    std::mt19937 random(12345);
    const Reaper reaper;
    for (const bool unnamed : {true, false}) {
        int old = 0, fresh = 0, hidden = 0;
        const int kills = unnamed ? 100 : 50;
        for (int i = 0; i < kills; ++i) {
            WriteFile(dir / "big", "earlier plain file");
            std::fflush(nullptr);
            const pid_t pid = ::fork();
            if (pid == 0) {
                Redirect(0, dir / "pw", O_RDONLY);
                Redirect(2, "/dev/null", O_WRONLY);
                if (unnamed) {
                    ::execl(CliPath(), CliPath(), "decodify", (dir / "big.xxx").c_str(), "--password-stdin",
                            "--force", nullptr);
                    ::_exit(127);
                }
                static FailCall noUnnamedFiles(zanfo::sys::Call::TmpFile, EOPNOTSUPP);
                zanfo::sys::faults = &noUnnamedFiles;
                std::string a0 = "zanfo-cli", a1 = "decodify", a2 = dir / "big.xxx", a3 = "--password-stdin",
                            a4 = "--force";
                char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
                ::_exit(zanfo::cli::Main(5, argv));
            }
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
            // Killed during a replace, its helper (which outlives it on purpose)
            // finishes the replace first.
            Reaper::KillAndWaitAll(pid);
            const std::string what = std::string(unnamed ? "" : "no unnamed files, ") + "run " + std::to_string(i);
            const std::string now = ReadFile(dir / "big");
            if (now == "earlier plain file") {
                ++old;
            } else {
                ASSERT_EQ(now.size(), plain.size()) << what;
                ASSERT_TRUE(now == plain) << what;
                ++fresh;
            }
            std::string listing = dir.Listing();
            for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
                const std::string name = e.path().filename();
                if (unnamed || !name.starts_with(".zanfo-")) continue;
                ++hidden;
                std::filesystem::remove(e.path());
                listing = dir.Listing();
            }
            if (listing != "big big.xxx pw ")
                for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
                    std::printf("left: %s %zu bytes, complete %d\n", e.path().filename().c_str(),
                                ReadFile(e.path()).size(), ReadFile(e.path()) == plain);
            ASSERT_EQ(listing, "big big.xxx pw ") << what;
        }
        std::printf("%s: killed %d times: %d left the earlier file, %d the complete new one, %d a hidden name\n",
                    unnamed ? "unnamed new files" : "no unnamed files", kills, old, fresh, hidden);
    }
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
    for (const bool unnamed : {true, false})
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
                // Without unnamed files the new output has a hidden name of its own.
                FailCall noUnnamedFiles(zanfo::sys::Call::TmpFile, EOPNOTSUPP, &faults);
                zanfo::sys::faults = unnamed ? static_cast<zanfo::sys::Faults*>(&faults) : &noUnnamedFiles;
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
                const std::string what = std::string(unnamed ? "" : "no unnamed files, ") + side.command +
                                         ", call " + std::to_string(at) + " of " +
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
        std::printf("%s%s: %zu call points\n", side.command, unnamed ? "" : " (no unnamed files)", calls);
    }
    std::printf("%zu runs\n", runs);
}

// Consent is about the file the user saw: a file put at a free output name
// while the password is typed stays, and so does one swapped for the file the
// user agreed to replace; two jobs of one run never share an output.
TEST(CliSafety, AnOutputIsWrittenOnlyAsItWasWhenChecked)
{
    TempDir dir;
    WriteFile(dir / "notes", "plain");
    const auto typePasswords = [](TerminalCli& cli) {
        ASSERT_TRUE(cli.WaitFor("Password again: ")) << cli.Screen();
        cli.Type("pw\r");
    };
    {
        TerminalCli cli({"codify", dir / "notes"});
        ASSERT_TRUE(cli.WaitFor("Password: ")) << cli.Screen();
        WriteFile(dir / "notes.xxx", "appeared while the password was typed");
        cli.Type("pw\r");
        typePasswords(cli);
        EXPECT_EQ(cli.Wait(), 2) << cli.Screen();
        EXPECT_NE(cli.Screen().find(dir / "notes.xxx" + " appeared after it was checked; nothing written"),
                  std::string::npos)
            << cli.Screen();
        EXPECT_EQ(ReadFile(dir / "notes.xxx"), "appeared while the password was typed");
    }
    {
        TerminalCli cli({"codify", dir / "notes"});
        ASSERT_TRUE(cli.WaitFor("exists; replace it? [y/N] ")) << cli.Screen();
        cli.Type("y\r");
        ASSERT_TRUE(cli.WaitFor("Password: ")) << cli.Screen();
        WriteFile(dir / "swap", "swapped in after the yes");
        std::filesystem::rename(dir / "swap", dir / "notes.xxx");
        cli.Type("pw\r");
        typePasswords(cli);
        EXPECT_EQ(cli.Wait(), 2) << cli.Screen();
        EXPECT_NE(cli.Screen().find(dir / "notes.xxx" + " changed after it was checked; nothing written"),
                  std::string::npos)
            << cli.Screen();
        EXPECT_EQ(ReadFile(dir / "notes.xxx"), "swapped in after the yes");
    }
    WriteFile(dir / "a.xxx", Protect("pw", "first"));
    WriteFile(dir / "a.XXX", Protect("pw", "second"));
    const Result r = RunCli({"decodify", dir / "a.xxx", dir / "a.XXX", "-T1", "--password-stdin"}, "pw\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir / "a is the output of " + dir / "a.xxx" + " too; nothing written for " + dir / "a.XXX"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 done, 0 refused, 1 failed"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "a"), "first");
}

// As cat: standard output onto the input would feed on itself or overwrite it.
TEST(CliSafety, StandardOutputOntoTheInputIsRefused)
{
    TempDir dir;
    WriteFile(dir / "pw", "pw\n");
    for (const int flags : {O_WRONLY | O_APPEND, O_RDWR}) {
        WriteFile(dir / "loop", "data");
        const int raw = RunPrepared({"codify", dir / "loop", "-o", "-", "--password-stdin"}, [&] {
            Redirect(0, dir / "pw", O_RDONLY);
            Redirect(1, dir / "loop", flags);
            Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
        });
        EXPECT_EQ(ExitStatus(raw), 2) << flags;
        EXPECT_EQ(ReadFile(dir / "loop"), "data") << flags;
        EXPECT_NE(ReadFile(dir / "err").find(dir / "loop: standard output is this very file; nothing written"),
                  std::string::npos)
            << ReadFile(dir / "err");
    }
}

// An input truncated, grown or rewritten while it is read gives no output:
// the earlier output stays, the user is told, the status says so.
TEST(CliSafety, AnInputThatChangesWhileItIsReadGivesNoOutput)
{
    const std::string plain = Pattern(700 * 1024, 5);
    struct Change {
        const char* what;
        std::function<void(const std::string& path)> act;
    };
    const Change changes[] = {
        {"truncated", [](const std::string& path) { (void)!::truncate(path.c_str(), 1000); }},
        {"grown",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             (void)!::write(fd, "more", 4);
             ::close(fd);
         }},
        {"rewritten in place",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY);
             (void)!::pwrite(fd, "X", 1, 500000);
             ::close(fd);
         }},
    };
    for (const Change& change : changes)
        for (const bool decode : {false, true}) {
            TempDir dir;
            const std::string in = dir / (decode ? "f.xxx" : "f"), out = dir / (decode ? "f" : "f.xxx");
            WriteFile(in, decode ? Protect("pw", plain) : plain);
            WriteFile(out, "earlier output");
            WriteFile(dir / "pw", "pw\n");
            OnCall meddle(zanfo::sys::Call::Read, 2, [&] { change.act(in); });
            const int raw = MainInChild({decode ? "decodify" : "codify", in, "--password-stdin", "--force", "-T1"},
                                        &meddle, [&] {
                                            Redirect(0, dir / "pw", O_RDONLY);
                                            Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
                                        });
            const std::string what = std::string(change.what) + (decode ? ", decodify" : ", codify");
            EXPECT_EQ(ExitStatus(raw), 2) << what;
            EXPECT_EQ(ReadFile(out), "earlier output") << what;
            EXPECT_NE(ReadFile(dir / "err").find(in + " changed while it was read; nothing written (" + out +
                                                 " is as it was)"),
                      std::string::npos)
                << what << ": " << ReadFile(dir / "err");
            EXPECT_EQ(dir.Listing(), decode ? "err f f.xxx pw " : "err f f.xxx pw ") << what;
        }
}

// Names with escape sequences, newlines or bytes that are no UTF-8 are printed
// quoted, so that no name can set the terminal's title, clear it, colour it
// or forge a line of zanfo-cli's own.
// An output that cannot be made when the run comes to it (its folder closed
// meanwhile, here the new file refused through the seam) is named as the
// output, with the system's reason; the input is not blamed.
TEST(CliSafety, AnOutputThatCannotBeMadeIsNamedAsTheOutput)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    WriteFile(dir / "pw", "pw\n");
    FailCall refused(zanfo::sys::Call::TmpFile, EACCES);
    const int raw = MainInChild({"codify", dir / "in", "--password-stdin"}, &refused, [&] {
        Redirect(0, dir / "pw", O_RDONLY);
        Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(ExitStatus(raw), 2);
    EXPECT_EQ(ReadFile(dir / "err"), "zanfo-cli: cannot write " + dir / "in.xxx" + ": Permission denied\n");
    EXPECT_EQ(dir.Listing(), "err in pw ");
}

TEST(CliSafety, NamesThatWouldSpeakToTheTerminalAreQuoted)
{
    TempDir dir;
    // Each name, and how it is printed after the folder's path, in quotes
    // that a shell takes back: '...' for plain text, $'...' for the rest.
    const std::pair<std::string, std::string> names[] = {
        {"\033]0;pwned\007.xxx", "'$'\\033'']0;pwned'$'\\007''.xxx'"},
        {"\033[2J\033[31mred.xxx", "'$'\\033''[2J'$'\\033''[31mred.xxx'"},
        {"\x9b" "31mcsi.xxx", "'$'\\233''31mcsi.xxx'"},
        {"x.xxx: the password opens it\nforged.xxx", "x.xxx: the password opens it'$'\\012''forged.xxx'"},
        {"caf\xe9.xxx", "caf'$'\\351''.xxx'"},
        {"gpj.\xe2\x80\xae" "exe.xxx", "gpj.'$'\\342\\200\\256''exe.xxx'"},
        {"del\x7f.xxx", "del'$'\\177''.xxx'"},
        {"isolate\xe2\x81\xa6" "fdp.xxx", "isolate'$'\\342\\201\\246''fdp.xxx'"},  // U+2066
        {"pop\xe2\x81\xa9" "fdp.xxx", "pop'$'\\342\\201\\251''fdp.xxx'"},          // U+2069
    };
    // One line, with nothing in it that a terminal would act on.
    const auto oneQuietLine = [](const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '\n' ? i + 1 != text.size() : c < 0x20 || c == 0x7F || c == 0x9B) return false;
        }
        return !text.empty() && text.back() == '\n';
    };
    for (const auto& [name, quoted] : names) {
        WriteFile(dir / name, Protect("other", "x"));
        const Result check = RunCli({"check", dir / name, "--password-stdin"}, "pw\n");
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.out, "'" + dir.Path() + "/" + quoted + ": the password does not open it\n");
        EXPECT_TRUE(oneQuietLine(check.out)) << check.out;
        const Result decodify = RunCli({"decodify", dir / name, "-o", dir / "out", "--password-stdin"}, "pw\n");
        EXPECT_EQ(decodify.status, 1);
        EXPECT_TRUE(oneQuietLine(decodify.err)) << decodify.err;
        const Result codify = RunCli({"codify", dir / name, "--password-stdin", "-q"}, "pw\n");
        EXPECT_EQ(codify.status, 0) << codify.err;
        std::filesystem::remove(dir / name);
        std::filesystem::remove(dir / (name + ".xxx"));
        const Result missing = RunCli({"codify", dir / name, "--password-stdin"}, "pw\n");
        EXPECT_EQ(missing.err, "zanfo-cli: cannot open '" + dir.Path() + "/" + quoted + ": No such file or directory\n");
    }
}

// A FIFO named as the output is refused, --force or not, and stays a FIFO:
// only a regular file is ever replaced.
TEST(CliSafety, AnOutputThatIsNoRegularFileIsRefusedEvenWhenForced)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    const Result r = RunCli({"codify", dir / "in", "-o", dir / "fifo", "--force", "--password-stdin"}, "pw\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write " + dir / "fifo" + ": it is not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_EQ(dir.Listing(), "fifo in ");
}

// Standard streams closed at start are opened on /dev/null, every one of
// them: otherwise the first files opened take their numbers, and a message or
// protected bytes go into them.
TEST(CliSafety, ClosedStandardStreamsAreOpenedOnDevNull)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    WriteFile(dir / "pw", "pw\n");
    ::chmod((dir / "pw").c_str(), 0644);  // a warning for standard error
    for (const std::vector<int>& closed : {std::vector<int>{0, 1, 2}, {1, 2}, {2}, {1}}) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            for (const int fd : closed) ::close(fd);
            std::string a0 = "zanfo-cli", a1 = "codify", a2 = dir / "in", a3 = "-o", a4 = dir / "in.xxx",
                        a5 = "--password-file", a6 = dir / "pw", a7 = "--force";
            char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data(), a6.data(), a7.data(),
                            nullptr};
            const int status = zanfo::cli::Main(8, argv);
            // Where each standard stream leads once the run is over.
            std::string where;
            for (int fd = 0; fd <= 2; ++fd) {
                char path[256] = {};
                (void)!::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
                where += std::to_string(fd) + ":" + path + " ";
            }
            (void)!::write(report[1], where.data(), where.size());
            ::_exit(status);
        }
        ::close(report[1]);
        char buffer[1024] = {};
        (void)!::read(report[0], buffer, sizeof buffer - 1);
        ::close(report[0]);
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        EXPECT_EQ(ExitStatus(raw), 0);
        for (const int fd : closed)
            EXPECT_NE(std::string(buffer).find(std::to_string(fd) + ":/dev/null "), std::string::npos)
                << fd << " of " << closed.size() << " closed: " << buffer;
        EXPECT_EQ(ReadFile(dir / "in.xxx"), Protect("pw", "data"));
        EXPECT_EQ(ReadFile(dir / "pw"), "pw\n");
    }
}

// The replace's steps run in a helper that outlives the run: killed exactly
// between them (the new file linked in under a hidden name, not yet at the
// output name), the run leaves the new file complete at its name and nothing
// else behind.
TEST(CliSafety, KilledBetweenTheStepsOfAReplaceTheHelperFinishesIt)
{
    // Kills the run at its first rename (the exchange), and lets the rename go on.
    class KillAtRename final : public zanfo::sys::Faults {
    public:
        int Next(zanfo::sys::Call call) override
        {
            if (call != zanfo::sys::Call::Exchange || done_) return 0;
            done_ = true;
            ::kill(run_, SIGKILL);
            ::usleep(100000);  // long enough for the kill to land
            return 0;
        }
        pid_t run_ = 0;
        bool done_ = false;
    };
    TempDir dir;
    const std::string plain = Pattern(300000, 9);
    WriteFile(dir / "big.xxx", Protect("pw", plain));
    WriteFile(dir / "pw", "pw\n");
    for (const bool unnamed : {true, false}) {
        WriteFile(dir / "big", "earlier plain file");
        const Reaper reaper;
        KillAtRename kill;
        FailCall noUnnamedFiles(zanfo::sys::Call::TmpFile, EOPNOTSUPP, &kill);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            kill.run_ = ::getpid();
            zanfo::sys::faults = unnamed ? static_cast<zanfo::sys::Faults*>(&kill) : &noUnnamedFiles;
            Redirect(0, dir / "pw", O_RDONLY);
            Redirect(2, "/dev/null", O_WRONLY);
            std::string a0 = "zanfo-cli", a1 = "decodify", a2 = dir / "big.xxx", a3 = "--password-stdin", a4 = "--force";
            char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
            ::_exit(zanfo::cli::Main(5, argv));
        }
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
        const std::string what = unnamed ? "unnamed new file" : "hidden named new file";
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << what << ": killed at the rename";
        EXPECT_TRUE(ReadFile(dir / "big") == plain) << what;
        EXPECT_EQ(dir.Listing(), "big big.xxx pw ") << what;
    }
}

// -r goes through each folder once, however often it shows below itself.
TEST(CliSafety, RecursiveVisitsAFolderMountedInsideItselfOnce)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
    TempDir dir;
    std::filesystem::create_directories(dir / "tree/sub/loop");
    WriteFile(dir / "tree/sub/notes", "notes");
    ASSERT_EQ(::mount((dir / "tree").c_str(), (dir / "tree/sub/loop").c_str(), nullptr, MS_BIND, nullptr), 0);
    const Result r = RunCli({"codify", "-r", dir / "tree", "--password-stdin"}, "pw\n");
    ::umount2((dir / "tree/sub/loop").c_str(), MNT_DETACH);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "one file, one job";
    EXPECT_EQ(ReadFile(dir / "tree/sub/notes.xxx"), Protect("pw", "notes"));
}

// codify -r in a folder another user can write: a file swapped for a link to
// the victim's key while the password is asked is refused, and no protected
// copy of the key lands in that folder.
TEST(CliSafety, RecursiveRefusesAFileSwappedForALinkWhileThePasswordIsAsked)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "shared/sub");
    WriteFile(dir / "shared/sub/notes", "shared notes");
    WriteFile(dir / "shared/list", "a list");
    WriteFile(dir / "id_ed25519", "the victim's key");
    TerminalCli cli({"codify", "-r", dir / "shared"});
    ASSERT_TRUE(cli.WaitFor("Password: ")) << cli.Screen();
    std::filesystem::remove(dir / "shared/sub/notes");
    std::filesystem::create_symlink(dir / "id_ed25519", dir / "shared/sub/notes");
    cli.Type("pw\r");
    ASSERT_TRUE(cli.WaitFor("Password again: ")) << cli.Screen();
    cli.Type("pw\r");
    EXPECT_EQ(cli.Wait(), 2) << cli.Screen();
    const std::string refused = "cannot open " + (dir / "shared/sub/notes");
    EXPECT_NE(cli.Screen().find(refused + ": it is no longer the file found in its folder"), std::string::npos)
        << cli.Screen();
    EXPECT_NE(cli.Screen().find("1 done, 0 refused, 1 failed"), std::string::npos) << cli.Screen();
    EXPECT_FALSE(std::filesystem::exists(dir / "shared/sub/notes.xxx"));
    EXPECT_EQ(ReadFile(dir / "shared/list.xxx"), Protect("pw", "a list"));
}

// A crash in the middle of a run (here SIGABRT while the input is still to
// come, the password read) leaves no core file: the process is not dumpable
// while it holds secrets. Asked for debugging (ZANFO_CORE_DUMPS=1) it is, and
// the dump shows the password: the look is the right one.
TEST(CliSafety, ACrashMidRunLeavesNoCoreDumpUnlessAskedForDebugging)
{
    const std::string password = "Core-Dump-Test-5531";
    for (const bool debugging : {true, false}) {
        TempDir dir;
        ASSERT_EQ(::mkfifo((dir / "input").c_str(), 0600), 0);
        int pw[2];
        ASSERT_EQ(::pipe(pw), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
            if (::chdir(dir.Path().c_str()) != 0) ::_exit(127);
            ::dup2(pw[0], 3);
            if (debugging)
                ::setenv("ZANFO_CORE_DUMPS", "1", 1);
            else
                ::unsetenv("ZANFO_CORE_DUMPS");
            ::execl(CliPath(), CliPath(), "codify", "input", "-o", "out.xxx", "--password-fd", "3", nullptr);
            ::_exit(127);
        }
        ::close(pw[0]);
        const std::string line = password + "\n";
        ASSERT_EQ(::write(pw[1], line.data(), line.size()), ssize_t(line.size()));
        // The input is opened once the password is in: then it is mid-run.
        const int input = ::open((dir / "input").c_str(), O_WRONLY);
        ASSERT_GE(input, 0);
        ::kill(pid, SIGABRT);
        int raw = 0;
        ::waitpid(pid, &raw, 0);
        ::close(input);
        ::close(pw[1]);
        ASSERT_TRUE(WIFSIGNALED(raw));
        std::string core;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().starts_with("core")) core = ReadFile(entry.path().string());
        if (debugging) {
            if (!WCOREDUMP(raw)) GTEST_SKIP() << "this system takes no core dumps (core_pattern)";
            if (!core.empty()) {
                EXPECT_NE(core.find(password), std::string::npos) << "the dump holds the password";
            }
        } else {
            EXPECT_FALSE(WCOREDUMP(raw)) << "a core dump was taken";
            EXPECT_EQ(core.find(password), std::string::npos);
        }
    }
}

// New files are flushed to the disk together as the run ends, one flush of
// their file system: a flush that fails then is an error, said and counted,
// though every file was written. A file that replaces another still has its
// data flushed before the earlier one goes: failing there, the earlier stays.
TEST(CliSafety, TheFlushAtTheRunsEndIsChecked)
{
    TempDir dir;
    for (const char* name : {"a", "b", "c"}) WriteFile(dir / name, std::string("plain ") + name);
    WriteFile(dir / "c.xxx", "earlier");
    WriteFile(dir / "pw", "pw\n");
    FailCall flush(zanfo::sys::Call::Fsync, EIO);
    const int raw = MainInChild({"codify", dir / "a", dir / "b", "--password-file", dir / "pw", "-T1"}, &flush, [&] {
        Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(ExitStatus(raw), 2);
    EXPECT_NE(ReadFile(dir / "err").find("the files written may not be on the disk: Input/output error"),
              std::string::npos)
        << ReadFile(dir / "err");
    EXPECT_EQ(ReadFile(dir / "a.xxx"), Protect("pw", "plain a"));
    EXPECT_EQ(ReadFile(dir / "b.xxx"), Protect("pw", "plain b"));

    const int replace = MainInChild({"codify", dir / "c", "--force", "--password-file", dir / "pw"}, &flush, [&] {
        Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
    });
    EXPECT_EQ(ExitStatus(replace), 2);
    EXPECT_EQ(ReadFile(dir / "c.xxx"), "earlier");
}
