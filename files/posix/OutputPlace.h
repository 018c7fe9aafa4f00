#pragma once
#include <sys/stat.h>

#include <string>

#include "FileIo.h"

namespace zanfo::files {

// Where an output file goes, found the way the kernel would find it for this
// user and then held by descriptor: the folder stays the one that was checked,
// whatever happens to the path's names meanwhile.
struct OutputPlace {
    UniqueFd folder;         // the output's folder (opened for reading, or O_PATH)
    FileId folderId;         // which folder that is
    std::string name;        // the output's name in it
    bool exists = false;     // a regular file stands at the name
    struct stat old {};      // and this is it
    FileStamp oldStamp;      // and this its life, to tell it from one made in its place
    // Why the name was refused, in words, or nullptr when errno says it well enough.
    const char* refusal = nullptr;

    // The folder's full path as the kernel knows it, and the output's in it.
    std::string FolderPath() const;
    std::string FullPath() const;
};

// Follows `path` component by component. A symbolic link is followed only
// where the kernel's protected-links rule lets this user follow it: never a
// link that another user owns in a sticky, world-writable folder, unless the
// folder's owner owns it. A dangling link, a name in /proc or /dev and anything
// but a regular file are refused. Returns 0 or an errno value.
int FindOutputPlace(const std::string& path, OutputPlace& place);

}  // namespace zanfo::files
