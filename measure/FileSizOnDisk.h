#pragma once
#include <cstdint>
#include <string>

namespace measure {

// The bytes the file at `path` occupies on its file system: st_blocks * 512 of lstat(path),
// the figure du reports. -1 when that fails. `size` (the file's length) is not needed on
// Linux; it is kept so that every caller passes what it knows of the file. The file is never opened.
int64_t GetSizeOnDisk(const std::string& path, int64_t size);

}  // namespace measure
