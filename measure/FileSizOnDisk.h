#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace measure {

// The bytes a file occupies on its file system, from its examination (lstat, fstatat):
// st_blocks * 512, the figure du reports. A sparse file's holes occupy nothing. Every walk
// takes its on-disk figure from here.
inline int64_t GetSizeOnDisk(const struct stat& st) { return static_cast<int64_t>(st.st_blocks) * 512; }

}  // namespace measure
