#pragma once
// What usr/SaveFolder's twins give its common part.
#include "usr/SaveFolder.h"

namespace usr {

// Whether the program may make files in `folder`.
bool MayWriteIn(const QByteArray& folder);

// The user's own folder for a kind of file, where the program's folder will not do.
QByteArray UserFolder(SavedFile kind);

}  // namespace usr
