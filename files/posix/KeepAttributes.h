#pragma once
#include <sys/stat.h>

namespace zanfo::files {

// Gives a new file what the file it replaces carried, as `cp -p` does: owner and
// group where this process may set them, the permission bits without set-uid,
// set-gid and sticky, ACL entries and extended attributes. With `ownerOnly` the
// new file stays readable by its owner only: mode 0600, no ACL entry for
// anyone else, and the owner it has (this process's user). `old` may be -1
// (no earlier file, or one this process cannot open): then only what
// `oldStat` tells is kept. Raises IoError.
void KeepAttributes(int old, const struct stat* oldStat, int fresh, bool ownerOnly);

}  // namespace zanfo::files
