#pragma once
#include <memory>
#include <optional>

#include "FileIo.h"

namespace zanfo::files {

// The POSIX side of InputFile: a descriptor and its reader, and a watch for
// writes to a regular input while it is read.
class PlatformInput {
public:
    PlatformInput() = default;
    PlatformInput(const PlatformInput&) = delete;
    ~PlatformInput() { Close(); }
    int Open(const std::string& path, InputKind kind);
    int Open(const Found& found);
    static int TryOpen(const std::string& path, InputKind kind);
    static int TryOpen(const Found& found);
    void OpenStandardInput();
    bool IsOpen() const { return source_.has_value(); }
    ByteSource& Source() { return *source_; }
    const InputState& StateAtOpen() const { return state_; }
    bool Changed() const;
    int MoveToTrash(const std::string& path);
    void Close();

private:
    // Takes an input just opened (or the error that kept it closed).
    int Opened(UniqueFd fd, int error);
    void Watch();

    int watch_ = -1;  // the thread's watch that hears every write to the input
    UniqueFd owned_;
    int fd_ = -1;
    InputState state_;
    std::optional<FileSource> source_;
};

}  // namespace zanfo::files
