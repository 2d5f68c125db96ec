#include "usr/ProgramFolder.h"

#include <QCoreApplication>

namespace usr {
namespace {
// Empty: no override.
QString& FolderOverride()
{
    static QString folder;
    return folder;
}
}  // namespace

QString ProgramFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    return QCoreApplication::applicationDirPath();
}

QString BesideProgram(const QString& fileName)
{
    QString folder = ProgramFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + fileName;
}

ScopedProgramFolderOverride::ScopedProgramFolderOverride(const QString& folder)
    : ScopedOverride(FolderOverride(), folder)
{
}

}  // namespace usr
