#pragma once
// The folder of the program's own file, where the ReadMe lies and where the program writes
// "fflist.txt" and the saved result lists. Tests point it elsewhere with
// ScopedProgramFolderOverride so that nothing is written beside the test binary.
#include "platform/ScopedOverride.h"

#include <QString>

namespace usr {

// QCoreApplication::applicationDirPath(), or the override; no trailing '/'.
QString ProgramFolder();

// ProgramFolder() + "/" + fileName.
QString BesideProgram(const QString& fileName);

class ScopedProgramFolderOverride : public platform::ScopedOverride<QString> {
public:
    explicit ScopedProgramFolderOverride(const QString& folder);
};

}  // namespace usr
