#pragma once
#include <functional>
#include <memory>
#include <string>

#include "FileIo.h"
#include "OutputPlace.h"

namespace zanfo {

// Writes an output file without ever harming what stands at its name, and
// without leaving plain text behind if the process dies: the bytes go to an
// unnamed file in the output's folder (a hidden named one where the file system
// cannot make unnamed files), which takes the name only on Commit. Dropped
// without Commit, it leaves nothing.
class SafeOutput {
public:
    enum class Access { Default, OwnerOnly };
    // What to do with the file at the output name, asked just before the new file takes it.
    enum class Replace { ForGood, MovedAside, Stop };
    // Given the output's full path; MovedAside means the earlier file is gone from the name.
    using BeforeReplace = std::function<Replace(const std::string& fullPath)>;
    // Puts a file that was moved aside back at its name, when the new one could not take it.
    using PutBack = std::function<void(const std::string& fullPath)>;

    struct Outcome {
        bool committed = false;   // the new file has the name (false only after Stop)
        bool replaced = false;    // an earlier file stood at the name
        bool movedAside = false;  // and was moved aside rather than replaced for good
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
    // A file stands at the output name.
    bool Exists() const { return place_.exists; }
    // The output's full path.
    std::string FullPath() const { return place_.FullPath(); }
    // The sink of the new file (after a successful Open).
    ByteSink& Sink() { return *sink_; }
    // Gives the new file the earlier file's attributes, flushes it and gives it
    // the name. Raises IoError; after any failure the earlier file is as it was.
    Outcome Commit(const BeforeReplace& beforeReplace = {}, const PutBack& putBack = {});
    // Drops the new file; safe to call at any time.
    void Discard();

private:
    bool Named() const { return !temporary_.empty(); }
    int CreateUnnamed(mode_t mode);
    int CreateNamed(mode_t mode);
    void KeepOldAttributes();
    int LinkIn(const char* name, const char* self) const;
    int ReplaceName(const char* hidden, const char* self) const;
    int ReplaceNameSurvivingDeath(const char* hidden, const char* self) const;

    OutputPlace place_;
    Access access_ = Access::Default;
    std::string temporary_;  // the hidden name of a named new file
    UniqueFd fd_;
    std::unique_ptr<FileSink> sink_;
};

}  // namespace zanfo
