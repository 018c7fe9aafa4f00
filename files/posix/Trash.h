#pragma once
#include <sys/stat.h>

#include <string>

#include "FileIo.h"

namespace zanfo::files {

// A file moved into a Trash: where it lies now, so that it can be put back.
struct TrashedFile {
    UniqueFd files, info;  // the Trash's files/ and info/ folders
    std::string name;      // its name in files/, and in info/ with ".trashinfo"
};

// Moves the regular file `name` of `folder` into the Trash that the
// freedesktop.org Trash rules trust for it, by a rename on its own file system:
// the home Trash ($XDG_DATA_HOME/Trash, made when missing) for a file on the
// home's file system; otherwise $topdir/.Trash/$uid, where $topdir/.Trash is a
// real folder with the sticky bit, or else $topdir/.Trash-$uid. Each Trash
// folder, and its files/ and info/, must be a real folder (never a link) of
// this user's that no other user may enter (made so when missing; one of
// the user's own that others may only read is closed to them first). Moves
// nothing unless the file at the name is still `expected`. A name taken in
// the Trash, or one too long for its info file, gives way to another, as the
// rules allow: NAME.2, NAME.3, ..., a long name shortened before its extension.
// Returns 0, or an errno value: ESTALE when the file is no longer the one
// expected, EXDEV when no Trash here is to be trusted.
int MoveToTrash(int folder, const std::string& name, const FileStamp& expected, TrashedFile& trashed);

// Puts a trashed file back at `name` of `folder`, if that name is free, and
// drops its entry from the Trash. Returns 0 or an errno value.
int PutBack(TrashedFile& trashed, int folder, const std::string& name);

}  // namespace zanfo::files
