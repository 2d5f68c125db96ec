#include "usr/ProgramFolderCommon.h"

#include <QCoreApplication>
#include <QFile>
#include <climits>
#include <unistd.h>

namespace usr {

// The program's own file as the kernel names it. Qt's applicationDirPath() decodes it as
// text, which turns a name that is not UTF-8 into something else.
QByteArray ExecutablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return QFile::encodeName(QCoreApplication::applicationFilePath());
    return QByteArray(buffer, n);
}

}  // namespace usr
