#include "jobs/Operation.h"
#include "jobs/Job.h"
#include "format/age/Age.h"
#include "format/age/Keys.h"
#include "format/Stream.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <filesystem>

#include "base/IoError.h"
#include "format/ProtectedFile.h"
#include "files/Input.h"
#include "files/SysCall.h"
#include "crypto/Blowfish.h"
#include "lang/LanguageTable.h"
#include "support/Faults.h"
#include "support/Hex.h"
#include "support/Ext4Disk.h"
#include "support/Protect.h"
#include "support/Raised.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

using namespace zanfo;

namespace {

// A window without a window: two names, a log of what the user would see, and
// scripted answers to the password box (nothing in the queue means Cancel).
class ScriptedHost final : public OperationHost {
public:
    ScriptedHost(std::string in, std::string out) : in_(std::move(in)), out_(std::move(out)) {}

    std::string InFileName() override { return in_; }
    std::string OutFileName() override { return out_; }
    void FocusOutFileBox() override { log.push_back("focus output box"); }
    void ClearFileBoxes() override
    {
        in_.clear();
        out_.clear();
    }
    std::string Text(MessageId id) override { return texts->messages[id]; }
    std::string Text(NoteId id) override { return texts->notes[id]; }
    void ShowInformation(const std::string& text) override { log.push_back("information: " + text); }
    void ShowMessage(const std::string& text, const std::string& detail) override
    {
        log.push_back("message: " + text);
        details.push_back(detail);
    }
    // The Trash of the test's home (see FreshState), when `trash` says so;
    // the scripted answer decides when it cannot take the file.
    bool TrashReplaced() override { return trash; }
    bool ReplaceForGood(const std::string& path) override
    {
        log.push_back("replace for good? " + path);
        return replaceForGood;
    }
    bool ProtectWithEmptyPassword() override
    {
        log.push_back("question: " + Text(AskEmptyPassword));
        return protectWithEmptyPassword;
    }
    std::optional<std::string> AskPassword(const std::string& prompt, PasswordFor use) override
    {
        log.push_back("password box: " + prompt);
        strengthRated.push_back(use == PasswordFor::Protecting);
        asked.push_back(use);
        if (whileAsked) whileAsked();
        if (passwords.empty()) return std::nullopt;
        std::string p = passwords.front();
        passwords.pop_front();
        return p;
    }
    TDCP_blockcipher& Cipher() override { return cipher; }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override { return std::make_unique<TDCP_blowfish>(); }
    unsigned Threads() override { return threads; }
    std::optional<std::string> AskKeyFile() override
    {
        log.push_back("key file?");
        if (keyFiles.empty()) return std::nullopt;
        std::string file = keyFiles.front();
        keyFiles.pop_front();
        return file;
    }
    void KeyFileOpened(const std::string& path) override { log.push_back("kept key file " + path); }
    void RunStarted(const std::string& title, std::uint64_t total) override
    {
        log.push_back("run started: " + std::to_string(total));
        titles.push_back(title);
    }
    void Progress(std::uint64_t done) override
    {
        progress.push_back(done);
        if (cancelAt && done >= cancelAt) throw Cancelled();
    }
    void RunEnded() override { log.push_back("run ended"); }
    jobs::Format CodifyFormat() override { return format; }
    std::optional<std::string> PeoplesKeys() override { return people; }
    void Deriving(const std::string& title, bool started) override
    {
        log.push_back(started ? "deriving: " + title : "derived");
    }

    bool BoxesCleared() const { return in_.empty() && out_.empty(); }

    const LanguageTexts* texts = &LanguageTable[0];
    std::deque<std::string> passwords;
    std::deque<std::string> keyFiles;  // what the key-file dialog picks (nothing: Cancel)
    std::vector<std::string> log;
    std::vector<std::string> titles;  // what each run said it was
    std::vector<std::string> details;
    std::vector<bool> strengthRated;  // for each password box, whether it rated the password
    std::vector<PasswordFor> asked;   // what each password box was for
    jobs::Format format = jobs::Format::Classic;  // the format the password box chose
    std::optional<std::string> people;            // or the people it chose, for their keys
    std::function<void()> whileAsked;  // what happens to the files while the password is typed
    bool trash = false;
    bool replaceForGood = true;
    bool protectWithEmptyPassword = false;
    std::vector<std::uint64_t> progress;
    std::uint64_t cancelAt = 0;  // Cancel once this many bytes are through
    unsigned threads = 1;
    TDCP_blowfish cipher;

private:
    std::string in_, out_;
};


std::vector<std::string> Log(std::initializer_list<std::string> lines) { return lines; }

// The home Trash of this test (FreshState gives each test a home of its own).
std::string HomeTrash() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash"; }

// What the home Trash holds, files and their info alike; empties it.
std::string TrashListing()
{
    std::string names;
    std::error_code none;
    for (const char* part : {"/files", "/info"}) {
        std::set<std::string> sorted;
        for (const auto& e : std::filesystem::directory_iterator(HomeTrash() + part, none))
            sorted.insert(e.path().filename());
        for (const auto& n : sorted) names += n + " ";
    }
    std::filesystem::remove_all(HomeTrash(), none);
    return names;
}

}  // namespace

TEST(Operation, EndsQuietlyWhenABoxIsEmpty)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    for (auto [in, out] : {std::pair{std::string(), dir / "b"}, {dir / "a", ""}, {"", ""}}) {
        for (OperationKind kind : {OperationKind::Codify, OperationKind::Decodify}) {
            ScriptedHost host(in, out);
            host.passwords = {"pw"};
            RunOperation(kind, host);
            EXPECT_TRUE(host.log.empty());
            EXPECT_EQ(host.InFileName(), in);
            EXPECT_EQ(host.OutFileName(), out);
        }
    }
    EXPECT_EQ(dir.Listing(), "a ");
}

TEST(Operation, TwoNamesForOneFileAreRefusedAndTheInputSurvives)
{
    TempDir dir;
    WriteFile(dir / "a", "precious");
    std::filesystem::create_symlink(dir / "a", dir / "link");
    const std::string relative = std::filesystem::relative(dir / "a").string();
    for (const std::string& out : {dir / "a", dir / "link", dir.Path() + "/./a", relative}) {
        ScriptedHost host(dir / "a", out);
        host.passwords = {"pw"};
        RunOperation(OperationKind::Codify, host);
        EXPECT_EQ(host.log, Log({"information: The files is equals", "focus output box"})) << out;
        EXPECT_FALSE(host.BoxesCleared());
    }
    EXPECT_EQ(ReadFile(dir / "a"), "precious");
}

TEST(Operation, OpenFailuresShowTheOperationsTextBeforeAnyPassword)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    std::filesystem::create_directory(dir / "folder");
    const std::pair<std::string, std::string> cases[] = {
        {dir / "missing", dir / "out"},                  // no input
        {dir / "folder", dir / "out"},                   // input is a folder
        {dir / "in", dir / "no/such/folder/out"},        // missing output folder
        {dir / "in", dir / "folder"},                    // output is a folder
        {dir / "in", dir / std::string(300, 'x')},       // a name the system rejects
    };
    for (const auto& [in, out] : cases) {
        ScriptedHost codify(in, out), decodify(in, out);
        RunOperation(OperationKind::Codify, codify);
        RunOperation(OperationKind::Decodify, decodify);
        EXPECT_EQ(codify.log, Log({"information: Unable to open the file to be codified"})) << in << " " << out;
        EXPECT_EQ(decodify.log, Log({"information: Unable to open the file to be decoded"})) << in << " " << out;
        EXPECT_FALSE(codify.BoxesCleared());
    }
    EXPECT_EQ(dir.Listing(), "folder in ");
}

TEST(Operation, CodifyAndDecodifyRoundTrip)
{
    TempDir dir;
    for (std::size_t n : {0u, 1u, 8192u, 8195u}) {
        const std::string plain = Pattern(n, unsigned(n));
        WriteFile(dir / "plain", plain);

        ScriptedHost codify(dir / "plain", dir / "plain.xxx");
        codify.passwords = {"Seña"};
        RunOperation(OperationKind::Codify, codify);
        EXPECT_EQ(codify.log, Log({"password box: Type the Password", "run started: " + std::to_string(n),
                                   "run ended", "message:                File Codified               "}));
        EXPECT_TRUE(codify.BoxesCleared());
        EXPECT_EQ(ReadFile(dir / "plain.xxx"), Protect("Se\xF1" "a", plain)) << n;
        EXPECT_FALSE(codify.cipher.Initialized()) << "the key is burned";
        EXPECT_EQ(codify.strengthRated, std::vector<bool>{true}) << "Codify's password box rates the password";
        EXPECT_EQ(codify.titles, Log({"Codifying plain"}));

        ScriptedHost decodify(dir / "plain.xxx", dir / "back");
        decodify.passwords = {"Seña"};
        RunOperation(OperationKind::Decodify, decodify);
        EXPECT_EQ(decodify.log, Log({"password box: Type the Password", "run started: " + std::to_string(n + 32),
                                     "run ended", "message:              File Decoded             "}));
        EXPECT_EQ(ReadFile(dir / "back"), plain) << n;
        EXPECT_EQ(decodify.strengthRated, std::vector<bool>{false}) << "Decodify's does not";
        EXPECT_EQ(decodify.titles, Log({"Decodifying plain.xxx"}));
        struct stat st;
        ::stat((dir / "back").c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "a restored file is its owner's alone";
        std::filesystem::remove(dir / "back");
        EXPECT_EQ(dir.Listing(), "plain plain.xxx ");
        std::filesystem::remove(dir / "plain.xxx");
    }
}

TEST(Operation, WrongPasswordLeavesAnExistingOutputByteForByte)
{
    TempDir dir;
    WriteFile(dir / "x.xxx", Protect("right", Pattern(9000)));
    WriteFile(dir / "x", "precious");
    ScriptedHost host(dir / "x.xxx", dir / "x");
    host.passwords = {"wrong"};
    RunOperation(OperationKind::Decodify, host);
    EXPECT_EQ(host.log, Log({"password box: Type the Password", "run started: 9032", "run ended",
                             "message:               Password Incorrect             "}));
    EXPECT_EQ(host.details.back(), "Nothing was written.") << "the box says what it left";
    EXPECT_TRUE(host.BoxesCleared());
    EXPECT_EQ(ReadFile(dir / "x"), "precious");
    EXPECT_EQ(dir.Listing(), "x x.xxx ");
}

TEST(Operation, CancelEndsTheRunAndWritesNothing)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    WriteFile(dir / "in.xxx", "precious");
    for (OperationKind kind : {OperationKind::Codify, OperationKind::Decodify}) {
        ScriptedHost host(dir / "in", dir / "in.xxx");  // no password queued: Cancel
        const int descriptors = OpenDescriptors();
        RunOperation(kind, host);
        EXPECT_EQ(OpenDescriptors(), descriptors) << "both files are closed";
        EXPECT_EQ(host.log.size(), 1u);
        EXPECT_FALSE(host.BoxesCleared());
    }
    EXPECT_EQ(ReadFile(dir / "in.xxx"), "precious");
    EXPECT_EQ(dir.Listing(), "in in.xxx ");

    // OK on an empty line is the empty password, not a cancel; but a file is
    // protected with it only when the user says so again (No by default ends
    // the run as Cancel does). Decodify takes it at once.
    for (const bool yes : {false, true}) {
        ScriptedHost empty(dir / "in", dir / "in.xxx");
        empty.texts = &LanguageTable[yes ? 0 : 2];
        empty.passwords = {""};
        empty.protectWithEmptyPassword = yes;
        RunOperation(OperationKind::Codify, empty);
        EXPECT_EQ(empty.log.at(1), yes ? "question: The password is empty: anyone can open the file. Protect it anyway?"
                                       : "question: A senha está vazia: qualquer um pode abrir o arquivo. "
                                         "Protegê-lo mesmo assim?");
        EXPECT_EQ(ReadFile(dir / "in.xxx"), yes ? Protect("", "data") : "precious");
        EXPECT_EQ(empty.BoxesCleared(), yes);
        EXPECT_EQ(empty.log.size(), yes ? 5u : 2u) << "No: no run, no message";
    }
    ScriptedHost open(dir / "in.xxx", dir / "out");
    open.passwords = {""};
    RunOperation(OperationKind::Decodify, open);
    EXPECT_EQ(ReadFile(dir / "out"), "data");
    EXPECT_EQ(open.log.front(), "password box: Type the Password");
    EXPECT_EQ(open.log.at(1).find("question"), std::string::npos);
}

TEST(Operation, IoErrorsLeaveTheExistingOutputAndNoTemporaryFile)
{
    TempDir dir;
    WriteFile(dir / "short.xxx", Protect("pw", "").substr(0, 31));
    WriteFile(dir / "short", "precious");
    ScriptedHost host(dir / "short.xxx", dir / "short");
    host.passwords = {"pw"};
    const int descriptors = OpenDescriptors();
    EXPECT_EQ(Raised<IoError>([&] { RunOperation(OperationKind::Decodify, host); }), "Read beyond end of file");
    EXPECT_EQ(OpenDescriptors(), descriptors) << "both files are closed";
    EXPECT_FALSE(host.BoxesCleared());
    EXPECT_EQ(ReadFile(dir / "short"), "precious");
    EXPECT_EQ(dir.Listing(), "short short.xxx ");
}

TEST(Operation, FullDiskLeavesTheExistingOutput)
{
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    TempDir dir;
    WriteFile(dir / "big", Pattern(300000));
    WriteFile(disk.Dir() / "big.xxx", "precious");
    ScriptedHost host(dir / "big", disk.Dir() / "big.xxx");
    host.passwords = {"pw"};
    EXPECT_EQ(Raised<IoError>([&] { RunOperation(OperationKind::Codify, host); }), "Disk full");
    EXPECT_FALSE(host.BoxesCleared());
    EXPECT_EQ(ReadFile(disk.Dir() / "big.xxx"), "precious");
    EXPECT_EQ(disk.Dir().Listing(), "big.xxx ");
}

TEST(Operation, AReadOnlyInputCanBeProtected)
{
    SmallDisk disk;
    TempDir dir;
    std::string input = dir / "locked";
    if (disk.Mounted()) {
        input = disk.Dir() / "locked";
        WriteFile(input, "data");
        ASSERT_TRUE(disk.MakeReadOnly());
    } else if (::geteuid() == 0) {
        GTEST_SKIP() << "root opens a 0444 file for writing too: only a read-only mount shows the fault";
    } else {
        WriteFile(input, "data");
        ::chmod(input.c_str(), 0444);
    }
    ScriptedHost host(input, dir / "locked.xxx");
    host.passwords = {"pw"};
    RunOperation(OperationKind::Codify, host);
    EXPECT_EQ(ReadFile(dir / "locked.xxx"), Protect("pw", "data"));
}

TEST(Operation, MessagesComeInTheCurrentLanguage)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    ScriptedHost host(dir / "in", dir / "in.xxx");
    host.texts = &LanguageTable[1];
    host.passwords = {"pw"};
    RunOperation(OperationKind::Codify, host);
    EXPECT_EQ(host.log, Log({"password box: Digite la Seña", "run started: 4", "run ended",
                             "message:                Archivo Codificado               "}));
    EXPECT_EQ(host.titles, Log({"Codificando in"}));

    ScriptedHost wrong(dir / "in.xxx", dir / "out");
    wrong.texts = &LanguageTable[1];
    wrong.passwords = {"nope"};
    RunOperation(OperationKind::Decodify, wrong);
    EXPECT_EQ(wrong.log.back(), "message:               Seña Incorrecta             ");
}

TEST(Operation, ProgressIsReportedAndCancelStopsBetweenBuffers)
{
    TempDir dir;
    const std::string plain = Pattern(5 * BufferSize + 3);
    WriteFile(dir / "in", plain);
    WriteFile(dir / "in.xxx", Protect("pw", plain));
    WriteFile(dir / "out", "precious");
    for (const auto& [kind, in] : {std::pair{OperationKind::Codify, "in"}, {OperationKind::Decodify, "in.xxx"}})
        for (const unsigned threads : {1u, 3u}) {
            const std::string what = std::string(in) + ", " + std::to_string(threads) + " threads";
            ScriptedHost host(dir / in, dir / "out");
            host.passwords = {"pw"};
            host.threads = threads;
            host.cancelAt = 3 * BufferSize;
            const int descriptors = OpenDescriptors(), running = RunningThreads();
            RunOperation(kind, host);
            EXPECT_EQ(OpenDescriptors(), descriptors) << what << ": both files are closed";
            EXPECT_EQ(RunningThreads(running), running) << what;
            // Rising counts of bytes through, up to the cancel.
            ASSERT_FALSE(host.progress.empty()) << what;
            const std::uint64_t keyCheck = kind == OperationKind::Decodify ? 32 : 0;
            for (std::size_t i = 1; i < host.progress.size(); ++i)
                EXPECT_GT(host.progress[i], host.progress[i - 1]) << what;
            EXPECT_GE(host.progress.back(), 3 * BufferSize) << what;
            EXPECT_EQ(host.log, Log({"password box: Type the Password",
                                     "run started: " + std::to_string(plain.size() + keyCheck), "run ended",
                                     "information: Cancelled: nothing was written; the earlier file is as it was."}))
                << what << ": the cancel said, and what it left";
            EXPECT_FALSE(host.BoxesCleared()) << what;
            EXPECT_EQ(ReadFile(dir / "out"), "precious") << what;
            EXPECT_EQ(dir.Listing(), "in in.xxx out ") << what;
        }
}

TEST(Operation, APipeOrDeviceAsInputIsRefusedWithoutWaiting)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // nobody will ever write to it
    for (const std::string& in : {dir / "fifo", std::string("/dev/zero")}) {
        ScriptedHost host(in, dir / "out.xxx");
        host.passwords = {"pw"};
        RunOperation(OperationKind::Codify, host);
        EXPECT_EQ(host.log, Log({"information: Unable to open the file to be codified"})) << in;
    }
    EXPECT_EQ(dir.Listing(), "fifo ");
}

TEST(Operation, OutputNamesThatMustNotBeWrittenAreRefusedBeforeThePassword)
{
    TempDir dir, shared;
    WriteFile(dir / "report.xxx", Protect("pw", "attacker's bytes"));
    WriteFile(dir / "bashrc", "mine");
    std::filesystem::create_symlink(dir / "gone", dir / "dangling");
    std::vector<std::string> outs = {dir / "dangling", "/dev/stdout", "/proc/self/fd/2"};
    if (::geteuid() == 0) {
        ::chmod(shared.Path().c_str(), 01777);
        std::filesystem::create_symlink(dir / "bashrc", shared / "report");
        ::lchown((shared / "report").c_str(), 65534, 65534);
        outs.push_back(shared / "report");
    }
    for (const std::string& out : outs) {
        ScriptedHost host(dir / "report.xxx", out);
        host.passwords = {"pw"};
        RunOperation(OperationKind::Decodify, host);
        EXPECT_EQ(host.log, Log({"information: Unable to open the file to be decoded"})) << out;
    }
    EXPECT_EQ(ReadFile(dir / "bashrc"), "mine");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone"));
}

TEST(Operation, AReplacedFileGoesToTheTrashAndTheSuccessBoxSaysWhere)
{
    TempDir dir;
    WriteFile(dir / "in", "new data");
    WriteFile(dir / "in.xxx", "earlier protected copy");
    std::filesystem::create_hard_link(dir / "in.xxx", dir / "second-name");
    ScriptedHost host(dir / "in", dir / "in.xxx");
    host.trash = true;
    host.passwords = {"pw"};
    RunOperation(OperationKind::Codify, host);
    EXPECT_EQ(host.log, Log({"password box: Type the Password", "run started: 8", "run ended",
                             "message:                File Codified               "}));
    EXPECT_EQ(ReadFile(dir / "in.xxx"), Protect("pw", "new data"));
    EXPECT_EQ(ReadFile(HomeTrash() + "/files/in.xxx"), "earlier protected copy");
    ASSERT_EQ(host.details.size(), 1u);
    EXPECT_EQ(host.details[0], "Saved as " + dir / "in.xxx" +
                                   "\nThe earlier file is in the Trash."
                                   "\nOther links to the earlier file keep its old content.");

    // In Portuguese, a new file: only where it went, its name quoted where it
    // holds what would act on a terminal.
    ScriptedHost fresh(dir / "in", dir / "fresh\033[2J.xxx");
    fresh.texts = &LanguageTable[2];
    fresh.passwords = {"pw"};
    RunOperation(OperationKind::Codify, fresh);
    EXPECT_EQ(fresh.details, std::vector<std::string>{"Salvo como '" + dir / "fresh'$'\\033''[2J.xxx'"});
}

// Restored over another user's file, the plain file is the user's alone,
// and the success box says the earlier owner was not kept.
TEST(Operation, ARestoredFileOverAnotherUsersSaysItIsTheUsersAlone)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root";
    TempDir dir;
    WriteFile(dir / "x.xxx", Protect("pw", "restored"));
    WriteFile(dir / "x", "theirs");
    ASSERT_EQ(::chown((dir / "x").c_str(), 65534, 65534), 0);
    ScriptedHost host(dir / "x.xxx", dir / "x");
    host.texts = &LanguageTable[1];
    host.passwords = {"pw"};
    RunOperation(OperationKind::Decodify, host);
    ASSERT_EQ(host.details.size(), 1u);
    EXPECT_EQ(host.details[0], "Guardado como " + dir / "x" + "\nEl archivo anterior era de otro usuario; este es solo suyo.");
    struct stat st;
    ::stat((dir / "x").c_str(), &st);
    EXPECT_EQ(st.st_uid, 0u);
}

TEST(Operation, NoToReplacingForGoodEndsTheRunAsCancelDoes)
{
    TempDir dir;
    WriteFile(dir / "x.xxx", Protect("pw", "restored"));
    WriteFile(dir / "x", "newer work");
    ScriptedHost host(dir / "x.xxx", dir / "x");
    host.trash = true;
    host.replaceForGood = false;  // the Trash cannot take it, and the user says No
    host.passwords = {"pw"};
    FailCall noTrash(sys::Call::Trash, EXDEV);
    const FaultScope scope(noTrash);
    RunOperation(OperationKind::Decodify, host);
    EXPECT_EQ(host.log, Log({"password box: Type the Password", "run started: 40", "run ended",
                             "replace for good? " + dir / "x",
                             "information: Nothing was written: the earlier file is kept as it was."}));
    EXPECT_FALSE(host.BoxesCleared());
    EXPECT_EQ(ReadFile(dir / "x"), "newer work");
    EXPECT_EQ(dir.Listing(), "x x.xxx ");
}

// Every file system call of a run, failed in turn in every way: the earlier
// output survives byte for byte or the new one is complete, nothing is left
// behind, no descriptor leaks, and a run that did not finish said so.
// Every file system call of a run failed in turn, on one thread and with the
// reading, decrypting and writing spread over threads of their own.
TEST(Operation, AFailureAtAnyCallLosesNothing)
{
    struct Spread {
        std::size_t size;
        unsigned threads;
    };
    std::size_t runs = 0, calls = 0;
    // The threads before any run, counted once (a count that settles takes
    // a while): each run must end with just these.
    const int running = RunningThreads();
    // With unnamed files, and without (the new output then has a hidden name).
    for (const bool unnamed : {true, false})
    for (const Spread spread : {Spread{600 * 1024 + 5, 1}, Spread{2 * BufferSize + 5, 3}}) {
        const std::string plain = Pattern(spread.size);
        const std::string protectedFile = Protect("pw", plain);
        struct Side {
            OperationKind kind;
            std::string in, inBytes, out, result;
        };
        const Side sides[] = {{OperationKind::Codify, "plain", plain, "plain.xxx", protectedFile},
                              {OperationKind::Decodify, "plain.xxx", protectedFile, "plain", plain}};
        for (const Side& side : sides) {
            const auto run = [&](FailNth& faults, const std::string& what) {
                TempDir dir;
                WriteFile(dir / side.in, side.inBytes);
                WriteFile(dir / side.out, "earlier output");
                GiveAttributes(dir / side.out);
                ScriptedHost host(dir / side.in, dir / side.out);
                host.trash = true;
                host.passwords = {"pw"};
                host.threads = spread.threads;
                const int descriptors = OpenDescriptors();
                std::string error;
                FailCall noUnnamedFiles(sys::Call::TmpFile, EOPNOTSUPP, &faults);
                {
                    const FaultScope scope(unnamed ? static_cast<sys::Faults&>(faults) : noUnnamedFiles);
                    try {
                        RunOperation(side.kind, host);
                    } catch (const Error& e) {
                        error = e.what();
                    }
                }
                EXPECT_EQ(OpenDescriptors(), descriptors) << what;
                EXPECT_EQ(RunningThreads(running), running) << what;
                const std::string now = ReadFile(dir / side.out);
                const bool succeeded = !host.log.empty() && host.log.back().starts_with("message:");
                const std::string trashed = TrashListing();
                if (succeeded) {
                    EXPECT_TRUE(now == side.result) << what;
                    // In the Trash, or replaced for good when the Trash could not take it.
                    EXPECT_TRUE(trashed == side.out + " " + side.out + ".trashinfo " || trashed.empty())
                        << what << ": " << trashed;
                } else {
                    EXPECT_EQ(now, "earlier output") << what;
                    EXPECT_EQ(trashed, "") << what;
                    EXPECT_TRUE(!error.empty() || host.log.back().starts_with("information:")) << what;
                }
                const std::string both =
                    side.in < side.out ? side.in + " " + side.out + " " : side.out + " " + side.in + " ";
                EXPECT_EQ(dir.Listing(), both) << what;
            };
            FailNth counter;
            run(counter, "no fault");
            calls += counter.Count();
            // With threads, the reads and the writes interleave differently from
            // run to run; each run still fails one call, at every point in turn.
            for (std::size_t at = 0; at < counter.Count(); ++at)
                for (const int fault : kInjectedFaults) {
                    FailNth faults(at, fault);
                    run(faults, std::string(unnamed ? "" : "no unnamed files, ") + std::to_string(spread.threads) + " threads, call " + std::to_string(at) + " of " +
                                    std::to_string(counter.Count()) + ", fault " + FaultName(fault));
                    ++runs;
                }
        }
    }
    RecordProperty("calls", int(calls));
    RecordProperty("runs", int(runs));
    std::printf("%zu call points, %zu runs\n", calls, runs);
}

// What the user agreed to when the names were checked is what is written,
// or nothing is, and the window says why in its language: a file that
// appeared at a free output name, one swapped for the file that stood there,
// an input that changed while it was read.
TEST(Operation, NothingIsWrittenOverWhatTheUserDidNotSee)
{
    struct Case {
        const char* what;
        bool outputExists;
        std::function<void(const TempDir& dir)> meanwhile;
        const char* english;
        const char* spanish;
    };
    const Case cases[] = {
        {"a file appeared", false, [](const TempDir& dir) { WriteFile(dir / "in.xxx", "appeared"); },
         "%1 appeared after it was checked; nothing was written.",
         "%1 apareció después de comprobarlo; no se escribió nada."},
        {"the file was swapped", true,
         [](const TempDir& dir) {
             WriteFile(dir / "swap", "appeared");
             std::filesystem::rename(dir / "swap", dir / "in.xxx");
         },
         "%1 changed after it was checked; nothing was written.",
         "%1 cambió después de comprobarlo; no se escribió nada."},
    };
    for (const Case& c : cases)
        for (const LanguageTexts* texts : {&LanguageTable[0], &LanguageTable[1]}) {
            TempDir dir;
            WriteFile(dir / "in", "data");
            if (c.outputExists) WriteFile(dir / "in.xxx", "agreed");
            ScriptedHost host(dir / "in", dir / "in.xxx");
            host.texts = texts;
            host.trash = true;
            host.passwords = {"pw"};
            host.whileAsked = [&] { c.meanwhile(dir); };
            std::string text = texts == &LanguageTable[0] ? c.english : c.spanish;
            text.replace(text.find("%1"), 2, dir / "in.xxx");
            EXPECT_EQ(Raised<IoError>([&] { RunOperation(OperationKind::Codify, host); }), text) << c.what;
            EXPECT_EQ(ReadFile(dir / "in.xxx"), "appeared") << c.what;
            EXPECT_EQ(dir.Listing(), "in in.xxx ") << c.what;
            EXPECT_EQ(TrashListing(), "") << c.what;
            EXPECT_FALSE(host.BoxesCleared()) << c.what;
        }
}

// Writes `bytes` over the start of `path`, as an editor saving in place
// does, and puts its modification time back as `touch -r` would.
void RewriteInPlace(const std::string& path, const std::string& bytes)
{
    struct stat before;
    ::stat(path.c_str(), &before);
    const int fd = ::open(path.c_str(), O_WRONLY);
    (void)!::pwrite(fd, bytes.data(), bytes.size(), 0);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ::futimens(fd, times);
    ::close(fd);
}

// An input that changes while it is read gives no output: grown; or written
// over in place with its modification time put back, which the change time
// tells where the system keeps it finely, and the watch for writes tells on
// a file system of whole-second times (ext4 with 128-byte inodes) where two
// writes in one second leave every time as it was.
TEST(Operation, AnInputThatChangesWhileItIsReadGivesNoOutput)
{
    struct Case {
        const char* what;
        bool wholeSeconds;  // on ext4 with 128-byte inodes
        bool watch;         // the watch for writes works (else: the user's watches are used up)
        std::function<void(const std::string& in)> change;
        // Run on a thread of its own that takes the watching of an earlier
        // thread, ended after it read an input of its own.
        bool handedOn = false;
    };
    const Case cases[] = {
        {"grown", false, true,
         [](const std::string& in) {
             const int fd = ::open(in.c_str(), O_WRONLY | O_APPEND);
             (void)!::write(fd, "more", 4);
             ::close(fd);
         }},
        {"rewritten in place, its time put back, no watch", false, false,
         [](const std::string& in) { RewriteInPlace(in, "a version of the file that never existed"); }},
        {"rewritten in place within a second, whole-second times", true, true,
         [](const std::string& in) { RewriteInPlace(in, "a version of the file that never existed"); }},
        {"the same, on a thread after another thread's input", true, true,
         [](const std::string& in) { RewriteInPlace(in, "a version of the file that never existed"); }, true},
    };
    for (const Case& c : cases) {
        std::optional<Ext4Disk> disk;
        TempDir own;
        if (c.wholeSeconds) {
            disk.emplace(true);
            if (!disk->Mounted()) {
                std::printf("skipped: %s (an ext4 file system of its own needs root)\n", c.what);
                continue;
            }
        }
        const TempDir& dir = disk ? disk->Dir() : own;
        WriteFile(dir / "in", Pattern(700 * 1024));
        WriteFile(dir / "in.xxx", "earlier");
        ScriptedHost host(dir / "in", dir / "in.xxx");
        host.texts = &LanguageTable[2];
        host.passwords = {"pw"};
        if (c.handedOn) {
            WriteFile(dir / "earlier", "read by a thread that ends");
            std::thread([&] {
                InputFile earlier;
                ASSERT_EQ(earlier.Open(dir / "earlier", InputKind::RegularOnly), 0);
                std::uint8_t bytes[64];
                while (earlier.Source().Read(bytes, sizeof bytes) > 0) {
                }
                EXPECT_FALSE(earlier.Changed());
            }).join();
            std::filesystem::remove(dir / "earlier");
        }
        OnCall change(sys::Call::Read, 2, [&] { c.change(dir / "in"); });
        FailCall noWatch(sys::Call::Watch, ENOSPC, &change);
        const FaultScope scope(c.watch ? static_cast<sys::Faults&>(change) : noWatch);
        std::string raised;
        const auto run = [&] { raised = Raised<IoError>([&] { RunOperation(OperationKind::Codify, host); }); };
        c.handedOn ? std::thread(run).join() : run();
        EXPECT_EQ(raised, dir / "in" + " mudou enquanto era lido; nada foi gravado.") << c.what;
        EXPECT_EQ(ReadFile(dir / "in.xxx"), "earlier") << c.what;
        EXPECT_EQ(dir.Listing(), "in in.xxx ") << c.what;
    }
}

// The file the user agreed to replace is the one replaced, or nothing is:
// one deleted and made again while the password is typed often gets the
// very same number on ext4, but not the same birth time, nor (where no birth
// time is kept) the same generation; one changed in place, its times put
// back, has another change time.
TEST(Operation, AFileMadeAgainOrChangedAfterTheCheckIsNotTheOneAgreedTo)
{
    struct Case {
        const char* what;
        std::optional<bool> ext4;  // with small inodes, or not; nothing: the test's own folder
        bool madeAgain;
        bool generations = true;  // the file system tells them
    };
    const Case cases[] = {
        {"changed in place, its times put back", std::nullopt, false},
        {"made again on ext4 (birth time, generation)", false, true},
        {"made again on ext4, no generation told (change and birth times)", false, true, false},
        {"made again on ext4 with 128-byte inodes (generation)", true, true},
    };
    for (const Case& c : cases) {
        std::optional<Ext4Disk> disk;
        TempDir own;
        if (c.ext4) {
            disk.emplace(*c.ext4);
            if (!disk->Mounted()) {
                std::printf("skipped: %s (an ext4 file system of its own needs root)\n", c.what);
                continue;
            }
        }
        const TempDir& dir = disk ? disk->Dir() : own;
        WriteFile(dir / "in", "data");
        WriteFile(dir / "in.xxx", "agreed");
        struct stat agreed;
        ::stat((dir / "in.xxx").c_str(), &agreed);
        ScriptedHost host(dir / "in", dir / "in.xxx");
        host.passwords = {"pw"};
        host.whileAsked = [&] {
            if (c.madeAgain) {
                std::filesystem::remove(dir / "in.xxx");
                WriteFile(dir / "in.xxx", "anew!!");
                struct stat now;
                ::stat((dir / "in.xxx").c_str(), &now);
                EXPECT_EQ(now.st_ino, agreed.st_ino) << c.what << ": the new file did not get the number back";
            } else {
                RewriteInPlace(dir / "in.xxx", "anew!!");
            }
        };
        FailCall noGenerations(sys::Call::Generation, ENOTTY);
        std::optional<FaultScope> scope;
        if (!c.generations) scope.emplace(noGenerations);
        EXPECT_EQ(Raised<IoError>([&] { RunOperation(OperationKind::Codify, host); }),
                  dir / "in.xxx" + " changed after it was checked; nothing was written.")
            << c.what;
        EXPECT_EQ(ReadFile(dir / "in.xxx"), "anew!!") << c.what;
        EXPECT_EQ(dir.Listing(), "in in.xxx ") << c.what;
    }
}

// The modern format from the window: the box's choice names the output
// (.xxx proposed, .age written), the derivation is said while it runs; the
// file opens again with a password no code page holds, which the box for it
// takes; a damaged file says so and writes nothing, the earlier file kept;
// a classic file with such a password is refused as before.
TEST(Operation, TheModernFormat)
{
    TempDir dir;
    const std::string plain = Pattern(100'000);
    WriteFile(dir / "plain", plain);
    const std::string password = "Пароль";
    ScriptedHost codify(dir / "plain", dir / "plain.xxx");
    codify.format = jobs::Format::Age;
    codify.passwords = {password};
    RunOperation(OperationKind::Codify, codify);
    EXPECT_EQ(codify.log, Log({"password box: Type the Password", "run started: 100000",
                               "deriving: Deriving the key of plain (about a second)", "derived", "run ended",
                               "message:                File Codified               "}));
    EXPECT_EQ(codify.details, Log({"Saved as " + dir / "plain.age"}));
    EXPECT_EQ(dir.Listing(), "plain plain.age ");
    const std::string file = ReadFile(dir / "plain.age");
    EXPECT_EQ(file.rfind("age-encryption.org/v1\n", 0), 0u);

    ScriptedHost decodify(dir / "plain.age", dir / "back");
    decodify.passwords = {password};
    RunOperation(OperationKind::Decodify, decodify);
    EXPECT_EQ(decodify.asked, std::vector{OperationHost::PasswordFor::OpeningModern});
    EXPECT_TRUE(ReadFile(dir / "back") == plain);

    std::string damaged = file;
    damaged.back() ^= 1;
    WriteFile(dir / "damaged.age", damaged);
    WriteFile(dir / "back", "the earlier file");
    ScriptedHost refused(dir / "damaged.age", dir / "back");
    refused.passwords = {password};
    RunOperation(OperationKind::Decodify, refused);
    EXPECT_EQ(refused.log.back(), "message: damaged.age is damaged or was changed; nothing was written.");
    EXPECT_EQ(ReadFile(dir / "back"), "the earlier file");

    // A file for people's keys asks for a key file, not a password (the rest
    // is the next test's); Cancel writes nothing.
    {
        zanfo::MemorySource in(plain);
        zanfo::MemorySink sealed;
        zanfo::age::EncryptFor({zanfo::age::Identity::Generate().PublicKey()}, in, sealed);
        WriteFile(dir / "for-keys.age", sealed.Bytes());
    }
    ScriptedHost forKeys(dir / "for-keys.age", dir / "k");
    forKeys.passwords = {password};
    RunOperation(OperationKind::Decodify, forKeys);
    EXPECT_EQ(forKeys.log, Log({"key file?"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "k"));

    WriteFile(dir / "classic.xxx", Protect("abc", "x"));
    ScriptedHost classic(dir / "classic.xxx", dir / "c");
    classic.passwords = {password};
    EXPECT_EQ(Raised<Error>([&] { RunOperation(OperationKind::Decodify, classic); }),
              "The password holds a character that Zanfo passwords cannot carry");
    EXPECT_EQ(classic.asked, std::vector{OperationHost::PasswordFor::OpeningClassic});
    EXPECT_FALSE(std::filesystem::exists(dir / "c"));
}

// Decodify of a file for people's keys: the key file picked (the second of
// its two keys opens it, and the box says which), kept for the next time;
// one protected with a passphrase asks for it; every key file that cannot
// serve says why, and nothing is written.
TEST(Operation, AFileForPeoplesKeysOpensWithAKeyFile)
{
    TempDir dir;
    const std::string plain = Pattern(70'000);
    const age::Identity mine = age::Identity::Generate(), other = age::Identity::Generate();
    {
        MemorySource in(plain);
        MemorySink sealed;
        age::EncryptFor({mine.PublicKey()}, in, sealed);
        WriteFile(dir / "for-me.age", sealed.Bytes());
    }
    const auto keyText = [](const age::Identity& identity) {
        const SecretBytes text = age::IdentityText(identity);
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    };
    const std::string mineText = "# created: now\n" + keyText(other) + "\n" + keyText(mine) + "\n";
    WriteFile(dir / "keys.txt", mineText);
    ::chmod((dir / "keys.txt").c_str(), 0600);
    {
        MemorySource in(mineText);
        MemorySink sealed;
        age::Encrypt("key passphrase", in, sealed, 10);
        WriteFile(dir / "keys.age", sealed.Bytes());
        ::chmod((dir / "keys.age").c_str(), 0644);
    }
    WriteFile(dir / "others.txt", keyText(other) + "\n");
    ::chmod((dir / "others.txt").c_str(), 0600);
    WriteFile(dir / "shared.txt", mineText);
    ::chmod((dir / "shared.txt").c_str(), 0666);
    WriteFile(dir / "notes.txt", "my shopping list\n");
    ::chmod((dir / "notes.txt").c_str(), 0600);
    const std::string publicKey = age::RecipientText(mine.PublicKey());

    ScriptedHost opened(dir / "for-me.age", dir / "back");
    opened.keyFiles = {dir / "keys.txt"};
    RunOperation(OperationKind::Decodify, opened);
    EXPECT_EQ(opened.log, Log({"key file?", "run started: " + std::to_string(ReadFile(dir / "for-me.age").size()),
                               "run ended", "kept key file " + dir / "keys.txt",
                               "message: " + std::string(LanguageTable[0].messages[MsgFileDecoded])}));
    EXPECT_EQ(opened.details, Log({"Saved as " + dir / "back" + "\nOpened with your key " + publicKey + "."}));
    EXPECT_EQ(ReadFile(dir / "back"), plain);
    std::filesystem::remove(dir / "back");

    // Protected with a passphrase, and readable by others: asked, and warned about.
    ScriptedHost protectedKeys(dir / "for-me.age", dir / "back");
    protectedKeys.keyFiles = {dir / "keys.age"};
    protectedKeys.passwords = {"key passphrase"};
    RunOperation(OperationKind::Decodify, protectedKeys);
    EXPECT_EQ(protectedKeys.log[1], "password box: The key file " + dir / "keys.age" +
                                        " is protected with a passphrase. Type the passphrase:");
    EXPECT_EQ(protectedKeys.asked, std::vector{OperationHost::PasswordFor::OpeningModern});
    ASSERT_EQ(protectedKeys.details.size(), 1u);
    EXPECT_NE(protectedKeys.details[0].find("Other users may read the key file " + dir / "keys.age"), std::string::npos)
        << protectedKeys.details[0];
    EXPECT_EQ(ReadFile(dir / "back"), plain);
    std::filesystem::remove(dir / "back");

    struct Refusal {
        std::string keyFile;
        std::deque<std::string> passwords;
        std::string message, detail;
    };
    const Refusal refusals[] = {
        {dir / "keys.age", {"wrong"}, "The passphrase does not open the key file " + dir / "keys.age" + ".", ""},
        {dir / "others.txt", {},
         "None of the keys in " + dir / "others.txt" +
             " opens this file: it was protected for other people's keys. Nothing was written.",
         ""},
        {dir / "shared.txt", {}, "The key file " + dir / "shared.txt" + " cannot be used.",
         "Another user may write it: a key someone else put there would not be yours."},
        {dir / "notes.txt", {}, dir / "notes.txt" + " holds no key Zanfo can use: it is no key file, or it is damaged.", ""},
        {dir / "", {}, "The key file " + dir / "" + " cannot be used.", "It is not a regular file."},
    };
    for (const Refusal& r : refusals) {
        ScriptedHost refused(dir / "for-me.age", dir / "back");
        refused.keyFiles = {r.keyFile};
        refused.passwords = r.passwords;
        RunOperation(OperationKind::Decodify, refused);
        EXPECT_EQ(refused.log.back(), "message: " + r.message) << r.keyFile;
        EXPECT_EQ(refused.details.back(), r.detail) << r.keyFile;
        EXPECT_FALSE(std::filesystem::exists(dir / "back")) << r.keyFile;
        EXPECT_EQ(std::count(refused.log.begin(), refused.log.end(), "kept key file " + r.keyFile), 0) << r.keyFile;
    }
}

TEST(Operation, CodifyForPeoplesKeysOpensWithEachOfTheirKeysAndNamesThem)
{
    TempDir dir;
    const std::string plain = Pattern(70'000);
    WriteFile(dir / "report", plain);
    const age::Identity ana = age::Identity::Generate(), rui = age::Identity::Generate();
    const std::string anaKey = age::RecipientText(ana.PublicKey()), ruiKey = age::RecipientText(rui.PublicKey());

    // The name New File proposed for the classic format takes the modern one's.
    ScriptedHost codify(dir / "report", dir / "report.xxx");
    codify.passwords = {""};
    codify.people = "Ana Souza " + anaKey + "\n# Bea age1left0ut\n\n  " + ruiKey + "  \r\n";
    RunOperation(OperationKind::Codify, codify);
    EXPECT_EQ(codify.log.back(), "message: " + std::string(LanguageTable[0].messages[MsgFileCodified]));
    EXPECT_EQ(codify.details.back(), "Saved as " + dir / "report.age" + "\nProtected for: Ana Souza, " +
                                         ruiKey.substr(0, 8) + "\xE2\x80\xA6" + ruiKey.substr(58) + ".");
    EXPECT_EQ(std::count(codify.log.begin(), codify.log.end(), "question: " + std::string(LanguageTable[0].notes[AskEmptyPassword])), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "report.xxx"));
    ASSERT_TRUE(jobs::ForPeoplesKeys(dir / "report.age"));
    for (const age::Identity* key : {&ana, &rui}) {
        std::vector<age::Identity> keys;
        keys.push_back(age::Identity::FromBytes(key->Bytes()));
        const std::string bytes = ReadFile(dir / "report.age");
        MemorySource sealed(bytes);
        MemorySink opened;
        EXPECT_EQ(age::DecryptWith(keys, sealed, opened).failure, age::Failure::None);
        EXPECT_EQ(opened.Bytes(), plain);
    }

    // A list the box should not have let through is refused all the same, and nothing is written.
    ScriptedHost refused(dir / "report", dir / "other.age");
    refused.passwords = {""};
    refused.people = "Ana " + anaKey + "\nRui AGE-SECRET-KEY-1QQQ\n";
    RunOperation(OperationKind::Codify, refused);
    EXPECT_EQ(refused.log.back(), "message: Line 2: a secret key, which is its owner's alone and never given to anyone; "
                                  "a person's public key begins with age1.");
    EXPECT_FALSE(std::filesystem::exists(dir / "other.age"));
}
