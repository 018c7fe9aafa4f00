#include "PlatformInput.h"

#include <unistd.h>

namespace zanfo::files {

int PlatformInput::Open(const std::string& path, InputKind kind)
{
    Close();
    int error = 0;
    owned_ = OpenInput(path, error, kind, &state_);
    if (!owned_.Valid()) return error;
    fd_ = owned_.Get();
    source_.emplace(fd_, state_.regular);
    return 0;
}

void PlatformInput::OpenStandardInput()
{
    Close();
    fd_ = STDIN_FILENO;
    state_ = StateOf(fd_);
    source_.emplace(fd_, state_.regular);
}

// Read to its end or not, closing loses nothing: a failing close is no error.
void PlatformInput::Close()
{
    source_.reset();
    owned_.Close();
    fd_ = -1;
}

}  // namespace zanfo::files
