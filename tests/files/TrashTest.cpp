// The Trash as another local user would attack it: folders of theirs where
// the rules put a Trash, links by those names, and a file swapped after the
// check. Another user is played by uid 65534 (as root); without root the
// cases that need one are skipped, and say so.
#include "files/posix/Trash.h"
#include "files/posix/FileIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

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

// Moves `folder`/`name` to the Trash the way a commit does; the errno value.
int Trash(const std::string& folder, const std::string& name, TrashedFile& trashed)
{
    const UniqueFd dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return MoveToTrash(dir.Get(), name, StatOf(folder + "/" + name), trashed);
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
    const struct stat seen = StatOf(work / "report");
    WriteFile(work / "other", "put in its place");
    std::filesystem::rename(work / "other", work / "report");
    const UniqueFd dir(::open(work.Path().c_str(), O_PATH | O_DIRECTORY));
    TrashedFile trashed;
    EXPECT_EQ(MoveToTrash(dir.Get(), "report", seen, trashed), ESTALE);
    EXPECT_EQ(ReadFile(work / "report"), "put in its place");
    EXPECT_EQ(home.Listing(), "") << "no Trash was even looked for";
}
