// The Trash as another local user would attack it: folders of theirs where
// the rules put a Trash, links by those names, and a file swapped after the
// check. Another user is played by uid 65534 (as root); without root the
// cases that need one are skipped, and say so.
#include "files/posix/Trash.h"
#include "base/IoError.h"
#include "files/SafeOutput.h"
#include "files/posix/FileIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <cstring>
#include <climits>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "support/Faults.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

using zanfo::files::MoveToTrash;
using zanfo::files::TrashedFile;
using zanfo::files::UniqueFd;

namespace {

constexpr uid_t kOther = 65534;
const std::string kUid = std::to_string(::geteuid());

struct stat StatOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

zanfo::FileStamp StampOf(const std::string& path)
{
    zanfo::FileStamp stamp;
    zanfo::files::StampAt(AT_FDCWD, path.c_str(), stamp);
    return stamp;
}

// Moves `folder`/`name` to the Trash the way a commit does; the errno value.
int Trash(const std::string& folder, const std::string& name, TrashedFile& trashed)
{
    const UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return MoveToTrash(dir.Get(), name, StampOf(folder + "/" + name), trashed);
}

void MakeFolder(const std::string& path, mode_t mode, uid_t owner)
{
    std::filesystem::create_directory(path);
    ::chmod(path.c_str(), mode);
    ::chown(path.c_str(), owner, gid_t(-1));
}

void MakeLink(const std::string& target, const std::string& path, uid_t owner)
{
    std::filesystem::create_symlink(target, path);
    ::lchown(path.c_str(), owner, gid_t(-1));
}

// A file system of its own that every user may write, as /tmp: its top is
// where the rules look for a Trash when the home's is on another.
class SharedTop {
public:
    SharedTop() : disk_("size=1m,mode=1777") {}
    bool Ready() const { return disk_.Mounted(); }
    const TempDir& Top() const { return disk_.Dir(); }

private:
    SmallDisk disk_;
};

// A home of the test's own for as long as it lives: HOME and XDG_DATA_HOME
// (unset unless given) are put back afterwards.
class OwnHome {
public:
    explicit OwnHome(const std::string& home, const char* dataHome = nullptr)
    {
        for (const char* name : {"HOME", "XDG_DATA_HOME"})
            saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
        ::setenv("HOME", home.c_str(), 1);
        if (dataHome)
            ::setenv("XDG_DATA_HOME", dataHome, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }
    ~OwnHome()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace

// Each way of setting the top of a shared file system up, and where the file
// goes: the Trash named (its files/ folder) or nowhere (EXDEV: the question
// decides). The file never lands in a folder another user made.
TEST(Trash, AtTheTopOfASharedFileSystemOnlyAFolderOfTheUsersOwnIsTaken)
{
    if (::geteuid() != 0) GTEST_SKIP() << "a file system of its own and another user need root";
    const std::string own = ".Trash-" + kUid;
    struct Case {
        const char* what;
        std::function<void(const std::string& top)> setUp;
        std::string into;  // the files/ folder it lands in, "" for none
    };
    const Case cases[] = {
        {"nothing there yet: made, the user's alone", [](const std::string&) {}, own + "/files"},
        {"another user's open folder by the user's name",
         [&](const std::string& top) { MakeFolder(top + "/" + own, 0777, kOther); }, ""},
        {"a link by that name to another user's folder",
         [&](const std::string& top) {
             MakeFolder(top + "/theirs", 0777, kOther);
             MakeLink(top + "/theirs", top + "/" + own, kOther);
         },
         ""},
        {"a link by that name to a folder of the user's own",
         [&](const std::string& top) {
             MakeFolder(top + "/mine", 0700, ::geteuid());
             MakeLink(top + "/mine", top + "/" + own, ::geteuid());
         },
         ""},
        {"the user's folder, but files/ made by another user",
         [&](const std::string& top) {
             MakeFolder(top + "/" + own, 0700, ::geteuid());
             MakeFolder(top + "/" + own + "/files", 0777, kOther);
         },
         ""},
        {"the user's folder, but info/ a link",
         [&](const std::string& top) {
             MakeFolder(top + "/" + own, 0700, ::geteuid());
             MakeFolder(top + "/elsewhere", 0700, ::geteuid());
             MakeLink(top + "/elsewhere", top + "/" + own + "/info", ::geteuid());
         },
         ""},
        {"the user's folder, open to others", [&](const std::string& top) { MakeFolder(top + "/" + own, 0755, ::geteuid()); },
         ""},
        {"another user's closed folder by the user's name",
         [&](const std::string& top) { MakeFolder(top + "/" + own, 0700, kOther); }, ""},
        {"the user's folder, but files/ another user's, closed",
         [&](const std::string& top) {
             MakeFolder(top + "/" + own, 0700, ::geteuid());
             MakeFolder(top + "/" + own + "/files", 0700, kOther);
         },
         ""},
        {"the administrator's sticky .Trash", [](const std::string& top) { MakeFolder(top + "/.Trash", 01777, 0); },
         ".Trash/" + kUid + "/files"},
        {".Trash without the sticky bit",
         [](const std::string& top) { MakeFolder(top + "/.Trash", 0777, 0); }, own + "/files"},
        {".Trash a link to a sticky folder",
         [](const std::string& top) {
             MakeFolder(top + "/sticky", 01777, 0);
             MakeLink(top + "/sticky", top + "/.Trash", kOther);
         },
         own + "/files"},
        {"a sticky .Trash of another user's", [](const std::string& top) { MakeFolder(top + "/.Trash", 01777, kOther); },
         own + "/files"},
        {"the user's place in .Trash taken by another user",
         [](const std::string& top) {
             MakeFolder(top + "/.Trash", 01777, 0);
             MakeFolder(top + "/.Trash/" + kUid, 0777, kOther);
         },
         own + "/files"},
    };
    for (const Case& c : cases) {
        SharedTop shared;
        ASSERT_TRUE(shared.Ready());
        const std::string top = shared.Top().Path();
        std::filesystem::create_directory(top + "/work");
        WriteFile(top + "/work/report", "the user's report");
        c.setUp(top);

        TrashedFile trashed;
        const int error = Trash(top + "/work", "report", trashed);
        if (c.into.empty()) {
            EXPECT_EQ(error, EXDEV) << c.what;
            EXPECT_EQ(ReadFile(top + "/work/report"), "the user's report") << c.what;
        } else {
            ASSERT_EQ(error, 0) << c.what;
            EXPECT_FALSE(std::filesystem::exists(top + "/work/report")) << c.what;
            EXPECT_EQ(ReadFile(top + "/" + c.into + "/report"), "the user's report") << c.what;
            const std::string trash = std::filesystem::path(top + "/" + c.into).parent_path();
            EXPECT_EQ(ReadFile(trash + "/info/report.trashinfo").rfind("[Trash Info]\nPath=work/report\nDeletionDate=", 0), 0u)
                << c.what << ": a path from the top of its file system";
            for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) {
                const struct stat st = StatOf(folder);
                EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && !(st.st_mode & 077))
                    << c.what << ": " << folder;
            }
        }
        // Nothing of the user's went into a folder another user made.
        for (const auto& e : std::filesystem::recursive_directory_iterator(top))
            if (StatOf(e.path()).st_uid == kOther) {
                EXPECT_TRUE(!e.is_directory() || std::filesystem::is_empty(e.path()) || e.is_symlink())
                    << c.what << ": " << e.path();
            }
    }
}

// A file on the home's file system goes to the home Trash, which is made,
// with the folders above it, on a new account; no folder is left anywhere else.
TEST(Trash, TheHomeTrashIsMadeWhereItIsMissingAndNothingIsLeftElsewhere)
{
    TempDir home, work;
    const OwnHome own(home.Path());
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(work.Path());
    WriteFile(work / "report", "old");
    TrashedFile trashed;
    EXPECT_EQ(Trash(work.Path(), "report", trashed), 0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(ReadFile(home / ".local/share/Trash/files/report"), "old");
    EXPECT_EQ(ReadFile(home / ".local/share/Trash/info/report.trashinfo").rfind("[Trash Info]\nPath=" + work / "report"),
              0u);
    for (const char* folder : {".local", ".local/share", ".local/share/Trash"})
        EXPECT_EQ(StatOf(home / folder).st_mode & 07777, 0700u) << folder;
    EXPECT_EQ(work.Listing(), "") << "no files/ or info/ in the current folder";

    // A second file of that name takes the next name; putting back undoes it all.
    WriteFile(work / "report", "newer");
    TrashedFile second;
    ASSERT_EQ(Trash(work.Path(), "report", second), 0);
    EXPECT_EQ(ReadFile(home / ".local/share/Trash/files/report.2"), "newer");
    const UniqueFd dir(::open(work.Path().c_str(), O_PATH | O_DIRECTORY));
    EXPECT_EQ(zanfo::files::PutBack(second, dir.Get(), "report"), 0);
    EXPECT_EQ(ReadFile(work / "report"), "newer");
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share/Trash/info/report.2.trashinfo"));
}

TEST(Trash, AHomeTrashThatIsALinkOrAnotherUsersIsNotTrusted)
{
    TempDir home, elsewhere, work;
    const OwnHome own(home.Path(), (home / "data").c_str());
    std::filesystem::create_directory(home / "data");
    MakeLink(elsewhere.Path(), home / "data/Trash", ::geteuid());
    WriteFile(work / "report", "old");
    TrashedFile trashed;
    EXPECT_EQ(Trash(work.Path(), "report", trashed), EXDEV);
    EXPECT_EQ(elsewhere.Listing(), "");
    if (::geteuid() != 0) return;
    std::filesystem::remove(home / "data/Trash");
    MakeFolder(home / "data/Trash", 0777, kOther);
    EXPECT_EQ(Trash(work.Path(), "report", trashed), EXDEV);
    EXPECT_EQ(ReadFile(work / "report"), "old");
}

// Only the file the user saw goes: one put in its place after the check stays.
TEST(Trash, AFileSwappedAfterTheCheckStaysWhereItIs)
{
    TempDir work, home;
    const OwnHome own(home.Path());
    WriteFile(work / "report", "seen");
    const zanfo::FileStamp seen = StampOf(work / "report");
    WriteFile(work / "other", "put in its place");
    std::filesystem::rename(work / "other", work / "report");
    const UniqueFd dir(::open(work.Path().c_str(), O_PATH | O_DIRECTORY));
    TrashedFile trashed;
    EXPECT_EQ(MoveToTrash(dir.Get(), "report", seen, trashed), ESTALE);
    EXPECT_EQ(ReadFile(work / "report"), "put in its place");
    EXPECT_EQ(home.Listing(), "") << "no Trash was even looked for";
}

// The home Trash as the user or another left it: one the user opened to
// reading is closed again before it takes anything (a file from a private
// folder must not become readable); another user's, closed or not, or one
// in a data folder that anyone may write (without the sticky bit), is not
// taken: the question decides.
TEST(Trash, AHomeTrashIsTheUsersAloneOrNotTaken)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& data)> setUp;
        bool taken;
    };
    const Case cases[] = {
        {"opened to reading by the user",
         [](const std::string& data) {
             MakeFolder(data + "/Trash", 0755, ::geteuid());
             MakeFolder(data + "/Trash/files", 0755, ::geteuid());
             MakeFolder(data + "/Trash/info", 0744, ::geteuid());
         },
         true},
        {"another user's, closed", [](const std::string& data) { MakeFolder(data + "/Trash", 0700, kOther); }, false},
        {"files/ another user's, closed",
         [](const std::string& data) {
             MakeFolder(data + "/Trash", 0700, ::geteuid());
             MakeFolder(data + "/Trash/files", 0700, kOther);
         },
         false},
        {"in a data folder anyone may write", [](const std::string& data) { ::chmod(data.c_str(), 0777); }, false},
    };
    for (const Case& c : cases) {
        if (::geteuid() != 0 && std::string_view(c.what).find("another user") != std::string_view::npos) {
            std::printf("skipped: %s (another user needs root)\n", c.what);
            continue;
        }
        TempDir home, work;
        const std::string data = home / "data";
        const OwnHome own(home.Path(), data.c_str());
        MakeFolder(data, 0700, ::geteuid());
        c.setUp(data);
        WriteFile(work / "report", "private");
        TrashedFile trashed;
        const int error = Trash(work.Path(), "report", trashed);
        if (!c.taken) {
            EXPECT_EQ(error, EXDEV) << c.what;
            EXPECT_EQ(ReadFile(work / "report"), "private") << c.what;
            continue;
        }
        ASSERT_EQ(error, 0) << c.what;
        EXPECT_EQ(ReadFile(data + "/Trash/files/report"), "private") << c.what;
        for (const char* folder : {"/Trash", "/Trash/files", "/Trash/info"})
            EXPECT_EQ(StatOf(data + folder).st_mode & 07777, 0700u) << c.what << ": " << folder;
    }
}

// A name the Trash cannot take as it is takes another, as the rules allow:
// one left in files/ without its info file gives way to NAME.2; one too long
// for its info file is shortened before its extension, at a whole character.
TEST(Trash, ANameThatIsTakenOrTooLongTakesAnother)
{
    TempDir home, work;
    const OwnHome own(home.Path());
    const std::string files = home / ".local/share/Trash/files";
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(home / ".local/share/Trash/info");
    WriteFile(files + "/report", "left behind");
    // 250 bytes of name in two-byte letters, then an extension: over the 245
    // bytes that leave room for ".trashinfo". A second one of that name
    // takes the next number too.
    std::string stem;
    while (stem.size() < 250) stem += "\xC3\xB1";
    struct Case {
        std::string name, expected;
    };
    const Case cases[] = {
        {"report", "report.2"},
        {stem + ".ods", stem.substr(0, 240) + ".ods"},
        {stem + ".ods", stem.substr(0, 238) + ".ods.2"},
    };
    for (const Case& c : cases) {
        WriteFile(work / c.name, "the user's " + c.name.substr(0, 6));
        TrashedFile trashed;
        ASSERT_EQ(Trash(work.Path(), c.name, trashed), 0) << c.expected.size();
        EXPECT_EQ(trashed.name, c.expected);
        EXPECT_LE(c.expected.size() + std::strlen(".trashinfo"), std::size_t(NAME_MAX));
        EXPECT_EQ(ReadFile(files + "/" + c.expected), "the user's " + c.name.substr(0, 6));
        EXPECT_TRUE(std::filesystem::exists(home / (".local/share/Trash/info/" + c.expected + ".trashinfo")));
    }
    EXPECT_EQ(ReadFile(files + "/report"), "left behind");
    EXPECT_EQ(work.Listing(), "");
}

// Between the look at the file and its move, another file is put at the
// name: the move takes that one, sees it is not the file checked, and puts
// it straight back; nothing stays in the Trash.
TEST(Trash, AFileSwappedJustBeforeTheMoveGoesStraightBack)
{
    TempDir work, home;
    const OwnHome own(home.Path());
    WriteFile(work / "report", "seen");
    OnCall swap(zanfo::sys::Call::NoReplace, 1, [&] {
        WriteFile(work / "other", "put in its place");
        std::filesystem::rename(work / "other", work / "report");
    });
    TrashedFile trashed;
    {
        const FaultScope scope(swap);
        EXPECT_EQ(Trash(work.Path(), "report", trashed), ESTALE);
    }
    EXPECT_EQ(ReadFile(work / "report"), "put in its place");
    EXPECT_EQ(work.Listing(), "report ");
    EXPECT_TRUE(std::filesystem::is_empty(home / ".local/share/Trash/files"));
    EXPECT_TRUE(std::filesystem::is_empty(home / ".local/share/Trash/info"));
}

// Putting back never replaces: a file that took the name meanwhile stays,
// and the trashed one stays in the Trash, its entry with it.
TEST(Trash, PuttingBackNeverReplacesAFileAtTheName)
{
    TempDir work, home;
    const OwnHome own(home.Path());
    WriteFile(work / "report", "trashed");
    TrashedFile trashed;
    ASSERT_EQ(Trash(work.Path(), "report", trashed), 0);
    WriteFile(work / "report", "newcomer");
    const UniqueFd dir(::open(work.Path().c_str(), O_PATH | O_DIRECTORY));
    EXPECT_EQ(zanfo::files::PutBack(trashed, dir.Get(), "report"), EEXIST);
    EXPECT_EQ(ReadFile(work / "report"), "newcomer");
    EXPECT_EQ(ReadFile(home / ".local/share/Trash/files/report"), "trashed");
    EXPECT_TRUE(std::filesystem::exists(home / ".local/share/Trash/info/report.trashinfo"));
}

// A commit that fails once the earlier file is in the Trash (the new file
// cannot take the free name) puts the earlier file back at its name: nothing
// of the user's stays in the Trash; with an unnamed new file and a named one.
TEST(Trash, ACommitThatFailsPutsTheTrashedFileBack)
{
    // Fails the `nth` call of one kind. The count is FailNth's, which the
    // commit's helper process shares (where vfork is a fork, as under
    // ThreadSanitizer, a count of this process's own would not see its calls).
    class FailNthOf final : public zanfo::sys::Faults {
    public:
        FailNthOf(zanfo::sys::Call call, int nth) : call_(call), nth_(nth) {}
        int Next(zanfo::sys::Call call) override
        {
            if (call != call_) return 0;
            seen_.Next(call);
            return int(seen_.Count()) == nth_ ? EIO : 0;
        }

    private:
        zanfo::sys::Call call_;
        int nth_;
        FailNth seen_;
    };
    for (const bool unnamed : {true, false}) {
        TempDir work, home;
        const OwnHome own(home.Path());
        WriteFile(work / "report", "earlier");
        // The new file's step to its name: a link for an unnamed file; for a
        // named one the rename after the Trash's own.
        FailNthOf failing = unnamed ? FailNthOf(zanfo::sys::Call::Link, 1) : FailNthOf(zanfo::sys::Call::NoReplace, 2);
        FailCall noUnnamedFiles(zanfo::sys::Call::TmpFile, EOPNOTSUPP, &failing);
        const FaultScope scope(unnamed ? static_cast<zanfo::sys::Faults&>(failing) : noUnnamedFiles);
        zanfo::SafeOutput out;
        ASSERT_EQ(out.Open(work / "report", zanfo::SafeOutput::Access::Default), 0);
        ASSERT_EQ(out.Sink().Write(reinterpret_cast<const std::uint8_t*>("new"), 3), 3u);
        zanfo::ReplaceRule rule;
        rule.toTrash = true;
        EXPECT_THROW(out.Commit(rule), zanfo::IoError) << unnamed;
        out.Discard();
        EXPECT_EQ(ReadFile(work / "report"), "earlier") << unnamed;
        EXPECT_EQ(work.Listing(), "report ") << unnamed;
        EXPECT_TRUE(std::filesystem::is_empty(home / ".local/share/Trash/files")) << unnamed;
        EXPECT_TRUE(std::filesystem::is_empty(home / ".local/share/Trash/info")) << unnamed;
    }
}
