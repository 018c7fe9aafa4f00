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
// shows against it. The modification time can be set back by anyone who may
// write the file (touch -r); the change time cannot.
struct InputState {
    FileId id;
    bool regular = false;  // a file on a disk, not a pipe, a terminal or a device
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0, changedNanoseconds = 0;
};

// One life of one file: which file it is, and what tells it from a file made
// later under the same number (ext4 hands a deleted file's number to the next
// one made, often at once) or from itself changed since. Birth and generation
// are 0 where the system keeps none.
struct FileStamp {
    FileId id;
    std::int64_t changedSeconds = 0, changedNanoseconds = 0;  // contents or attributes (ctime)
    std::int64_t bornSeconds = 0, bornNanoseconds = 0;
    std::uint64_t generation = 0;

    // The same file, unchanged.
    bool operator==(const FileStamp&) const = default;
    // The same file, however it was renamed since (a rename counts as a change).
    bool SameLife(const FileStamp& other) const
    {
        return id == other.id && bornSeconds == other.bornSeconds && bornNanoseconds == other.bornNanoseconds &&
               generation == other.generation;
    }
};

}  // namespace zanfo
