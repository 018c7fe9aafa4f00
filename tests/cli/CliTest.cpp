// zanfo-cli driven as a user or a script would: a real process, real files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "codec/ProtectedFile.h"
#include "crypto/Blowfish.h"
#include "support/Hex.h"
#include "support/Protect.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "CliProcess.h"


TEST(Cli, CodifyAndDecodifyByTheDefaultNames)
{
    TempDir dir;
    const std::string plain = Pattern(8195);
    WriteFile(dir / "report.doc", plain);

    Result r = RunCli({"codify", dir / "report.doc", "--password-stdin"}, "Seña\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The password is taken as Windows-1252: "Seña" is the bytes 53 65 F1 61.
    EXPECT_EQ(ReadFile(dir / "report.doc.xxx"), Protect("Se\xF1" "a", plain));

    std::filesystem::remove(dir / "report.doc");
    r = RunCli({"decodify", "--password-stdin", dir / "report.doc.xxx"}, "Seña\r\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "report.doc"), plain);
    EXPECT_EQ(std::filesystem::status(dir / "report.doc").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(dir.Listing(), "report.doc report.doc.xxx ");
}

TEST(Cli, EmptyLineIsTheEmptyPasswordAndNoLineIsAnError)
{
    TempDir dir;
    WriteFile(dir / "a", "abc");
    EXPECT_EQ(RunCli({"codify", dir / "a", "--password-stdin"}, "\n").status, 0);
    EXPECT_EQ(ReadFile(dir / "a.xxx"), Protect("", "abc"));

    const Result r = RunCli({"codify", dir / "a", "-o", dir / "b", "--password-stdin"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no password"), std::string::npos) << r.err;
    EXPECT_EQ(dir.Listing(), "a a.xxx ");
}

TEST(Cli, WrongPasswordLeavesTheExistingOutputAsItWas)
{
    TempDir dir;
    WriteFile(dir / "x.xxx", Protect("right", Pattern(100)));
    WriteFile(dir / "x", "precious");
    const Result r = RunCli({"decodify", dir / "x.xxx", "--password-stdin", "--force"}, "wrong\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("wrong password"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "x"), "precious");
    EXPECT_EQ(dir.Listing(), "x x.xxx ");
}

TEST(Cli, ErrorsAreReportedAndLoseNothing)
{
    TempDir dir;
    WriteFile(dir / "plain", "data");
    WriteFile(dir / "short.xxx", Protect("pw", "").substr(0, 20));
    WriteFile(dir / "short", "precious");
    std::filesystem::create_symlink(dir / "plain", dir / "link");

    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
        const char* message;
    };
    const Case cases[] = {
        {{"decodify", dir / "plain"}, "pw\n", "cannot guess the output name"},
        {{"codify", dir / "plain", "-o", dir / "plain"}, "pw\n", "same file"},
        {{"codify", dir / "plain", "-o", dir / "link"}, "pw\n", "same file"},
        {{"codify", dir / "plain", "-o", dir.Path() + "/./plain"}, "pw\n", "same file"},
        {{"codify", dir / "missing"}, "pw\n", "cannot open"},
        {{"codify", dir / "plain", "-o", dir / "no/such/folder"}, "pw\n", "cannot write"},
        {{"codify", dir / "plain", "-o", dir.Path()}, "pw\n", "cannot write"},
        {{"decodify", dir / "short.xxx", "--password-stdin", "--force"}, "pw\n", "Read beyond end of file"},
        {{"codify", dir / "plain", "-o", dir / "p2", "--password-stdin"}, "日本\n", "Windows-1252"},
        {{"codify", dir / "plain", "-o", dir / "p2"}, "", "no terminal"},
        {{}, "", "say codify or decodify"},
        {{"protect", "x"}, "", "unknown command"},
        {{"codify"}, "", "no input file"},
        {{"codify", "a", "b", "-o", "c"}, "", "several inputs"},
        {{"codify", "--bogus", "a"}, "", "unknown option"},
    };
    for (const auto& c : cases) {
        const Result r = RunCli(c.args, c.stdinText, /*detached=*/true);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
    }
    EXPECT_EQ(ReadFile(dir / "plain"), "data");
    EXPECT_EQ(ReadFile(dir / "short"), "precious");
    EXPECT_EQ(dir.Listing(), "link plain short short.xxx ");
}

TEST(Cli, HelpExplainsItself)
{
    const Result r = RunCli({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* part : {"zanfo-cli codify", "zanfo-cli decodify", "--password-stdin", "Exit status"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST(Cli, SeveralInputsGoOnPastAFailureAndReportTheWorst)
{
    TempDir dir;
    WriteFile(dir / "one", "1");
    WriteFile(dir / "two", "22");
    WriteFile(dir / "bad.xxx", Protect("other", "x"));
    Result r = RunCli({"codify", "--password-stdin", dir / "one", dir / "missing", dir / "two"}, "pw\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("2 done, 0 refused, 1 failed"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "two.xxx"), Protect("pw", "22"));

    std::filesystem::remove(dir / "one");
    r = RunCli({"decodify", "--password-stdin", dir / "one.xxx", dir / "bad.xxx"}, "pw\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("1 done, 1 refused, 0 failed"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "one"), "1");
    EXPECT_FALSE(std::filesystem::exists(dir / "bad"));
}

TEST(Cli, InterruptLeavesNoPartialFile)
{
    TempDir dir;
    const std::string fifo = dir / "slow";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(dir / "slow.xxx", "precious");

    Cli cli({"codify", fifo, "-o", dir / "slow.xxx", "--password-stdin", "--force"}, "pw\n");
    const int writer = ::open(fifo.c_str(), O_WRONLY);  // waits until zanfo-cli opens it
    ASSERT_GE(writer, 0);
    const std::string some = Pattern(20000);
    ASSERT_EQ(::write(writer, some.data(), some.size()), ssize_t(some.size()));
    // Wait for the run to be under way: its new, unnamed file is open in the folder.
    for (int i = 0; i < 500 && !cli.WritesInto(dir.Path()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(cli.WritesInto(dir.Path()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    cli.Signal(SIGINT);
    const Result r = cli.Wait();
    ::close(writer);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir / "slow.xxx"), "precious");
    EXPECT_EQ(dir.Listing(), "slow slow.xxx ");
}

TEST(Cli, FullDiskKeepsTheExistingOutput)
{
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    WriteFile(dir / "big", Pattern(200000));
    WriteFile(disk.Dir() / "big.xxx", "precious");
    const Result r =
        RunCli({"codify", dir / "big", "-o", disk.Dir() / "big.xxx", "--password-stdin", "--force"}, "pw\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Disk full"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(disk.Dir() / "big.xxx"), "precious");
    EXPECT_EQ(disk.Dir().Listing(), "big.xxx ");
}

TEST(Cli, ProgressIsDrawnOnlyOnATerminal)
{
    TempDir dir;
    WriteFile(dir / "big", Pattern(3 << 20));
    Result r = Cli({"codify", dir / "big", "--password-stdin", "--progress"}, "pw\n", false, true).Wait();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(dir / "big" + " 100%"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\n') << "the line is finished when the file is done";

    r = RunCli({"codify", dir / "big", "-o", dir / "again.xxx", "--password-stdin", "--progress"}, "pw\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "") << "nothing is drawn into a file or a pipe";
}
