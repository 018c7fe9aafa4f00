#pragma once
#include <memory>
#include <optional>

#include "FileIo.h"

namespace zanfo::files {

// The POSIX side of InputFile: a descriptor and its reader.
class PlatformInput {
public:
    int Open(const std::string& path, InputKind kind);
    void OpenStandardInput();
    bool IsOpen() const { return source_.has_value(); }
    ByteSource& Source() { return *source_; }
    const InputState& StateAtOpen() const { return state_; }
    bool Changed() const { return ChangedSince(state_, fd_, source_ ? source_->Consumed() : 0); }
    void Close();

private:
    UniqueFd owned_;
    int fd_ = -1;
    InputState state_;
    std::optional<FileSource> source_;
};

}  // namespace zanfo::files
