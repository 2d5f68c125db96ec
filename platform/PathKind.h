#pragma once
// What a path names, links followed (stat): the one check behind "is there a folder here" and
// "is there a file here" wherever the program asks before it opens.
#include <QByteArray>

namespace platform {

// True when `path` names a folder (or a link to one); false when it is empty, missing or
// cannot be examined.
bool IsFolder(const QByteArray& path);

// True when `path` names a regular file (or a link to one).
bool IsRegularFile(const QByteArray& path);

}  // namespace platform
