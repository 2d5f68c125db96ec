/*
 * Picks the folder for each kind of written file, the program's own or the user's, and joins file
 * names to it.
 */
#include "usr/SaveFolderCommon.h"

#include "platform/SystemPaths.h"
#include "usr/ProgramFolder.h"
#include "usr/ReadMeFile.h"

#include <QDir>

namespace usr {

// With no ReadMe in either place ReadMePath() gives the path beside the program, so such a copy
// counts as not installed.
bool IsInstalledCopy() { return ReadMePath() != BesideProgram(QByteArrayLiteral("MorvikRM.txt")); }

QByteArray SaveFolder(SavedFile kind)
{
    QByteArray program = ProgramFolder();
    // In this order an installed copy is not even tested for write access.
    if (!IsInstalledCopy() && MayWriteIn(program))
        return program;
    QByteArray folder = UserFolder(kind);
    // A failure shows when the file is written, naming this folder.
    QDir().mkpath(platform::PathForQt(folder));
    return folder;
}

QByteArray SavePath(SavedFile kind, const QByteArray& fileName)
{
    QByteArray path = SaveFolder(kind);
    if (!path.endsWith('/'))
        path += '/';
    return path + fileName;
}

}  // namespace usr
