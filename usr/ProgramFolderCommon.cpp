/*
 * Finds the program's folder and builds paths in it, with an override taking precedence over the
 * folder of ExecutablePath().
 */
#include "usr/ProgramFolderCommon.h"
#include "usr/ProgramFolder.h"

#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"

namespace usr {
namespace {

// Empty: no override.
QByteArray& FolderOverride()
{
    static QByteArray folder;
    return folder;
}

}  // namespace

QByteArray ProgramFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    // Worked out once, on the first call without an override, and kept for the rest of the run.
    static const QByteArray folder = platform::FolderOf(ExecutablePath());
    return folder;
}

QByteArray BesideProgram(const QByteArray& fileName)
{
    QByteArray folder = ProgramFolder();
    // The root already ends in '/': "/" gives "/a.txt", while "/opt/x" gives "/opt/x/a.txt".
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + fileName;
}

ScopedProgramFolderOverride::ScopedProgramFolderOverride(const QByteArray& folder)
    : ScopedOverride(FolderOverride(), folder)
{
}

ScopedProgramFolderOverride::ScopedProgramFolderOverride(const QString& folder)
    : ScopedProgramFolderOverride(platform::PathFromQt(folder))
{
}

}  // namespace usr
