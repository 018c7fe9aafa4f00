#include "files/SafeOutput.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <filesystem>

#include "files/Input.h"
#include "files/posix/FileIo.h"
#include "base/IoError.h"
#include "support/Faults.h"
#include "support/Hex.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

using zanfo::SafeOutput;

namespace {

void Put(SafeOutput& out, const std::string& bytes)
{
    ASSERT_EQ(out.Sink().Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
              bytes.size());
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace

TEST(SafeOutput, CommitReplacesAndDiscardLeavesTheOldFileAlone)
{
    TempDir dir;
    const std::string target = dir / "out";
    WriteFile(target, "old contents");
    {
        SafeOutput out;
        ASSERT_EQ(out.Open(target, SafeOutput::Access::Default), 0);
        Put(out, "half a new file");
        EXPECT_EQ(ReadFile(target), "old contents") << "nothing touches the name before Commit";
    }
    EXPECT_EQ(ReadFile(target), "old contents");
    EXPECT_EQ(dir.Listing(), "out ") << "no temporary file is left behind";

    SafeOutput out;
    ASSERT_EQ(out.Open(target, SafeOutput::Access::Default), 0);
    Put(out, "new contents");
    out.Commit();
    EXPECT_EQ(ReadFile(target), "new contents");
    EXPECT_EQ(dir.Listing(), "out ");
}

TEST(SafeOutput, RefusesWhatCannotBeCreatedBeforeWritingAnything)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const std::pair<std::string, int> cases[] = {
        {dir / "missing/out", ENOENT},
        {dir / "folder", EISDIR},
        {dir / std::string(300, 'n'), ENAMETOOLONG},
        {"", ENOENT},
        {"/dev/null", EINVAL},
        {dir / "folder/", EISDIR},
        {dir / "folder/.", EISDIR},
    };
    for (const auto& [path, error] : cases) {
        SafeOutput out;
        EXPECT_EQ(out.Open(path, SafeOutput::Access::Default), error) << path;
    }
    EXPECT_EQ(dir.Listing(), "folder ");
}

TEST(SafeOutput, RefusesAReadOnlyFileSystem)
{
    SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    WriteFile(disk.Dir() / "old", "keep");
    ASSERT_TRUE(disk.MakeReadOnly());
    SafeOutput out;
    EXPECT_EQ(out.Open(disk.Dir() / "old", SafeOutput::Access::Default), EROFS);
    EXPECT_EQ(out.Open(disk.Dir() / "new", SafeOutput::Access::Default), EROFS);
    EXPECT_EQ(ReadFile(disk.Dir() / "old"), "keep");
}

TEST(SafeOutput, RefusesReadOnlyFilesAndFolders)
{
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere; the read-only file system test stands in";
    TempDir dir;
    WriteFile(dir / "locked", "keep");
    ::chmod((dir / "locked").c_str(), 0444);
    SafeOutput out;
    EXPECT_EQ(out.Open(dir / "locked", SafeOutput::Access::Default), EACCES);
    ::chmod(dir.Path().c_str(), 0555);
    EXPECT_EQ(out.Open(dir / "new", SafeOutput::Access::Default), EACCES);
}

TEST(SafeOutput, PermissionsOfTheNewFile)
{
    TempDir dir;
    const mode_t old = ::umask(022);
    SafeOutput plain;
    ASSERT_EQ(plain.Open(dir / "plain", SafeOutput::Access::OwnerOnly), 0);
    plain.Commit();
    EXPECT_EQ(ModeOf(dir / "plain"), 0600u);

    SafeOutput fresh;
    ASSERT_EQ(fresh.Open(dir / "fresh", SafeOutput::Access::Default), 0);
    fresh.Commit();
    EXPECT_EQ(ModeOf(dir / "fresh"), 0644u);

    WriteFile(dir / "kept", "x");
    ::chmod((dir / "kept").c_str(), 0640);
    SafeOutput kept;
    ASSERT_EQ(kept.Open(dir / "kept", SafeOutput::Access::Default), 0);
    kept.Commit();
    EXPECT_EQ(ModeOf(dir / "kept"), 0640u);
    ::umask(old);
}

// The kernel's protected-links rule, checked by Zanfo itself whatever
// fs.protected_symlinks says on this machine.
TEST(SafeOutput, LinksAreFollowedOnlyWhereTheKernelWould)
{
    const bool root = ::geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner;
        bool dangling;
        int error;  // 0: the link is followed and its target replaced
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"my link in a shared folder", 01777, me, me, false, 0},
        {"another user's link in a shared folder", 01777, me, kNobody, false, EACCES},
        {"the folder owner's link in a shared folder", 01777, kNobody, kNobody, false, 0},
        {"another user's link in a folder without the sticky bit", 0777, me, kNobody, false, 0},
        {"another user's link in a sticky folder only its owner writes", 01755, me, kNobody, false, 0},
        {"a dangling link of my own", 0755, me, me, true, ENOENT},
    };
    for (const Case& c : cases) {
        if (!root && (c.folderOwner != me || c.linkOwner != me)) continue;
        TempDir dir, home;
        ::chmod(dir.Path().c_str(), c.folderMode);
        ::chown(dir.Path().c_str(), c.folderOwner, gid_t(-1));
        WriteFile(home / "bashrc", "mine");
        std::filesystem::create_symlink(home / (c.dangling ? "missing" : "bashrc"), dir / "report");
        ::lchown((dir / "report").c_str(), c.linkOwner, gid_t(-1));

        SafeOutput out;
        ASSERT_EQ(out.Open(dir / "report", SafeOutput::Access::OwnerOnly), c.error) << c.what;
        if (c.error) {
            EXPECT_NE(out.Refusal(), nullptr) << c.what;
            EXPECT_EQ(ReadFile(home / "bashrc"), "mine") << c.what;
            continue;
        }
        Put(out, "new");
        out.Commit();
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "report")) << c.what;
        EXPECT_EQ(ReadFile(home / "bashrc"), "new") << c.what;
    }

    // A chain is checked link by link: my own link leading through a foreign one.
    if (!root) return;
    TempDir shared, mine;
    ::chmod(shared.Path().c_str(), 01777);
    WriteFile(mine / "bashrc", "mine");
    std::filesystem::create_symlink(mine / "bashrc", shared / "trap");
    ::lchown((shared / "trap").c_str(), kNobody, gid_t(-1));
    std::filesystem::create_symlink(shared / "trap", mine / "innocent");
    SafeOutput out;
    EXPECT_EQ(out.Open(mine / "innocent", SafeOutput::Access::Default), EACCES);
    // And a foreign link to a folder, in the middle of the path.
    std::filesystem::create_symlink(mine.Path(), shared / "dirtrap");
    ::lchown((shared / "dirtrap").c_str(), kNobody, gid_t(-1));
    EXPECT_EQ(out.Open(shared / "dirtrap/bashrc", SafeOutput::Access::Default), EACCES);
    EXPECT_EQ(ReadFile(mine / "bashrc"), "mine");
}

TEST(SafeOutput, StreamsAndDevicesAreNeverOutputs)
{
    // Refused for where they are, before anything else is looked at: a new
    // name in /dev is no more a file of the user's than /dev/null is.
    for (const char* name : {"/dev/stdout", "/dev/stderr", "/dev/fd/1", "/proc/self/fd/1", "/dev/null",
                             "/proc/self/environ", "/dev/shm/../null", "/dev/zanfo-new-name"}) {
        SafeOutput out;
        EXPECT_EQ(out.Open(name, SafeOutput::Access::Default), EINVAL) << name;
        EXPECT_STREQ(out.Refusal(), "it names a stream or a device, not a file") << name;
    }
    EXPECT_FALSE(std::filesystem::exists("/dev/zanfo-new-name"));
    // A file system of its own below /dev holds files like any folder.
    struct stat shm, dev;
    if (::stat("/dev/shm", &shm) != 0 || ::stat("/dev", &dev) != 0 || shm.st_dev == dev.st_dev)
        GTEST_SKIP() << "no /dev/shm mounted here";
    TempDir dir("/dev/shm");
    SafeOutput out;
    EXPECT_EQ(out.Open(dir / "restored", SafeOutput::Access::OwnerOnly), 0) << (out.Refusal() ? out.Refusal() : "");
}

TEST(SafeOutput, TheNewFileHasNoNameUntilCommit)
{
    TempDir dir;
    SafeOutput out;
    ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::OwnerOnly), 0);
    Put(out, "plain text");
    EXPECT_EQ(dir.Listing(), "") << "a death now would leave nothing behind";
    out.Commit();
    EXPECT_EQ(dir.Listing(), "out ");
}

std::string Xattr(const std::string& path, const char* name)
{
    char value[64];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("(none)") : std::string(value, std::size_t(n));
}

std::string AclText(const std::string& path)
{
    acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
    char* text = acl ? ::acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS) : nullptr;
    const std::string result = text ? text : "";
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

TEST(SafeOutput, AReplacedFileKeepsWhatItCarried)
{
    const bool root = ::geteuid() == 0;
    TempDir dir;
    const std::string old = dir / "old";
    WriteFile(old, "old");
    std::filesystem::create_hard_link(old, dir / "other-link");
    if (root) {
        ASSERT_EQ(::chown(old.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(old.c_str(), 06750), 0);
    if (::setxattr(old.c_str(), "user.origin", "kept", 4, 0) != 0) GTEST_SKIP() << "no user xattrs here";
    acl_t acl = ::acl_from_text("u::rwx,u:65534:r--,g::r-x,m::r-x,o::---");
    ASSERT_EQ(::acl_set_file(old.c_str(), ACL_TYPE_ACCESS, acl), 0);
    ::acl_free(acl);
    ASSERT_EQ(::chmod(old.c_str(), 06750), 0);

    SafeOutput out;
    ASSERT_EQ(out.Open(old, SafeOutput::Access::Default), 0);
    Put(out, "new");
    const SafeOutput::Outcome outcome = out.Commit();
    EXPECT_TRUE(outcome.committed && outcome.replaced && outcome.otherLinks);
    struct stat st;
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u) << "no set-uid, set-gid or sticky bit is carried over";
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    if (root) {
        EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(Xattr(old, "user.origin"), "kept");
    EXPECT_NE(AclText(old).find("user:65534:r--"), std::string::npos) << AclText(old);
    EXPECT_EQ(ReadFile(dir / "other-link"), "old") << "the other link keeps the old content";

    // A restored plain file keeps the attributes, but it is the user's and
    // nobody else may read it: as root over another user's file, their
    // owner is not kept (and the outcome says so), or they would read it.
    SafeOutput plain;
    ASSERT_EQ(plain.Open(old, SafeOutput::Access::OwnerOnly), 0);
    Put(plain, "plain");
    const SafeOutput::Outcome restored = plain.Commit();
    EXPECT_FALSE(restored.otherLinks);
    EXPECT_EQ(restored.ownerNotKept, root);
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(AclText(old).find("user:65534"), std::string::npos) << AclText(old);
    EXPECT_EQ(Xattr(old, "user.origin"), "kept");
}

TEST(SafeOutput, ARestoredFileIgnoresAFoldersDefaultAcl)
{
    TempDir dir;
    acl_t acl = ::acl_from_text("u::rwx,u:65534:rw-,g::r-x,m::rwx,o::r-x");
    const int set = ::acl_set_file(dir.Path().c_str(), ACL_TYPE_DEFAULT, acl);
    ::acl_free(acl);
    if (set != 0) GTEST_SKIP() << "no ACLs on this file system";
    SafeOutput out;
    ASSERT_EQ(out.Open(dir / "plain", SafeOutput::Access::OwnerOnly), 0);
    Put(out, "secret");
    out.Commit();
    EXPECT_EQ(AclText(dir / "plain").find("65534"), std::string::npos) << AclText(dir / "plain");
    EXPECT_EQ(ModeOf(dir / "plain"), 0600u);
}

TEST(SameFile, RecognisesOneFileUnderAnyName)
{
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    std::filesystem::create_symlink(dir / "a", dir / "link");
    std::filesystem::create_hard_link(dir / "a", dir / "hard");
    const std::string relative = std::filesystem::relative(dir / "a").string();

    EXPECT_TRUE(zanfo::SameFile(dir / "a", dir / "link"));
    EXPECT_TRUE(zanfo::SameFile(dir / "a", dir / "hard"));
    EXPECT_TRUE(zanfo::SameFile(dir / "a", dir.Path() + "/./a"));
    EXPECT_TRUE(zanfo::SameFile(relative, dir / "a"));
    EXPECT_FALSE(zanfo::SameFile(dir / "a", dir / "b"));
    EXPECT_FALSE(zanfo::SameFile(dir / "a", dir / "missing"));
}

// Consent is about the file the user saw: a name free at the check is taken
// only while it is still free, an agreed file replaced only while it is still
// that file; on a file system with unnamed files and on one without.
TEST(SafeOutput, ConsentHoldsUntilTheCommit)
{
    // The file systems a commit meets: with unnamed files or not, and with the
    // one-step renames (RENAME_EXCHANGE, RENAME_NOREPLACE) or without, where
    // the check and the move are two steps.
    struct System {
        const char* how;
        bool unnamed, exchange, noReplace;
    };
    const System systems[] = {{"unnamed new file", true, true, true},
                              {"hidden named new file", false, true, true},
                              {"unnamed new file, no exchange", true, false, true},
                              {"hidden named new file, no one-step renames", false, false, false}};
    for (const System& system : systems) {
        FailCall noReplace(zanfo::sys::Call::NoReplace, EINVAL);
        FailCall noExchange(zanfo::sys::Call::Exchange, EINVAL, system.noReplace ? nullptr : &noReplace);
        FailCall noUnnamedFiles(zanfo::sys::Call::TmpFile, EOPNOTSUPP, system.exchange ? nullptr : &noExchange);
        zanfo::sys::Faults* faults = !system.unnamed ? static_cast<zanfo::sys::Faults*>(&noUnnamedFiles)
                                     : !system.exchange ? &noExchange
                                                         : nullptr;
        std::optional<FaultScope> scope;
        if (faults) scope.emplace(*faults);
        const std::string how = system.how;
        const bool unnamed = system.unnamed;
        // A file that appears at a free name, one put in place of the file
        // agreed to, and that file changed in place.
        struct Refused {
            const char* earlier;  // what stood at the name when it was checked, if anything
            const char* meanwhile;
            zanfo::IoError::Why reason;
            bool inPlace = false;
        };
        const Refused refused[] = {{nullptr, "appeared meanwhile", zanfo::IoError::Why::NameTaken},
                                   {"the file agreed to", "put in its place", zanfo::IoError::Why::NotTheFileChecked},
                                   {"the file agreed to", "the file agreed to", zanfo::IoError::Why::NotTheFileChecked,
                                    true}};
        for (const Refused& c : refused) {
            TempDir dir;
            if (c.earlier) WriteFile(dir / "out", c.earlier);
            SafeOutput out;
            ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
            if (!c.earlier) {
                EXPECT_EQ(dir.Listing().starts_with(".zanfo-"), !unnamed) << how << ": " << dir.Listing();
            }
            Put(out, "new");
            if (c.inPlace) {
                ::chmod((dir / "out").c_str(), 0640);  // its change time moves, nothing else
            } else {
                WriteFile(dir / "swap", c.meanwhile);
                std::filesystem::rename(dir / "swap", dir / "out");
            }
            try {
                out.Commit();
                ADD_FAILURE() << how << ": " << c.meanwhile << " was replaced";
            } catch (const zanfo::IoError& e) {
                EXPECT_EQ(e.Reason(), c.reason) << how;
            }
            out.Discard();
            EXPECT_EQ(ReadFile(dir / "out"), c.meanwhile) << how;
            EXPECT_EQ(dir.Listing(), "out ") << how;
        }
        {
            TempDir dir;
            WriteFile(dir / "out", "the file agreed to");
            SafeOutput out;
            ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
            Put(out, "new");
            EXPECT_TRUE(out.Commit().committed) << how;
            EXPECT_EQ(ReadFile(dir / "out"), "new") << how;
            EXPECT_EQ(dir.Listing(), "out ") << how;
        }
    }
}

// A failing fsync is a failed run: the new file may not be on the disk.
TEST(SafeOutput, AFailingFsyncFailsTheCommit)
{
    TempDir dir;
    WriteFile(dir / "out", "earlier");
    FailCall failingFsync(zanfo::sys::Call::Fsync, EIO);
    SafeOutput out;
    ASSERT_EQ(out.Open(dir / "out", SafeOutput::Access::Default), 0);
    Put(out, "new");
    {
        const FaultScope scope(failingFsync);
        EXPECT_THROW(out.Commit(), zanfo::IoError);
    }
    out.Discard();
    EXPECT_EQ(ReadFile(dir / "out"), "earlier");
    EXPECT_EQ(dir.Listing(), "out ");
}

// An extended attribute larger than the first buffer the keeping code tries.
TEST(SafeOutput, ALargeExtendedAttributeIsKeptWhole)
{
    SmallDisk disk("size=1m,mode=0700");
    if (!disk.Mounted()) GTEST_SKIP() << "a file system of its own with large attribute values needs root";
    const std::string old = disk.Dir() / "old";
    WriteFile(old, "old");
    const std::string value = Pattern(6000, 3);
    ASSERT_EQ(::setxattr(old.c_str(), "user.large", value.data(), value.size(), 0), 0) << std::strerror(errno);
    SafeOutput out;
    ASSERT_EQ(out.Open(old, SafeOutput::Access::Default), 0);
    Put(out, "new");
    out.Commit();
    std::string kept(8192, '\0');
    const ssize_t n = ::getxattr(old.c_str(), "user.large", kept.data(), kept.size());
    ASSERT_GT(n, 0);
    kept.resize(std::size_t(n));
    EXPECT_TRUE(kept == value) << "kept " << n << " bytes of " << value.size();
}

// What tells an input's change, field by field: a state that differs from
// the file's now in any one of them (the nanoseconds of a time too, set
// here rather than waited for) is a change; the same state is none.
TEST(InputState, EveryFieldTellsAChange)
{
    TempDir dir;
    WriteFile(dir / "in", "data");
    const int fd = ::open((dir / "in").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const zanfo::InputState now = zanfo::files::StateOf(fd);
    EXPECT_FALSE(zanfo::files::ChangedSince(now, fd, 4));
    EXPECT_TRUE(zanfo::files::ChangedSince(now, fd, 3)) << "fewer bytes read than its size";
    using Field = std::int64_t zanfo::InputState::*;
    for (const Field field : {&zanfo::InputState::modifiedSeconds, &zanfo::InputState::modifiedNanoseconds,
                              &zanfo::InputState::changedSeconds, &zanfo::InputState::changedNanoseconds}) {
        zanfo::InputState before = now;
        before.*field += 1;
        EXPECT_TRUE(zanfo::files::ChangedSince(before, fd, 4));
    }
    zanfo::InputState smaller = now;
    smaller.size = 3;
    EXPECT_TRUE(zanfo::files::ChangedSince(smaller, fd, 3));
    ::close(fd);
}

// One life of a file: the same number is not enough (a deleted file's number
// is handed to the next one made), nor is it with the same generation, or the
// same birth; a change (a rename too) leaves it the same life.
TEST(FileStamp, OneLifeIsItsNumberBirthAndGeneration)
{
    zanfo::FileStamp stamp;
    stamp.id = {7, 42};
    stamp.bornSeconds = 1700000000;
    stamp.bornNanoseconds = 5;
    stamp.generation = 9;
    stamp.changedSeconds = 1700000100;
    const auto with = [&](auto change) {
        zanfo::FileStamp other = stamp;
        change(other);
        return other;
    };
    EXPECT_TRUE(stamp.SameLife(with([](zanfo::FileStamp& s) { s.changedSeconds += 10; })));
    EXPECT_FALSE(stamp == with([](zanfo::FileStamp& s) { s.changedSeconds += 10; }));
    EXPECT_FALSE(stamp.SameLife(with([](zanfo::FileStamp& s) { s.bornSeconds += 1; })));
    EXPECT_FALSE(stamp.SameLife(with([](zanfo::FileStamp& s) { s.bornNanoseconds += 1; })));
    EXPECT_FALSE(stamp.SameLife(with([](zanfo::FileStamp& s) { s.generation += 1; })));
    EXPECT_FALSE(stamp.SameLife(with([](zanfo::FileStamp& s) { s.id.inode += 1; })));
}
