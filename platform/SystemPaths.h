#pragma once
// Paths between the program and the system. The program keeps a path as bytes with '/' between
// its names (on Windows too: platform/WinText.h); these are the few places where a path comes
// from or goes to the system in the system's own way.
#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// The program's parameters after its own name, each as the program's bytes.
QList<QByteArray> ProgramArguments(int argc, char** argv);

// A path the user typed (a parameter) in the program's form; a relative one stays relative.
QByteArray PathFromArgument(const QByteArray& parameter);
// True when `path` (the program's form) does not depend on the working directory.
bool IsAbsolutePath(const QByteArray& path);

// The working directory; empty when it is not known.
QByteArray WorkingDirectory();

// `path` with its links and ".." steps resolved by the system; empty when that fails.
QByteArray ResolvedPath(const QByteArray& path);

// Between the program's form and the one Qt's file classes take.
QString PathForQt(const QByteArray& path);
QByteArray PathFromQt(const QString& path);

// Where Qt's own translations (qtbase_ja.qm) are: Qt's folder of them, or the program's
// resources where they are built in.
QString QtTranslationsFolder();

// Removes the file `path`; false when it could not be removed.
bool RemoveFile(const QByteArray& path);

}  // namespace platform
