#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

// An ext4 file system of its own, in an image mounted through a loop device:
// one where a deleted file's number goes to the next file made. With
// `smallInodes` (128 bytes) it keeps times in whole seconds and no birth
// times. Needs root, mkfs.ext4 and a loop device; Mounted() is false
// elsewhere and the test skips.
class Ext4Disk {
public:
    explicit Ext4Disk(bool smallInodes)
    {
        if (::geteuid() != 0) return;
        const std::string image = image_ / "ext4.img";
        WriteFile(image, "");
        std::filesystem::resize_file(image, 16 << 20);
        const std::string command = std::string("mkfs.ext4 -q -F -E root_owner=0:0 ") + (smallInodes ? "-I 128 " : "") +
                                    "'" + image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + dir_.Path() +
                                    "' >/dev/null 2>&1";
        mounted_ = std::system(command.c_str()) == 0;
        if (mounted_) std::filesystem::remove(dir_ / "lost+found");
    }
    ~Ext4Disk()
    {
        if (mounted_) (void)!std::system(("umount -l '" + dir_.Path() + "'").c_str());
    }
    Ext4Disk(const Ext4Disk&) = delete;
    Ext4Disk& operator=(const Ext4Disk&) = delete;
    bool Mounted() const { return mounted_; }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir image_, dir_;
    bool mounted_ = false;
};
