/*
 * Gives the bytes a path occupies on disk, or -1 when lstat fails.
 */
#include "measure/FileSizOnDisk.h"

#include <sys/stat.h>

namespace measure {

int64_t GetSizeOnDisk(const std::string& path, int64_t /*size*/)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_blocks) * 512;
}

}  // namespace measure
