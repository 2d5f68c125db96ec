#pragma once
// The folder of the program's own file, where the ReadMe lies and where the program writes
// "fflist.txt" and the saved result lists. It is read as raw bytes from the link
// /proc/self/exe, so a folder whose name is not UTF-8 works for every file beside the program.
// Tests point it elsewhere with ScopedProgramFolderOverride so that nothing is written beside
// the test binary.
#include "platform/ScopedOverride.h"

#include <QByteArray>
#include <QString>

namespace usr {

// The folder of /proc/self/exe, or the override; no trailing '/' (the root is "/").
QByteArray ProgramFolder();

// ProgramFolder() + "/" + fileName ("/" + fileName in the root).
QByteArray BesideProgram(const QByteArray& fileName);

class ScopedProgramFolderOverride : public platform::ScopedOverride<QByteArray> {
public:
    explicit ScopedProgramFolderOverride(const QByteArray& folder);
    // A test's folder made with Qt: its name is plain UTF-8.
    explicit ScopedProgramFolderOverride(const QString& folder);
};

}  // namespace usr
