#pragma once
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FileId.h"
#include "format/Stream.h"

namespace zanfo {

namespace files {
class PlatformInput;
}

// What an input may be besides a regular file.
enum class InputKind {
    RegularOnly,  // the window: a pipe or device would block it, and is refused
    AnyStream,    // zanfo-cli: a pipe may feed it (a folder never does)
};

// A file that a walk below a folder found, and how it is opened again: by
// the path the system gave its folder then, with no link followed on the way
// down, and only while it is still the file the walk saw. What was a file
// when the folder was read and became a link since (to someone else's key,
// say) is refused.
struct Found {
    std::string path;  // the folder as the system named it, and the path below it
    FileId id;         // the file the walk saw there
};

// The errno value for a file that is no longer the one expected: ESTALE,
// which Windows' C library lacks (there it is only ever told apart, never shown).
#ifdef ESTALE
inline constexpr int kNotTheFileRead = ESTALE;
#else
inline constexpr int kNotTheFileRead = 116;
#endif

// An input, opened for reading only.
class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens an existing file without waiting for a writer at a pipe while it
    // opens. Returns 0 or an errno value (EINVAL for a kind not allowed,
    // EISDIR for a folder).
    int Open(const std::string& path, InputKind kind);
    // Opens a regular file that a walk found, only while it is still that
    // file. Returns 0 or an errno value; ELOOP for a link met on the way or
    // another file at its name, EINVAL for one that is not regular.
    int Open(const Found& found);
    // Takes standard input.
    void OpenStandardInput();
    bool IsOpen() const;
    // Reads it (after a successful open).
    ByteSource& Source();
    // Its size when opened (0 when unknown), and what it was then.
    std::uint64_t Size() const;
    const InputState& StateAtOpen() const;
    // True when a regular input is no longer what it was when opened, or what
    // was read of it is not its size: truncated, grown or rewritten meanwhile.
    bool Changed() const;
    // Closes the input and moves the file at `path`, the name it was opened
    // by, to the Trash (the Recycle Bin), only while that name still leads to
    // this file unchanged since it was opened: an original whose protected copy
    // was checked against what was read. Returns 0, or an errno value:
    // kNotTheFileRead when another file, or this one changed, stands at the
    // name; EXDEV when there is no Trash here to be trusted (no Recycle Bin on
    // the drive); ECANCELED when the system asked before deleting it for good
    // and heard No.
    int MoveToTrash(const std::string& path);
    void Close();

private:
    std::unique_ptr<files::PlatformInput> impl_;
};

// Opens and closes again, as InputFile::Open would: 0, or the errno value that
// Open would return. Nothing is read, so nothing listens for writes meanwhile.
int TryOpen(const std::string& path, InputKind kind);
int TryOpen(const Found& found);

// True when both names lead to one file, however spelled (links too).
bool SameFile(const std::string& a, const std::string& b);
// True when `path` may be opened for reading; `error` tells why not.
bool Readable(const std::string& path, int& error);
// True when `path` is a folder.
bool IsFolder(const std::string& path);
// True when `path` names a file that exists (not a folder).
bool IsExistingFile(const std::string& path);
// The size of the regular file at `path`, or of standard input when it is
// one ("-"); nothing for anything else.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

}  // namespace zanfo
