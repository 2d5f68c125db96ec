#include "platform/PathKind.h"

#include <sys/stat.h>

namespace platform {
namespace {

// The mode of what `path` names, or 0 when it cannot be examined.
mode_t ModeOf(const QByteArray& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

}  // namespace

bool IsFolder(const QByteArray& path) { return S_ISDIR(ModeOf(path)); }

bool IsRegularFile(const QByteArray& path) { return S_ISREG(ModeOf(path)); }

}  // namespace platform
