/*
 * Here the program's form of a path is the system's own bytes, so arguments pass through unchanged
 * and only Qt's QString needs encoding or decoding. Text the C library allocates is copied into a
 * QByteArray before its holder goes.
 */
#include "platform/SystemPaths.h"

#include "platform/MallocedText.h"

#include <QFile>
#include <QLibraryInfo>
#include <cstdlib>
#include <unistd.h>

namespace platform {

QList<QByteArray> ProgramArguments(int argc, char** argv)
{
    QList<QByteArray> parameters;
    for (int i = 1; i < argc; ++i)
        parameters.append(QByteArray(argv[i]));
    return parameters;
}

QByteArray PathFromArgument(const QByteArray& parameter) { return parameter; }

bool IsAbsolutePath(const QByteArray& path) { return path.startsWith('/'); }

QByteArray WorkingDirectory()
{
    // With no buffer and size 0, getcwd allocates what the path needs.
    const MallocedText cwd(::getcwd(nullptr, 0));
    if (!cwd)
        return {};
    return QByteArray(cwd.get());
}

QByteArray ResolvedPath(const QByteArray& path)
{
    // realpath fails when a part of the path does not exist.
    const MallocedText resolved(::realpath(path.constData(), nullptr));
    return resolved ? QByteArray(resolved.get()) : QByteArray();
}

QString PathForQt(const QByteArray& path) { return QFile::decodeName(path); }

QByteArray PathFromQt(const QString& path) { return QFile::encodeName(path); }

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool RemoveFile(const QByteArray& path) { return ::unlink(path.constData()) == 0; }

}  // namespace platform
