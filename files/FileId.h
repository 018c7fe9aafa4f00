#pragma once
#include <compare>
#include <cstdint>
#include <string>

namespace zanfo {

// Which file a name or an open file is: its device (volume) and its number there.
struct FileId {
    std::uint64_t device = 0, inode = 0;
    auto operator<=>(const FileId&) const = default;
};

// Where an output goes: its folder and its name there. Two outputs with one
// place are one file, however their paths are spelled.
struct OutputKey {
    FileId folder;
    std::string name;
    auto operator<=>(const OutputKey&) const = default;
};

// What an open input looked like when a run began: a change while it is read
// shows against it.
struct InputState {
    FileId id;
    bool regular = false;  // a file on a disk, not a pipe, a terminal or a device
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
};

}  // namespace zanfo
