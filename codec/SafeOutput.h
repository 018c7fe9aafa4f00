#pragma once
#include <functional>
#include <memory>
#include <string>

#include "FileIo.h"
#include "OutputPlace.h"
#include "Trash.h"

namespace zanfo {

// What becomes of a file that stands at an output name.
struct ReplaceRule {
    // It goes to the Trash first (see MoveToTrash).
    bool toTrash = false;
    // Asked, with the output's full path, when it cannot go to the Trash:
    // true replaces it for good, false ends the run as Cancel does.
    std::function<bool(const std::string& fullPath)> forGood;
};

// Writes an output file without ever harming what stands at its name, and
// without leaving plain text behind if the process dies: the bytes go to an
// unnamed file in the output's folder (a hidden named one where the file system
// cannot make unnamed files), which takes the name only on Commit. Dropped
// without Commit, it leaves nothing.
//
// Consent is about the file the user saw when Open checked the name: a name
// that was free is taken only while it is still free, and a file that stood
// there is replaced only while it is still that file.
class SafeOutput {
public:
    enum class Access { Default, OwnerOnly };

    struct Outcome {
        bool committed = false;   // the new file has the name (false only when the user kept the earlier file)
        bool replaced = false;    // an earlier file stood at the name
        bool movedAside = false;  // and went to the Trash rather than for good
        bool otherLinks = false;  // it has other hard links, which keep its old content
    };

    SafeOutput() = default;
    SafeOutput(SafeOutput&&) = delete;
    ~SafeOutput();

    // Checks that `path` may be created or replaced (see FindOutputPlace) and
    // creates the new file. Returns 0, or the errno that tells why it cannot.
    int Open(const std::string& path, Access access);
    // After a failed Open: why, in words, or nullptr when the errno text says it.
    const char* Refusal() const { return place_.refusal; }
    // A file stood at the output name when Open checked it.
    bool Exists() const { return place_.exists; }
    // Which file that was.
    FileId ExistingId() const { return IdOf(place_.old); }
    // The output's full path.
    std::string FullPath() const { return place_.FullPath(); }
    // The output's folder and name, which tell two outputs apart.
    FileId FolderId() const;
    const std::string& Name() const { return place_.name; }
    // The sink of the new file (after a successful Open).
    ByteSink& Sink() { return *sink_; }
    // Gives the new file the earlier file's attributes, flushes it and gives it
    // the name. Raises IoError (NameTaken, NotTheFileChecked when consent no
    // longer holds); after any failure the earlier file is at its name as it was.
    Outcome Commit(const ReplaceRule& rule = {});
    // Drops the new file; safe to call at any time.
    void Discard();

private:
    bool Named() const { return !temporary_.empty(); }
    int CreateUnnamed(mode_t mode);
    int CreateNamed(mode_t mode);
    void KeepOldAttributes();
    int LinkIn(const char* name, const char* self) const;
    int TakeFreeName(const char* hidden, const char* self) const;
    int ReplaceChecked(const char* hidden, const char* self) const;
    int SurvivingDeath(int (SafeOutput::*step)(const char*, const char*) const, const char* hidden,
                       const char* self) const;

    OutputPlace place_;
    Access access_ = Access::Default;
    std::string temporary_;  // the hidden name of a named new file
    UniqueFd fd_;
    std::unique_ptr<FileSink> sink_;
};

}  // namespace zanfo
