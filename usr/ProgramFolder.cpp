#include "usr/ProgramFolder.h"

#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <climits>
#include <unistd.h>

namespace usr {
namespace {

// Empty: no override.
QByteArray& FolderOverride()
{
    static QByteArray folder;
    return folder;
}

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

}  // namespace

QByteArray ProgramFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    static const QByteArray folder = platform::FolderOf(ExecutablePath());
    return folder;
}

QByteArray BesideProgram(const QByteArray& fileName)
{
    QByteArray folder = ProgramFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + fileName;
}

ScopedProgramFolderOverride::ScopedProgramFolderOverride(const QByteArray& folder)
    : ScopedOverride(FolderOverride(), folder)
{
}

ScopedProgramFolderOverride::ScopedProgramFolderOverride(const QString& folder)
    : ScopedProgramFolderOverride(QFile::encodeName(folder))
{
}

}  // namespace usr
