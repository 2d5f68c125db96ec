#include "platform/ProcessStartCommon.h"
#include "platform/ProcessStart.h"

namespace platform {
namespace {

ScopedProgramStartOverride::Start& StartOverride()
{
    static ScopedProgramStartOverride::Start start;
    return start;
}

}  // namespace

bool StartProgram(const QByteArray& program, const QList<QByteArray>& args)
{
    if (auto& start = StartOverride())
        return start(program, args);
    return SpawnDetached(program, args);
}

ScopedProgramStartOverride::ScopedProgramStartOverride(Start start)
    : ScopedOverride(StartOverride(), std::move(start))
{
}

}  // namespace platform
