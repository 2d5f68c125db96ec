#pragma once
// What platform/ProcessStart's twins give its common part: the system's own start.
#include <QByteArray>
#include <QList>

namespace platform {

// Starts `program` with `args`, detached: nobody waits for it. False when it could not start.
bool SpawnDetached(const QByteArray& program, const QList<QByteArray>& args);

}  // namespace platform
