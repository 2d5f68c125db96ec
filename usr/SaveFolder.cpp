#include "usr/SaveFolder.h"

#include "usr/ProgramFolder.h"
#include "usr/ReadMeFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace usr {
namespace {

bool MayWriteIn(const QByteArray& folder) { return ::access(folder.constData(), W_OK | X_OK) == 0; }

// The session's runtime folder, when it is the user's alone as it should be. Qt would warn
// about another and invent /tmp/runtime-<user>; the cache folder is the better place then.
bool IsOwnPrivateFolder(const QByteArray& folder)
{
    struct stat st {};
    return !folder.isEmpty() && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

QByteArray UserFolder(SavedFile kind)
{
    if (kind == SavedFile::ResultList)
        return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                 QStringLiteral("/Morvik"));
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (IsOwnPrivateFolder(runtime))
        return runtime;
    return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

}  // namespace

bool IsInstalledCopy() { return ReadMePath() != BesideProgram(QByteArrayLiteral("MorvikRM.txt")); }

QByteArray SaveFolder(SavedFile kind)
{
    QByteArray program = ProgramFolder();
    if (!IsInstalledCopy() && MayWriteIn(program))
        return program;
    QByteArray folder = UserFolder(kind);
    // A failure shows when the file is written, naming this folder.
    QDir().mkpath(QFile::decodeName(folder));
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
