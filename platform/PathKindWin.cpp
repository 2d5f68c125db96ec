#include "platform/PathKind.h"

#include "platform/WinText.h"

#include <windows.h>

namespace platform {
namespace {

// The attributes of what `path` names (a link to a folder is followed by the system), or
// INVALID_FILE_ATTRIBUTES when it cannot be examined. The root, which holds the drives, is a
// folder.
DWORD AttributesOf(const QByteArray& path)
{
    if (path == "/")
        return FILE_ATTRIBUTE_DIRECTORY;
    const std::wstring system = SystemPath(std::string_view(path.constData(), path.size()));
    if (system.empty())
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(system.c_str());
}

}  // namespace

bool IsFolder(const QByteArray& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(const QByteArray& path)
{
    const DWORD attributes = AttributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace platform
