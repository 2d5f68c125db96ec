#pragma once
// Where the ReadMe "MorvikRM.txt" is read from.
#include <QByteArray>

namespace usr {

// Beside the program when it lies there (the build folder, a portable copy); else in the
// documents folder of an installed copy (share/doc/morvik, found from the program's folder,
// so a copy installed under any prefix finds its own); else beside the program all the same,
// so that the failure to open it names the first place looked at. Raw bytes, like the
// program's folder.
QByteArray ReadMePath();

// The same place when a file lies there; empty when neither place holds one.
QByteArray FoundReadMePath();

}  // namespace usr
