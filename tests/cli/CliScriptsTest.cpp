// zanfo-cli as scripts and terminal users expect it: closed and redirected
// streams, the prompt under Ctrl-Z and Ctrl-C, password sources, standard
// streams as files, check and -r.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>

#include <filesystem>
#include <thread>

#include "CliProcess.h"
#include "support/Hex.h"
#include "support/Protect.h"
#include "support/TempDir.h"

// ThreadSanitizer holds an asynchronous signal back until the process next
// enters one of its interceptors, and under load one Ctrl-Z in ten never
// reaches the handler at all (the plain build: none in a thousand, same load).
// There the stop under Ctrl-Z is left to the other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZANFO_SIGNALS_HELD_BACK 1
#endif
#endif

namespace {


// A process's state letter in /proc: 'T' when stopped.
[[maybe_unused]] char State(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

bool EchoIsOn(int terminal)
{
    termios mode;
    ::tcgetattr(terminal, &mode);
    return mode.c_lflag & ECHO;
}

}  // namespace

TEST(CliScripts, AClosedStandardInputIsNeverTakenForAFile)
{
    TempDir dir;
    WriteFile(dir / "diary.txt", "first line\nthe rest\n");
    const int raw = RunPrepared({"codify", "--password-stdin", dir / "diary.txt"}, [&] {
        ::close(0);
        Redirect(2, dir / "err", O_WRONLY | O_CREAT);
    });
    EXPECT_EQ(ExitStatus(raw), 2);
    EXPECT_EQ(ReadFile(dir / "err"), "zanfo-cli: no password line to read (an empty line is the empty password)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "diary.txt.xxx"));
}

TEST(CliScripts, APasswordLineIsReadNoFurtherThanAPasswordReaches)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    const int raw = RunPrepared({"codify", "--password-stdin", dir / "a"}, [&] {
        Redirect(0, "/dev/zero", O_RDONLY);  // a line that never ends
        Redirect(2, dir / "err", O_WRONLY | O_CREAT);
    });
    EXPECT_EQ(ExitStatus(raw), 2);
    EXPECT_NE(ReadFile(dir / "err").find("longer than 255 characters"), std::string::npos);
    // 255 characters are a password, in one byte or three each.
    std::string longest;
    for (int i = 0; i < 255; ++i) longest += i % 2 ? "€" : "a";
    EXPECT_EQ(RunCli({"codify", "--password-stdin", dir / "a"}, longest + "\n").status, 0);
    std::string bytes;
    for (int i = 0; i < 255; ++i) bytes += i % 2 ? '\x80' : 'a';
    EXPECT_EQ(ReadFile(dir / "a.xxx"), Protect(bytes, "a"));
}

TEST(CliScripts, OnePasswordForAllInputsIsCheckedBeforeAnyIsTouched)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    const Result r = RunCli({"codify", "--password-stdin", dir / "a", dir / "b"}, "π\n\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.Listing(), "a b ") << "the second line is never taken for the second file";
}

TEST(CliScripts, TheTerminalPromptKeepsEchoOffAcrossCtrlZAndAsksAgainOnAMismatch)
{
    TempDir dir;
    WriteFile(dir / "notes", "notes");
    TerminalCli cli({"codify", dir / "notes"}, /*asJob=*/true);
    ASSERT_TRUE(cli.WaitFor("Password: "));
    EXPECT_FALSE(EchoIsOn(cli.Master()));
#ifndef ZANFO_SIGNALS_HELD_BACK
    cli.Type("\x1a");  // Ctrl-Z: the process stops with echo back on, for the shell
    for (int i = 0; i < 1000 && State(cli.Job()) != 'T'; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(State(cli.Job()), 'T');
    EXPECT_TRUE(EchoIsOn(cli.Master()));
    ::kill(cli.Job(), SIGCONT);  // fg
    for (int i = 0; i < 1000 && EchoIsOn(cli.Master()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(EchoIsOn(cli.Master()));
#endif
    cli.Type("first-try\r");
    ASSERT_TRUE(cli.WaitFor("Password again: "));
    cli.Type("frist-try\r");
    ASSERT_TRUE(cli.WaitFor("The two differ; once more."));
    ASSERT_TRUE(cli.WaitFor("Password: ", 2));
    cli.Type("second\r");
    ASSERT_TRUE(cli.WaitFor("Password again: ", 2));
    cli.Type("second\r");
    EXPECT_EQ(cli.Wait(), 0) << cli.Screen();
    EXPECT_EQ(cli.Screen().find("try"), std::string::npos) << "nothing typed was echoed: " << cli.Screen();
    EXPECT_EQ(ReadFile(dir / "notes.xxx"), Protect("second", "notes"));
}

TEST(CliScripts, CtrlCAtThePromptOrWhileWaitingOnAPipeIsAnInterrupt)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    WriteFile(dir / "pw", "pw\n");
    ::chmod((dir / "pw").c_str(), 0600);
    {
        TerminalCli cli({"codify", dir / "pipe", "-o", dir / "out.xxx", "--password-file", dir / "pw"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // blocked opening the pipe
        cli.Type("\x03");
        EXPECT_EQ(cli.Wait(), 130) << cli.Screen();
        EXPECT_NE(cli.Screen().find("zanfo-cli: " + dir / "pipe" + ": interrupted"), std::string::npos) << cli.Screen();
    }
    {
        TerminalCli cli({"decodify", dir / "pipe", "-o", dir / "out"});
        ASSERT_TRUE(cli.WaitFor("Password: "));
        cli.Type("\x03");
        EXPECT_EQ(cli.Wait(), 130) << cli.Screen();
        EXPECT_TRUE(EchoIsOn(cli.Master()));
    }
    EXPECT_EQ(dir.Listing(), "pipe pw ");
}

TEST(CliScripts, TheProgressLineEndsCleanlyAndNeverPassesAHundred)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    WriteFile(dir / "pw", "pw\n");
    ::chmod((dir / "pw").c_str(), 0600);
    TerminalCli cli({"codify", dir / "pipe", "-o", dir / "out.xxx", "--password-file", dir / "pw", "--progress"});
    const int writer = ::open((dir / "pipe").c_str(), O_WRONLY);
    const std::string chunk = Pattern(1 << 20);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(::write(writer, chunk.data(), chunk.size()), ssize_t(chunk.size()));
    ASSERT_TRUE(cli.WaitFor("MB/s"));
    cli.Signal(SIGINT);
    EXPECT_EQ(cli.Wait(), 130);
    ::close(writer);
    EXPECT_NE(cli.Screen().find("\r\nzanfo-cli: " + dir / "pipe" + ": interrupted"), std::string::npos)
        << "the message starts a line of its own: " << cli.Screen();

    // A file that grows while it is read.
    WriteFile(dir / "growing", Pattern(4 << 20));
    std::atomic<bool> stop{false};
    std::thread grow([&] {
        const int fd = ::open((dir / "growing").c_str(), O_WRONLY | O_APPEND);
        while (!stop) (void)!::write(fd, chunk.data(), chunk.size());
        ::close(fd);
    });
    TerminalCli growing({"codify", dir / "growing", "--password-file", dir / "pw", "--progress", "--force"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    grow.join();
    growing.Wait();
    EXPECT_NE(growing.Screen().find("100%"), std::string::npos) << growing.Screen();
    for (const char* more : {"101%", "110%", "200%", "352%"}) EXPECT_EQ(growing.Screen().find(more), std::string::npos);
}

TEST(CliScripts, AFailedWriteOfItsOwnOutputIsAnError)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"--version"}}) {
        const int raw = RunPrepared(args, [] {
            Redirect(1, "/dev/full", O_WRONLY);
            Redirect(2, "/dev/null", O_WRONLY);
        });
        EXPECT_EQ(ExitStatus(raw), 2) << args[0];
    }
}

TEST(CliScripts, StandardStreamsRoundTrip)
{
    TempDir dir;
    const std::string plain = Pattern(100000, 5);
    WriteFile(dir / "plain", plain);
    WriteFile(dir / "pw", "Seña\n");
    ::chmod((dir / "pw").c_str(), 0600);
    const int codify = RunPrepared({"codify", "-", "--password-file", dir / "pw"}, [&] {
        Redirect(0, dir / "plain", O_RDONLY);
        Redirect(1, dir / "plain.xxx", O_WRONLY | O_CREAT);
    });
    EXPECT_EQ(ExitStatus(codify), 0);
    EXPECT_EQ(ReadFile(dir / "plain.xxx"), Protect("Se\xF1" "a", plain));
    const int decodify = RunPrepared({"decodify", "-", "-o", "-", "--password-file", dir / "pw"}, [&] {
        Redirect(0, dir / "plain.xxx", O_RDONLY);
        Redirect(1, dir / "back", O_WRONLY | O_CREAT);
    });
    EXPECT_EQ(ExitStatus(decodify), 0);
    EXPECT_EQ(ReadFile(dir / "back"), plain);

    // Protected bytes are not written to a terminal.
    TerminalCli cli({"codify", dir / "plain", "-o", "-", "--password-file", dir / "pw"});
    EXPECT_EQ(cli.Wait(), 2);
    EXPECT_NE(cli.Screen().find("not written to a terminal"), std::string::npos) << cli.Screen();
}

TEST(CliScripts, PasswordSourcesAndCheck)
{
    TempDir dir;
    WriteFile(dir / "one.xxx", Protect("right", "1"));
    WriteFile(dir / "two.xxx", Protect("right", "22"));
    WriteFile(dir / "other.xxx", Protect("other", "3"));
    WriteFile(dir / "short.xxx", "short");
    WriteFile(dir / "pw", "right\nother\n");
    ::chmod((dir / "pw").c_str(), 0644);

    Result r = RunCli({"check", dir / "one.xxx", dir / "two.xxx", "--password-file", dir / "pw"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, dir / "one.xxx" + ": the password opens it\n" + dir / "two.xxx" + ": the password opens it\n");
    EXPECT_EQ(r.err, "zanfo-cli: warning: other users may read the password file " + dir / "pw" +
                         "\nzanfo-cli: 2 done, 0 refused, 0 failed\n");
    ::chmod((dir / "pw").c_str(), 0600);
    r = RunCli({"check", "-q", dir / "one.xxx", dir / "other.xxx", dir / "short.xxx", "--password-file", dir / "pw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zanfo-cli: " + dir / "short.xxx" + ": not a protected file (shorter than 32 bytes)\n");

    // --password-fd reads its first line, and only that.
    const int raw = RunPrepared({"check", dir / "other.xxx", "--password-fd", "5"}, [&] {
        Redirect(5, dir / "pw", O_RDONLY);
        Redirect(1, "/dev/null", O_WRONLY);
    });
    EXPECT_EQ(ExitStatus(raw), 1) << "the first line is 'right', which does not open it";
    EXPECT_EQ(RunCli({"check", dir / "one.xxx", "--password-fd", "9"}).status, 2) << "a closed descriptor";
    EXPECT_EQ(dir.Listing(), "one.xxx other.xxx pw short.xxx two.xxx ") << "check writes nothing";
}

TEST(CliScripts, RecursiveTakesRegularFilesBelowTheFolders)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "tree/sub/deeper");
    WriteFile(dir / "tree/a.txt", "a");
    WriteFile(dir / "tree/sub/b.doc", "bb");
    WriteFile(dir / "tree/sub/deeper/c", "ccc");
    WriteFile(dir / "tree/old.xxx", Protect("pw", "old"));
    std::filesystem::create_symlink(dir / "tree/a.txt", dir / "tree/link");
    ASSERT_EQ(::mkfifo((dir / "tree/fifo").c_str(), 0600), 0);
    WriteFile(dir / "pw", "pw\n");
    ::chmod((dir / "pw").c_str(), 0600);

    Result r = RunCli({"codify", "-r", dir / "tree", "--password-file", dir / "pw"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "zanfo-cli: 3 done, 0 refused, 0 failed\n");
    EXPECT_EQ(ReadFile(dir / "tree/a.txt.xxx"), Protect("pw", "a"));
    EXPECT_EQ(ReadFile(dir / "tree/sub/b.doc.xxx"), Protect("pw", "bb"));
    EXPECT_EQ(ReadFile(dir / "tree/sub/deeper/c.xxx"), Protect("pw", "ccc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tree/old.xxx.xxx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tree/link.xxx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tree/fifo.xxx"));

    for (const char* plain : {"tree/a.txt", "tree/sub/b.doc", "tree/sub/deeper/c"}) std::filesystem::remove(dir / plain);
    r = RunCli({"decodify", "--recursive", "-q", dir / "tree", "--password-file", dir / "pw"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir / "tree/a.txt"), "a");
    EXPECT_EQ(ReadFile(dir / "tree/sub/deeper/c"), "ccc");
    EXPECT_EQ(ReadFile(dir / "tree/old"), "old");
}

// A weak password typed for codify gets one line of warning; a strong one,
// --quiet, decodify and check get none.
TEST(CliScripts, AWeakPasswordTypedForCodifyIsWarnedAbout)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    struct Case {
        std::vector<std::string> args;
        const char* password;
        const char* warning;  // nullptr: none
    };
    const Case cases[] = {
        {{"codify", dir / "a", "-o", dir / "1.xxx"}, "password",
         "zanfo-cli: warning: a weak password: one graphics card would guess it in less than a second"},
        {{"codify", dir / "a", "-o", dir / "2.xxx"}, "", "zanfo-cli: warning: the password is empty: anyone can open the file"},
        {{"codify", dir / "a", "-o", dir / "3.xxx"}, "q7$Lr9!vT2#mZx4&", nullptr},
        // Weak by the time to guess it, whatever the words' language.
        {{"codify", dir / "a", "-o", dir / "5.xxx"}, "Trocasenha", "zanfo-cli: warning: a weak password: one graphics card would guess it in 2 seconds"},
        {{"codify", dir / "a", "-o", dir / "4.xxx", "--quiet"}, "password", nullptr},
    };
    for (const Case& c : cases) {
        TerminalCli cli(c.args);
        for (const char* prompt : {"Password: ", "Password again: "}) {
            ASSERT_TRUE(cli.WaitFor(prompt));
            cli.Type(std::string(c.password) + "\r");
        }
        EXPECT_EQ(cli.Wait(), 0) << cli.Screen();
        if (c.warning)
            EXPECT_NE(cli.Screen().find(c.warning), std::string::npos) << cli.Screen();
        else
            EXPECT_EQ(cli.Screen().find("warning"), std::string::npos) << cli.Screen();
    }
    TerminalCli decodify({"decodify", dir / "1.xxx", "-o", dir / "back"});
    ASSERT_TRUE(decodify.WaitFor("Password: "));
    decodify.Type("password\r");
    EXPECT_EQ(decodify.Wait(), 0);
    EXPECT_EQ(decodify.Screen().find("warning"), std::string::npos) << decodify.Screen();
}

// zanfo-cli strength: a line of level, guesses and verdict for each password
// line, from a pipe or typed on a terminal without echo; a line that is no
// password has its line too ("-", "-", why), so output lines answer input lines.
TEST(CliScripts, StrengthRatesEachLine)
{
    const Result r = RunCli({"strength"}, "password\nq7$Lr9!vT2#mZx4&\ncaf\xc3\xa9\n\xd0\xb6\nk9#Vq2!mZ\n");
    EXPECT_EQ(r.status, 2) << "one line was no password";
    EXPECT_EQ(r.out, "0\t3\tVery weak\n4\t1.712e+30\tVery strong\n0\t514\tVery weak\n"
                     "-\t-\tthe password holds a character that Zanfo passwords cannot carry (only Windows-1252 "
                     "letters and signs are allowed)\n2\t1.917e+16\tFair\n");
    EXPECT_NE(r.err.find("cannot carry"), std::string::npos) << r.err;
    EXPECT_EQ(RunCli({"strength"}, "").out, "");
    EXPECT_EQ(RunCli({"strength", "extra"}).status, 2);
    EXPECT_EQ(RunCli({"strength", "--format", "rot13"}).status, 2);
    // Priced per format: the modern one takes any character, and a guess costs
    // a scrypt; a word of a script no list knows is a word all the same.
    for (const char* named : {"--format=classic", "--format=CLASSIC"})
        EXPECT_EQ(RunCli({"strength", named}, "k9#Vq2!mZ\n").out, "2\t1.917e+16\tFair\n") << named;
    const Result modern = RunCli({"strength", "--format", "age"}, "k9#Vq2!mZ\n\xd0\x9f\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c\n");
    EXPECT_EQ(modern.status, 0) << modern.err;
    EXPECT_EQ(modern.out, "4\t1.917e+16\tVery strong\n0\t400001\tVery weak\n");
    // A byte order mark is the stream's, before its first line only: on a later
    // line it is a character (U+FEFF) that no password carries.
    const Result marks = RunCli({"strength"}, "\xEF\xBB\xBFpassword\n\xEF\xBB\xBFpassword\n");
    EXPECT_EQ(marks.out.substr(0, marks.out.find('\n')), "0\t3\tVery weak");
    EXPECT_NE(marks.out.find("\n-\t-\tthe password holds a character"), std::string::npos) << marks.out;

    TerminalCli cli({"strength"});
    ASSERT_TRUE(cli.WaitFor("Password: "));
    cli.Type("Trocasenha\r");
    ASSERT_TRUE(cli.WaitFor("Very weak"));
    ASSERT_TRUE(cli.WaitFor("Password: ", 2));
    cli.Type("\x04");
    EXPECT_EQ(cli.Wait(), 0);
    EXPECT_EQ(cli.Screen().find("Trocasenha"), std::string::npos) << "no echo: " << cli.Screen();
}

// Long lines cost no more than their blocks: a 2 MB line and a line of 30 MB
// with no end are refused as too long (each said before the next line is
// rated), the lines around them rated, in a few hundred reads of standard
// input rather than a read per byte.
TEST(CliScripts, StrengthReadsLongLinesInBlocks)
{
    TempDir dir;
    const std::string twoMegabytes(2'000'000, 'a');
    WriteFile(dir / "in", "password\n" + twoMegabytes + "\nk9#Vq2!mZ\n" + std::string(30'000'000, 'b'));
    // The run, in a child that tells the reads it made from its own record
    // as it ends (another's record is not every user's to read).
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        Redirect(0, dir / "in", O_RDONLY);
        Redirect(1, dir / "out", O_WRONLY | O_CREAT | O_TRUNC);
        Redirect(2, dir / "err", O_WRONLY | O_CREAT | O_TRUNC);
        std::string a0 = "zanfo-cli", a1 = "strength";
        char* argv[] = {a0.data(), a1.data(), nullptr};
        const int status = zanfo::cli::Main(2, argv);
        std::fflush(nullptr);
        WriteFile(dir / "io", ReadFile("/proc/self/io"));
        ::_exit(status);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    const std::string io = ReadFile(dir / "io");
    EXPECT_EQ(ExitStatus(raw), 2);
    const std::string why = "the password is longer than 255 characters, which Zanfo does not take";
    EXPECT_EQ(ReadFile(dir / "out"), "0\t3\tVery weak\n-\t-\t" + why + "\n2\t1.917e+16\tFair\n-\t-\t" + why + "\n");
    const std::string tooLong = "zanfo-cli: " + why + "\n";
    EXPECT_EQ(ReadFile(dir / "err"), tooLong + tooLong);
    const std::size_t at = io.find("syscr: ");
    ASSERT_NE(at, std::string::npos) << io;
    EXPECT_LT(std::stoul(io.substr(at + 7)), 2000u) << "32 MB in 64 KiB blocks is about 500 reads";
}

// A file made on a Windows system set to Cyrillic opens with its code page
// named; the password is no Windows-1252 text: without the page, codify in
// the classic format refuses it before anything, and a classic file to open
// is refused alone (a modern file among them might take it).
TEST(CliScripts, ThePasswordsCodePageMayBeNamed)
{
    TempDir dir;
    // "Hi!" protected with "Пароль" in code page 1251 (tools/vectors.py).
    WriteFile(dir / "hi.xxx", FromHex("1be2f959d990d76e0cfec545476a3e096f30eb0164f223a2977096858f894af65b4987"));
    Result r = RunCli({"decodify", dir / "hi.xxx", "--codepage", "1251", "--password-stdin"}, "Пароль\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir / "hi"), "Hi!");
    r = RunCli({"check", dir / "hi.xxx", "--password-stdin"}, "Пароль\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zanfo-cli: " + (dir / "hi.xxx") +
                         ": the password holds a character that files in the classic format cannot carry\n");
    r = RunCli({"codify", dir / "hi", "-o", dir / "again.xxx", "--password-stdin"}, "Пароль\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the password holds a character that Zanfo passwords cannot carry"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "again.xxx"));
    r = RunCli({"check", dir / "hi.xxx", "--codepage", "65001", "--password-stdin"}, "x\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--codepage needs a single-byte Windows code page"), std::string::npos) << r.err;
}

// Password files as Windows editors save them: UTF-8 after a byte order mark,
// UTF-16 after its own ("Unicode", in either byte order, a code unit that
// holds the byte of a line break being no line break), or "ANSI", the bytes of
// the code page in force; --password-encoding says which where the bytes
// cannot. The line is the same password the window would take typed.
TEST(CliScripts, PasswordFilesFromWindowsEditors)
{
    TempDir dir;
    WriteFile(dir / "plain", "the plain text");
    struct Case {
        const char* what;
        std::string file;                // the password file's bytes
        std::vector<std::string> extra;  // options
        std::string bytes;               // the password the output is made with
        const char* refused = nullptr;   // or why it is refused
    } cases[] = {
        {"UTF-8 with a BOM", "\xEF\xBB\xBFSe\xC3\xB1" "a\r\n", {}, "Se\xF1" "a"},
        {"UTF-16 little-endian with a BOM", std::string("\xFF\xFES\0e\0\xF1\0a\0\r\0\n\0x\0", 16), {}, "Se\xF1" "a"},
        {"UTF-16 big-endian with a BOM, no line end", std::string("\xFE\xFF\0S\0e\0\xF1\0a", 10), {}, "Se\xF1" "a"},
        {"Windows-1252", "\xF1\xE3\x80\r\n", {}, "\xF1\xE3\x80"},
        {"255 characters of Windows-1252", std::string(255, '\xE9') + "\n", {}, std::string(255, '\xE9')},
        {"256 characters of Windows-1252", std::string(256, '\xE9') + "\n", {}, "", "longer than 255"},
        {"a surrogate encoded as UTF-8 is no UTF-8: Windows-1252", "\xED\xA0\x80\n", {}, "\xED\xA0\x80"},
        {"Windows-1251 named", "\xEF\xE0\xF0\xEE\xEB\xFC\n", {"--codepage", "1251"}, "\xEF\xE0\xF0\xEE\xEB\xFC"},
        {"ANSI named, bytes that are UTF-8 too", "Wei\xDF\x80\n", {"--password-encoding", "ansi"}, "Wei\xDF\x80"},
        {"UTF-8 named, bytes that are not", "\xF1\xE3\n", {"--password-encoding", "utf-8"}, "", "not UTF-8"},
        {"a byte Windows-1252 leaves unused", "ab\x81\n", {}, "", "cannot carry"},
        {"a BOM only at the start", "a\xEF\xBB\xBF\n", {}, "", "cannot carry"},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "pw", c.file);
        ::chmod((dir / "pw").c_str(), 0600);
        std::vector<std::string> args{"codify", dir / "plain", "-o", dir / "out.xxx", "--force", "--password-file", dir / "pw"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::filesystem::remove(dir / "out.xxx");
        const Result r = RunCli(args);
        if (c.refused) {
            EXPECT_EQ(r.status, 2) << c.what;
            EXPECT_NE(r.err.find(c.refused), std::string::npos) << c.what << ": " << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
            EXPECT_EQ(ReadFile(dir / "out.xxx"), Protect(c.bytes, "the plain text")) << c.what;
        }
    }
    // The modern format takes the characters an ANSI line stands for: typed
    // as UTF-8 they open it; and a UTF-16 line's characters, U+010A too.
    struct Typed {
        std::string file, typed;
    } typed[] = {{"\xF1\xE3\x80\n", "ñã€"}, {std::string("\xFF\xFE\x0A\x01x\0\n\0", 8), "\xC4\x8Ax"}};
    for (const Typed& t : typed) {
        WriteFile(dir / "pw", t.file);
        ASSERT_EQ(RunCli({"codify", dir / "plain", "-o", dir / "out.age", "--force", "--format", "age", "--password-file",
                          dir / "pw"}).status, 0);
        const Result r = RunCli({"decodify", dir / "out.age", "-o", dir / "back", "--force", "--password-stdin"}, t.typed + "\n");
        EXPECT_EQ(r.status, 0) << t.typed << ": " << r.err;
        EXPECT_EQ(ReadFile(dir / "back"), "the plain text");
    }
}

// A line whose bytes are UTF-8 and the code page's text alike ("Weiß€" saved
// as Windows-1252 is valid UTF-8) opens a file made with either reading: both
// are tried, in both formats.
TEST(CliScripts, ALineThatReadsTwoWaysOpensWhatEitherReadingMade)
{
    TempDir dir;
    WriteFile(dir / "plain", "the plain text");
    WriteFile(dir / "ansi.xxx", Protect("Wei\xDF\x80", "the plain text"));
    WriteFile(dir / "pw", "Wei\xDF\x80\n");
    ::chmod((dir / "pw").c_str(), 0600);
    ASSERT_EQ(RunCli({"codify", dir / "plain", "-o", dir / "ansi.age", "--format", "age", "--password-file", dir / "pw",
                      "--password-encoding", "ansi"}).status, 0);
    for (const char* file : {"ansi.xxx", "ansi.age"}) {
        Result r = RunCli({"decodify", dir / file, "-o", dir / "back", "--force", "--password-file", dir / "pw"});
        EXPECT_EQ(r.status, 0) << file << ": " << r.err;
        EXPECT_EQ(ReadFile(dir / "back"), "the plain text") << file;
        r = RunCli({"check", dir / file, "--password-file", dir / "pw", "--password-encoding", "utf-8"});
        EXPECT_EQ(r.status, 1) << file << ": the UTF-8 reading alone does not open it";
    }
}
