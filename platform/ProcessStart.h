#pragma once
// Starting other programs: never through a shell, always with an argument list of raw bytes
// (a path that is not UTF-8 reaches the program unchanged). The started program is detached:
// nobody waits for it and it leaves no zombie behind.
#include "platform/ScopedOverride.h"

#include <QByteArray>
#include <QList>
#include <functional>

namespace platform {

// Starts `program` (looked up in PATH when it holds no '/') with `args`. True when the
// program was executed; false when it could not be (not found, not executable, fork failed).
bool StartProgram(const QByteArray& program, const QList<QByteArray>& args);

// Test seam: while the object lives, StartProgram() calls `start` instead of the system.
using ProgramStart = std::function<bool(const QByteArray&, const QList<QByteArray>&)>;

class ScopedProgramStartOverride : public ScopedOverride<ProgramStart> {
public:
    using Start = ProgramStart;
    explicit ScopedProgramStartOverride(Start start);
};

}  // namespace platform
