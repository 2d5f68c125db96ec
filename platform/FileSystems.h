#pragma once
// The kernel's pseudo file systems (proc, sysfs, devtmpfs, cgroup, ...) hold no user data:
// no drive offers them and no walk enters them. /proc/kcore alone reports about 128 TiB.
#include "platform/ScopedOverride.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <sys/types.h>

namespace platform {

// The one list, by the type names of the mount table.
bool IsPseudoFileSystemType(std::string_view type);

// What a walk learns of a folder it has opened.
struct FolderMount {
    bool known = false;  // false when the folder could not be examined
    dev_t device = 0;
    ino_t inode = 0;
    bool pseudo = false;  // the root of a mount of a pseudo file system
};

// Examines the open folder `fd`: its device and inode (fstat), and, only where the device
// differs from `parentDevice` (or that is unknown: null), whether it is the root of a pseudo
// file system: by its fstatfs magic number; for tmpfs's and ramfs's numbers, which devtmpfs
// shares with those two (file systems that hold files), by the mount table's type for the device. So a walk
// pays one fstat per folder and looks further only where it crosses into another file system.
FolderMount ExamineFolder(int fd, const dev_t* parentDevice);

// How much the process (all its threads) has had read from block devices so far, in 512-byte
// units (the kernel's I/O accounting: every read submitted, file data and file system
// metadata alike; nothing for what the caches answered); -1 when the kernel does not say.
int64_t BlocksReadByThisProcess();

// Test seam: replaces what BlocksReadByThisProcess says while the object lives, for a count
// that is to find the caches answering whatever else has the process read meanwhile (its own
// code paged in again under memory pressure, say).
using BlocksRead = std::function<int64_t()>;
class ScopedBlocksReadOverride : public ScopedOverride<BlocksRead> {
public:
    explicit ScopedBlocksReadOverride(BlocksRead blocksRead);
};

// Test seam: replaces ExamineFolder while the object lives (the real one stays callable as
// ExamineFolderOnDisk), for mounts a test cannot make.
using FolderExamination = std::function<FolderMount(int fd, const dev_t* parentDevice)>;
FolderMount ExamineFolderOnDisk(int fd, const dev_t* parentDevice);
class ScopedFolderExaminationOverride : public ScopedOverride<FolderExamination> {
public:
    explicit ScopedFolderExaminationOverride(FolderExamination examination);
};

}  // namespace platform
