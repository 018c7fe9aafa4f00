#pragma once
// What a run needs of the system besides files: threads, folders to walk,
// standard output.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "crypto/SecretBytes.h"
#include "files/Input.h"
#include "format/Stream.h"

namespace zanfo {

// The code page a typed password becomes bytes in where nothing else is said:
// on Windows the system's ANSI code page (when it is single-byte, as the
// earlier Windows builds used it), elsewhere Windows-1252.
int SystemCodePage();

// The threads this process may run at once (its processors, as far as it may use them).
unsigned AvailableThreads();

// The memory the system could give now without swapping (0 when it cannot tell).
std::uint64_t AvailableMemory();

// Starts a helper thread that takes no asynchronous signal: Ctrl-C reaches
// the thread that runs the codec, and a helper's write to a closed pipe
// comes back as an error. Raises std::system_error when no thread starts.
std::thread StartQuietThread(std::function<void()> body);

// A regular file below a folder: its name as the folder was given, and how
// it is opened again.
struct FoundFile {
    std::string path;
    Found found;
};

// The regular files below `folder` (no links, no special files), in name
// order, each folder visited once however often it shows; `error` tells what
// could not be read.
std::vector<FoundFile> FilesBelow(const std::string& folder, std::string& error);

// Makes a folder and the folders above it that are missing; false when it
// cannot be made.
bool MakeFolders(const std::string& path);

// A file of secrets (a key file) read whole into storage that is wiped: only
// a regular file that no other user may write (another's could be a key of
// theirs put in place of the user's), of at most `limit` bytes. Returns 0 or
// an errno value; `refusal` says why in words where the code does not
// (another user may write it, too large). `othersMayRead`: for a warning.
int ReadSecretFile(const std::string& path, std::size_t limit, SecretBytes& into, bool& othersMayRead,
                   const char*& refusal);

// Standard output as a sink, for a result written there.
class StandardOutput {
public:
    StandardOutput();
    ~StandardOutput();
    ByteSink& Sink();
    // Writes out what is buffered; raises IoError.
    void Flush();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True when standard output is the file `path` (as cat refuses to write a
// file into itself).
bool StandardOutputIs(const std::string& path);

}  // namespace zanfo
