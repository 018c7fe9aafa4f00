/*
 * Holds one open input, a file or standard input, with its reader and the state it had when
 * opened, for Changed to compare against.
 */
#pragma once
#include <optional>

#include "WinFiles.h"
#include "files/Input.h"

namespace zanfo::files {

// The Windows side of InputFile: a handle and its reader.
class PlatformInput {
public:
    int Open(const std::string& path, InputKind kind);
    int Open(const Found& found);
    static int TryOpen(const std::string& path, InputKind kind);
    static int TryOpen(const Found& found);
    void OpenStandardInput();
    bool IsOpen() const { return source_.has_value(); }
    // Only valid while IsOpen().
    ByteSource& Source() { return *source_; }
    const InputState& StateAtOpen() const { return state_; }
    bool Changed() const;
    int MoveToTrash(const std::string& path);
    void Close();

private:
    // A non-null found refuses a link, or a file whose id is not the walk's.
    int Open(const std::string& path, InputKind kind, const FileId* found);

    Handle owned_;
    // May be standard input, which owned_ does not hold.
    HANDLE handle_ = nullptr;
    InputState state_;
    std::optional<HandleSource> source_;
};

}  // namespace zanfo::files
