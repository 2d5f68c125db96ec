#include "usr/SaveFolderCommon.h"

#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace usr {
namespace {

// The session's runtime folder, when it is the user's alone as it should be. Qt would warn
// about another and invent /tmp/runtime-<user>; the cache folder is the better place then.
bool IsOwnPrivateFolder(const QByteArray& folder)
{
    struct stat st {};
    return !folder.isEmpty() && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

bool MayWriteIn(const QByteArray& folder) { return ::access(folder.constData(), W_OK | X_OK) == 0; }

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

}  // namespace usr
