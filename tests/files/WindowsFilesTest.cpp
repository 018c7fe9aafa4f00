// The Windows side of the safe-file layer: the new output invisible until the
// commit and gone if the run ends without one, consent held to the commit,
// device names refused, and the link rule, which Wine cannot show (it makes
// no symbolic links or junctions), decided through the seam.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/IoError.h"
#include "files/Input.h"
#include "files/SafeOutput.h"
#include "files/windows/Security.h"
#include "support/Faults.h"
#include "support/Hex.h"
#include "support/TempDir.h"

using zanfo::IoError;
using zanfo::SafeOutput;

namespace {

void Put(SafeOutput& out, const std::string& bytes)
{
    ASSERT_EQ(out.Sink().Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), bytes.size());
}

// Answers the looks at the system (is it a link? may others write here?)
// as a test says, and runs every other call.
class Looks final : public zanfo::sys::Faults {
public:
    Looks(int link, int shared) : link_(link), shared_(shared) {}
    int Next(zanfo::sys::Call call) override
    {
        if (call == zanfo::sys::Call::Reparse) return link_;
        if (call == zanfo::sys::Call::Shared) return shared_;
        return 0;
    }

private:
    int link_, shared_;
};

}  // namespace

TEST(WindowsFiles, TheNewFileIsUnseenUntilTheCommitAndGoneWithoutOne)
{
    TempDir dir;
    WriteFile(dir / "out", "earlier");
    {
        SafeOutput out;
        ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
        Put(out, "half a new file");
        EXPECT_EQ(ReadFile(dir / "out"), "earlier");
    }
    EXPECT_EQ(dir.Listing(), "out ") << "dropped without a commit, it leaves nothing";

    SafeOutput out;
    ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
    Put(out, "new");
    const SafeOutput::Outcome outcome = out.Commit();
    EXPECT_TRUE(outcome.committed && outcome.replaced);
    EXPECT_EQ(ReadFile(dir / "out"), "new");
    EXPECT_EQ(dir.Listing(), "out ");

    SafeOutput fresh;
    ASSERT_EQ(fresh.Open(dir / "fresh", SafeOutput::Access::OwnerOnly), 0);
    Put(fresh, "plain");
    EXPECT_TRUE(fresh.Commit().committed);
    EXPECT_EQ(ReadFile(dir / "fresh"), "plain");
    EXPECT_EQ(dir.Listing(), "fresh out ");
}

// The new file is hidden until the commit; then it has the attributes of a new
// file, or of the file it replaces: a visible one stays visible, the user's
// own hidden one stays hidden. In every way of writing.
TEST(WindowsFiles, TheCommittedFileIsSeen)
{
    struct Case {
        const char* what;
        DWORD earlier;  // 0: no file at the name
        SafeOutput::Access access;
        DWORD hidden;  // whether the output ends hidden
    } cases[] = {
        {"a new protected file", 0, SafeOutput::Access::Default, 0},
        {"a new restored file", 0, SafeOutput::Access::OwnerOnly, 0},
        {"over a visible file", FILE_ATTRIBUTE_ARCHIVE, SafeOutput::Access::Default, 0},
        {"over a visible file, restored", FILE_ATTRIBUTE_NORMAL, SafeOutput::Access::OwnerOnly, 0},
        {"over the user's hidden file", FILE_ATTRIBUTE_HIDDEN, SafeOutput::Access::Default, FILE_ATTRIBUTE_HIDDEN},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::wstring wide = std::filesystem::path(dir / "out").wstring();
        if (c.earlier) {
            WriteFile(dir / "out", "earlier");
            ASSERT_TRUE(::SetFileAttributesW(wide.c_str(), c.earlier)) << c.what;
        }
        SafeOutput out;
        ASSERT_EQ(out.Open(dir / "out", c.access), 0) << c.what;
        Put(out, "new");
        ASSERT_TRUE(out.Commit().committed) << c.what;
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << c.what;
        EXPECT_EQ(attributes & FILE_ATTRIBUTE_HIDDEN, c.hidden) << c.what << ": " << attributes;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((std::filesystem::path(dir.Path()).wstring() + L"\\*").c_str(), &found);
        bool listed = false;
        if (search != INVALID_HANDLE_VALUE) {
            do listed = listed || std::wstring(found.cFileName) == L"out";
            while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        EXPECT_TRUE(listed) << c.what;
    }
}

TEST(WindowsFiles, ConsentHoldsUntilTheCommit)
{
    {
        TempDir dir;
        SafeOutput out;
        ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
        Put(out, "new");
        WriteFile(dir / "out", "appeared meanwhile");
        try {
            out.Commit();
            ADD_FAILURE() << "a file that appeared was replaced";
        } catch (const IoError& e) {
            EXPECT_EQ(e.Reason(), IoError::Why::NameTaken);
        }
        out.Discard();
        EXPECT_EQ(ReadFile(dir / "out"), "appeared meanwhile");
        EXPECT_EQ(dir.Listing(), "out ");
    }
    {
        TempDir dir;
        WriteFile(dir / "out", "agreed");
        SafeOutput out;
        ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
        Put(out, "new");
        WriteFile(dir / "swap", "put in its place");
        std::filesystem::rename(PathOf(dir / "swap"), PathOf(dir / "out"));
        try {
            out.Commit();
            ADD_FAILURE() << "a file nobody agreed to was replaced";
        } catch (const IoError& e) {
            EXPECT_EQ(e.Reason(), IoError::Why::NotTheFileChecked);
        }
        out.Discard();
        EXPECT_EQ(ReadFile(dir / "out"), "put in its place");
        EXPECT_EQ(dir.Listing(), "out ");
    }
}

TEST(WindowsFiles, DeviceNamesAndFoldersAreNeverOutputs)
{
    TempDir dir;
    std::filesystem::create_directory(PathOf(dir / "folder"));
    for (const std::string& name : {dir / "CON", dir / "nul.txt", dir / "COM1", dir / "lpt9.xxx", dir / "Aux",
                                    std::string("\\\\.\\PhysicalDrive0"), std::string("\\\\.\\pipe\\zanfo")}) {
        SafeOutput out;
        EXPECT_EQ(out.Open(name, SafeOutput::Access::Default), EINVAL) << name;
        EXPECT_STREQ(out.Refusal(), "it names a stream or a device, not a file") << name;
    }
    SafeOutput out;
    EXPECT_EQ(out.Open(dir / "folder", SafeOutput::Access::Default), EISDIR);
    EXPECT_EQ(out.Open(dir / "missing\\out", SafeOutput::Access::Default), ENOENT);
    EXPECT_EQ(dir.Listing(), "folder ");
}

// Streams of a file are no outputs; and two names that differ by case only
// are one output, told before anything is written.
TEST(WindowsFiles, StreamsAreNoOutputsAndCaseMakesNoOtherName)
{
    TempDir dir;
    WriteFile(dir / "keep.txt", "kept");
    for (const std::string& name : {dir / "a.txt:hidden", dir / "keep.txt::$DATA", dir / "keep.txt:x:$DATA"}) {
        SafeOutput out;
        EXPECT_EQ(out.Open(name, SafeOutput::Access::Default), EINVAL) << name;
        EXPECT_STREQ(out.Refusal(), "it names a stream or a device, not a file") << name;
    }
    EXPECT_EQ(ReadFile(dir / "keep.txt"), "kept");
    EXPECT_EQ(dir.Listing(), "keep.txt ");
    const zanfo::OutputCheck lower = zanfo::CheckOutput(dir / "c1.txt"), upper = zanfo::CheckOutput(dir / "C1.TXT");
    EXPECT_TRUE(lower.key == upper.key) << lower.key.name << " " << upper.key.name;
    EXPECT_FALSE(lower.key == zanfo::CheckOutput(dir / "c2.txt").key);
}

// A restored file and its hidden new file are the user's alone: the list Zanfo
// sets (protected, one entry: the user's), set by the file's handle as well as
// at its creation, or the run writes nothing. Read back from the system on
// Windows; Wine keeps no access lists (it maps them onto Unix permission
// bits, and shows others an entry there), so under Wine what Zanfo sets is
// what is checked.
TEST(WindowsFiles, ARestoredFileIsTheUsersAlone)
{
    std::wstring user;
    {
        HANDLE token = nullptr;
        ::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token);
        char buffer[256];
        DWORD size = sizeof buffer;
        ::GetTokenInformation(token, TokenUser, buffer, size, &size);
        ::CloseHandle(token);
        wchar_t* text = nullptr;
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text);
        user = text;
        ::LocalFree(text);
    }
    const auto listOf = [](PSECURITY_DESCRIPTOR descriptor) {
        wchar_t* text = nullptr;
        ::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                               &text, nullptr);
        const std::wstring list = text ? text : L"none";
        ::LocalFree(text);
        return list;
    };
    const std::wstring wanted = L"D:P(A;;FA;;;" + user + L")";
    zanfo::files::OwnerOnly ownerOnly;
    ASSERT_NE(ownerOnly.Get(), nullptr);
    EXPECT_TRUE(listOf(ownerOnly.Get()->lpSecurityDescriptor) == wanted) << "the list Zanfo sets";

    TempDir dir;
    {
        FailCall refused(zanfo::sys::Call::SetSecurity, EACCES);
        const FaultScope scope(refused);
        SafeOutput out;
        EXPECT_EQ(out.Open(dir / "plain", SafeOutput::Access::OwnerOnly), EACCES) << "no list, no plain file";
        EXPECT_EQ(dir.Listing(), "");
    }
    SafeOutput out;
    ASSERT_EQ(out.Open(dir / "plain", SafeOutput::Access::OwnerOnly), 0);
    Put(out, "plain text");
    const std::string hidden = dir.Listing().substr(0, dir.Listing().find(' '));
    ASSERT_EQ(hidden.rfind(".zanfo-", 0), 0u) << dir.Listing();
    const auto readBack = [&](const std::string& path) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (::GetNamedSecurityInfoW(PathOf(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
            return std::wstring(L"unreadable");
        const std::wstring list = listOf(descriptor);
        ::LocalFree(descriptor);
        return list;
    };
    const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (!wine) {
        EXPECT_TRUE(readBack(dir / hidden) == wanted) << "the hidden new file";
    }
    ASSERT_TRUE(out.Commit().committed);
    if (!wine) {
        EXPECT_TRUE(readBack(dir / "plain") == wanted) << "the restored file";
    }
}

// A link on the way is followed only where no other user may write the folder
// that holds it: decided on what the system says of each (here, the seam).
TEST(WindowsFiles, LinksAreFollowedOnlyWhereNoOtherUserWrites)
{
    using zanfo::sys::No;
    using zanfo::sys::Yes;
    const struct {
        const char* what;
        int link, shared;
        int error;
    } cases[] = {
        {"no link, a shared folder", No, Yes, 0},
        {"a link in a folder of the user's own", Yes, No, 0},
        {"a link in a folder other users may write", Yes, Yes, EACCES},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "out", "earlier");
        Looks looks(c.link, c.shared);
        const FaultScope scope(looks);
        SafeOutput out;
        EXPECT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), c.error) << c.what;
        if (c.error) {
            EXPECT_STREQ(out.Refusal(), "it is a link that another user could have made in a shared folder") << c.what;
        } else {
            Put(out, "new");
            EXPECT_TRUE(out.Commit().committed) << c.what;
        }
        EXPECT_EQ(ReadFile(dir / "out"), c.error ? "earlier" : "new") << c.what;
    }
}

// The earlier file goes to the Recycle Bin; where it cannot, the user
// decides; where the system asked before deleting it for good and heard No,
// it stays, and so does the question: nothing is asked twice.
TEST(WindowsFiles, TheRecycleBinOrTheUsersWord)
{
    using zanfo::sys::Call;
    struct Case {
        int recycle;        // what the Recycle Bin does: 0 takes it, an errno fails, No is the system's No
        bool answer;        // to the question "replace it for good?"
        bool asked, replaced, movedAside;
    };
    const Case cases[] = {
        {0, false, false, true, true},
        {EIO, false, true, false, false},
        {EIO, true, true, true, false},
        {zanfo::sys::No, true, false, false, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "out", "earlier");
        FailCall faults(Call::Trash, c.recycle);
        const FaultScope scope(faults);
        SafeOutput out;
        ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
        Put(out, "new");
        std::vector<std::string> asked;
        zanfo::ReplaceRule rule;
        rule.toTrash = true;
        rule.forGood = [&](const std::string& path) {
            asked.push_back(path);
            return c.answer;
        };
        const SafeOutput::Outcome outcome = out.Commit(rule);
        const std::string what = "recycle " + std::to_string(c.recycle) + ", answer " + std::to_string(c.answer);
        EXPECT_EQ(asked.size(), c.asked ? 1u : 0u) << what;
        if (c.asked && !asked.empty()) {
            EXPECT_EQ(asked[0], out.FullPath()) << what;
        }
        EXPECT_EQ(outcome.committed, c.replaced) << what;
        EXPECT_EQ(outcome.movedAside, c.movedAside) << what;
        EXPECT_EQ(ReadFile(dir / "out"), c.replaced ? "new" : "earlier") << what;
        EXPECT_EQ(dir.Listing(), "out ") << what;
    }
}

// An original goes to the Recycle Bin only as it was read: while it is open,
// no one may write it or take its name (the move checks the name once more);
// where the bin cannot take it, or the system asked before deleting it for
// good and heard No, it stays where it was.
TEST(WindowsFiles, AnOriginalGoesToTheRecycleBinOnlyAsItWasRead)
{
    using zanfo::sys::Call;
    struct Case {
        const char* what;
        int recycle;  // what the Recycle Bin does: 0 takes it, an errno fails, No is the system's No
        int expected;
    } cases[] = {
        {"taken", 0, 0},
        {"the bin cannot", EIO, EXDEV},
        {"the system's No", zanfo::sys::No, ECANCELED},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "original", "plain");
        WriteFile(dir / "other", "other");
        FailCall faults(Call::Trash, c.recycle);
        const FaultScope scope(faults);
        zanfo::InputFile input;
        ASSERT_EQ(input.Open(dir / "original", zanfo::InputKind::RegularOnly), 0) << c.what;
        const std::wstring original = std::filesystem::path(dir / "original").wstring();
        EXPECT_FALSE(::MoveFileExW(std::filesystem::path(dir / "other").wstring().c_str(), original.c_str(),
                                   MOVEFILE_REPLACE_EXISTING))
            << c.what << ": the name was taken while the input was open";
        EXPECT_EQ(input.MoveToTrash(dir / "original"), c.expected) << c.what;
        EXPECT_EQ(std::filesystem::exists(dir / "original"), c.expected != 0) << c.what;
        EXPECT_FALSE(input.IsOpen()) << c.what;
    }
    // Closed before it is moved, it is no input that was read: it stays.
    TempDir dir;
    WriteFile(dir / "original", "plain");
    zanfo::InputFile input;
    ASSERT_EQ(input.Open(dir / "original", zanfo::InputKind::RegularOnly), 0);
    input.Close();
    EXPECT_EQ(input.MoveToTrash(dir / "original"), zanfo::kNotTheFileRead);
    EXPECT_TRUE(std::filesystem::exists(dir / "original"));
}

// Every call of a replace failed in turn: the earlier file is as it was, or
// the new one is complete, and nothing else is left.
TEST(WindowsFiles, AFailureAtAnyCallLosesNothing)
{
    const auto run = [](zanfo::sys::Faults& faults, const std::string& what) {
        TempDir dir;
        WriteFile(dir / "out", "earlier output");
        bool committed = false;
        {
            const FaultScope scope(faults);
            try {
                SafeOutput out;
                if (out.Open(dir / "out", SafeOutput::Access::Default) == 0) {
                    const std::string bytes = Pattern(70000);
                    if (out.Sink().Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == bytes.size())
                        committed = out.Commit().committed;
                }
            } catch (const IoError&) {
            }
        }
        const std::string now = ReadFile(dir / "out");
        if (committed)
            EXPECT_TRUE(now == Pattern(70000)) << what;
        else
            EXPECT_EQ(now, "earlier output") << what;
        EXPECT_EQ(dir.Listing(), "out ") << what;
    };
    FailNth counter;
    run(counter, "no fault");
    ASSERT_GT(counter.Count(), 3u);
    for (std::size_t at = 0; at < counter.Count(); ++at)
        for (const int fault : kInjectedFaults) {
            FailNth faults(at, fault);
            run(faults, "call " + std::to_string(at) + " of " + std::to_string(counter.Count()) + ", fault " +
                            FaultName(fault));
        }
}

TEST(WindowsFiles, AnInputIsReadOnlyAndToldApartFromFoldersAndDevices)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    std::filesystem::create_directory(PathOf(dir / "folder"));
    zanfo::InputFile input;
    EXPECT_EQ(input.Open(dir / "folder", zanfo::InputKind::AnyStream), EISDIR);
    EXPECT_EQ(input.Open(dir / "missing", zanfo::InputKind::AnyStream), ENOENT);
    EXPECT_EQ(input.Open("NUL", zanfo::InputKind::RegularOnly), EINVAL) << "the window takes files only";
    ASSERT_EQ(input.Open(dir / "in", zanfo::InputKind::RegularOnly), 0);
    std::uint8_t bytes[8];
    EXPECT_EQ(input.Source().Read(bytes, sizeof bytes), 4u);
    EXPECT_FALSE(input.Changed());
    EXPECT_EQ(input.Size(), 4u);
    // While it is read, no one may write it (others may read it); and a file
    // someone holds open for writing is not read meanwhile.
    const auto openFor = [&](DWORD access) {
        return ::CreateFileW(PathOf(dir / "in").c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    };
    const HANDLE writer = openFor(GENERIC_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(::GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    const HANDLE reader = openFor(GENERIC_READ);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    ::CloseHandle(reader);
    input.Close();
    const HANDLE writing = openFor(GENERIC_WRITE);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(input.Open(dir / "in", zanfo::InputKind::RegularOnly), EBUSY) << "in use by another program";
    ::CloseHandle(writing);
    EXPECT_TRUE(zanfo::SameFile(dir / "in", dir.Path() + "/./in"));
    EXPECT_FALSE(zanfo::SameFile(dir / "in", dir / "folder"));
}
