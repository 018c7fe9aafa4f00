#pragma once
#include <cstdint>
#include <string>

#include "files/FileId.h"

namespace zanfo::files {

// Where an output file goes, found as the system would find it, but for links.
struct OutputPlace {
    std::wstring full;    // the output's full path (a link's target, where it is followed)
    std::wstring folder;  // its folder
    bool exists = false;  // a regular file stands at the name
    FileStamp old;        // and this is it
    std::uint32_t oldLinks = 0;
    // Why the name was refused, in words, or nullptr when the error code says it.
    const char* refusal = nullptr;
};

// Finds the place of `path` (UTF-8). Device names (CON, NUL, COM1, \\.\...)
// and anything but a regular file are refused; a symbolic link or junction in
// the path is followed only where the folder that holds it is written by this
// user alone (and the system and administrators), never where another user
// could have put it. Returns 0 or an errno value.
int FindOutputPlace(const std::string& path, OutputPlace& place);

}  // namespace zanfo::files
