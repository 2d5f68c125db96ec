#pragma once
// What usr/ProgramFolder's twins give its common part.
#include <QByteArray>

namespace usr {

// The program's own file in the program's form of paths, as the system names it.
QByteArray ExecutablePath();

}  // namespace usr
