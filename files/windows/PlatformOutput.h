#pragma once
#include <memory>
#include <string>

#include "PathWalk.h"
#include "SysCall.h"
#include "WinFiles.h"
#include "files/SafeOutput.h"

namespace zanfo::files {

// The Windows side of SafeOutput (files/SafeOutput.h tells what it does): the
// new file is made under a hidden name in the output's folder and marked for
// deletion by its handle, so that nothing is left if the process dies; the
// commit takes the mark off, flushes, and renames it in. A name that was
// free is taken only while free (a rename that does not replace); a file
// that stood there is first moved aside by its own handle, so that only that
// very file is replaced, and put back if the new one cannot take the name.
class PlatformOutput {
public:
    using Access = SafeOutput::Access;
    using Outcome = SafeOutput::Outcome;

    PlatformOutput() = default;
    PlatformOutput(PlatformOutput&&) = delete;
    ~PlatformOutput();

    int Open(const std::string& path, Access access);
    const char* Refusal() const { return place_.refusal; }
    bool Exists() const { return place_.exists; }
    FileStamp Existing() const { return place_.old; }
    std::string FullPath() const { return Narrow(place_.full); }
    ByteSink& Sink() { return *sink_; }
    Outcome Commit(const ReplaceRule& rule);
    void Discard();

private:
    // The file at the output name, opened to be moved, if it is still the one checked.
    Handle OpenEarlier(DWORD access) const;
    sys::Recycled ToRecycleBin();

    OutputPlace place_;
    Access access_ = Access::Default;
    Handle file_;
    bool marked_ = false;  // the new file goes when its handle closes
    std::unique_ptr<HandleSink> sink_;
};

}  // namespace zanfo::files
