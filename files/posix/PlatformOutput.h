#pragma once
#include <functional>
#include <memory>
#include <string>

#include "FileIo.h"
#include "OutputPlace.h"
#include "Trash.h"
#include "files/SafeOutput.h"

namespace zanfo::files {

// The POSIX side of SafeOutput (files/SafeOutput.h tells what it does): the
// output's folder held by descriptor, the new file unnamed (O_TMPFILE) or
// hidden, the commit by link, RENAME_NOREPLACE or RENAME_EXCHANGE, in a
// helper that outlives the process where a commit takes two steps.
class PlatformOutput {
public:
    using Access = SafeOutput::Access;
    using Outcome = SafeOutput::Outcome;

    PlatformOutput() = default;
    PlatformOutput(PlatformOutput&&) = delete;
    ~PlatformOutput();

    // Checks that `path` may be created or replaced (see FindOutputPlace) and
    // creates the new file. Returns 0, or the errno that tells why it cannot.
    int Open(const std::string& path, Access access);
    // After a failed Open: why, in words, or nullptr when the errno text says it.
    const char* Refusal() const { return place_.refusal; }
    // A file stood at the output name when Open checked it.
    bool Exists() const { return place_.exists; }
    // Which file that was.
    FileStamp Existing() const { return place_.oldStamp; }
    // The output's full path.
    std::string FullPath() const { return place_.FullPath(); }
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
    int SurvivingDeath(int (PlatformOutput::*step)(const char*, const char*) const, const char* hidden,
                       const char* self) const;

    OutputPlace place_;
    Access access_ = Access::Default;
    std::string temporary_;  // the hidden name of a named new file
    UniqueFd fd_;
    std::unique_ptr<FileSink> sink_;
};

}  // namespace zanfo::files
