#!/usr/bin/env bash
# Every system call by which the file layer reads or changes a user's files
# goes through the seam (files/posix/SysCall.cpp), so that a test can fail it:
# a call made straight to the system is a path no fault test can walk.
set -euo pipefail
top="$1"
calls='open|openat|openat2|creat|stat|lstat|fstat|fstatat|statx|fstatfs|statfs|readlink|readlinkat|access|faccessat|fsync|fdatasync|rename|renameat|renameat2|link|linkat|unlink|unlinkat|mkdir|mkdirat|rmdir|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|futimens|utimensat|truncate|ftruncate|fallocate|listxattr|flistxattr|getxattr|fgetxattr|setxattr|fsetxattr|acl_get_fd|acl_set_fd|acl_extended_fd|acl_get_file|acl_set_file|ioctl'
found=$(grep -n -E "(^|[^:A-Za-z_])::($calls)\(" "$top"/files/posix/*.cpp | grep -v '/SysCall\.cpp:' | grep -v 'sys::' || true)
# The other way in: a system call by number.
found+=$(grep -n -E '::syscall\(' "$top"/files/posix/*.cpp | grep -v '/SysCall\.cpp:' || true)
if [ -n "$found" ]; then
  echo "These calls go straight to the system, past the seam:"
  echo "$found"
  exit 1
fi
echo "every file call goes through the seam"
