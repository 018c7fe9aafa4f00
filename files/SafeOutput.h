#pragma once
#include <functional>
#include <memory>
#include <string>

#include "FileId.h"
#include "format/Stream.h"

namespace zanfo {

namespace files {
class PlatformOutput;
}

// The flushes of a run of many files, made once at its end: a commit to a
// free name leaves the flush of its data and of its name to it, so that a
// thousand small files cost one flush of their file system, not two each. A
// commit that replaces a file still flushes its data first: the earlier file
// must never give way to a hole. Until the flush, a sudden power cut may
// leave a new file at its name empty or short, as with any program that
// writes without waiting; the run says it is done only after it.
class LaterFlush {
public:
    LaterFlush();
    ~LaterFlush();
    LaterFlush(const LaterFlush&) = delete;
    LaterFlush& operator=(const LaterFlush&) = delete;
    // Flushes each file system a commit left to it; 0, or the errno of the first that failed.
    int Flush();

    struct Impl;

private:
    friend class files::PlatformOutput;
    std::unique_ptr<Impl> impl_;
};

// What becomes of a file that stands at an output name.
struct ReplaceRule {
    // It goes to the Trash (the Recycle Bin) first.
    bool toTrash = false;
    // Asked, with the output's full path, when it cannot go there: true
    // replaces it for good, false ends the run as Cancel does.
    std::function<bool(const std::string& fullPath)> forGood;
    // Where a commit to a free name leaves its flushes (none: made at once).
    LaterFlush* flushLater = nullptr;
};

// An output name as far as it can be told without writing anything: for the
// checks a run makes before it asks for the password.
struct OutputCheck {
    int error = 0;                  // 0, or why the name cannot be written (an errno value)
    const char* refusal = nullptr;  // why, in words, where the error code does not say it
    bool exists = false;            // a file stands at the name
    FileStamp existing;             // and this is it
    OutputKey key;                  // the output's folder and name
};
OutputCheck CheckOutput(const std::string& path);

// Writes an output file without ever harming what stands at its name, and
// without leaving plain text behind if the process dies: the bytes go to a
// new file in the output's folder that nobody sees (unnamed where the file
// system allows, hidden and marked for deletion otherwise), which takes the
// name only on Commit. Dropped without Commit, it leaves nothing.
//
// Consent is about the file the user saw when Open checked the name: a name
// that was free is taken only while it is still free, and a file that stood
// there is replaced only while it is still that file.
//
// The name is followed as the system would follow it for this user, but a
// link that another user could have put there is not followed; names of
// streams and devices and anything but a regular file are refused.
class SafeOutput {
public:
    enum class Access { Default, OwnerOnly };

    struct Outcome {
        bool committed = false;   // the new file has the name (false only when the user kept the earlier file)
        bool replaced = false;    // an earlier file stood at the name
        bool movedAside = false;  // and went to the Trash rather than for good
        bool otherLinks = false;  // it has other hard links, which keep its old content
        bool ownerNotKept = false;  // it was another user's, and the new (plain) file is this user's alone
    };

    SafeOutput();
    SafeOutput(SafeOutput&&) = delete;
    ~SafeOutput();

    // Checks that `path` may be created or replaced and creates the new file.
    // Returns 0, or the errno value that tells why it cannot.
    int Open(const std::string& path, Access access);
    // After a failed Open: why, in words, or nullptr when the error code says it.
    const char* Refusal() const;
    // A file stood at the output name when Open checked it, and which one.
    bool Exists() const;
    FileStamp Existing() const;
    // The output's full path.
    std::string FullPath() const;
    // The sink of the new file (after a successful Open).
    ByteSink& Sink();
    // Gives the new file the earlier file's attributes, flushes it and gives it
    // the name. Raises IoError (NameTaken, NotTheFileChecked when consent no
    // longer holds); after any failure the earlier file is at its name as it was.
    Outcome Commit(const ReplaceRule& rule = {});
    // Drops the new file; safe to call at any time.
    void Discard();

private:
    std::unique_ptr<files::PlatformOutput> impl_;
};

}  // namespace zanfo
