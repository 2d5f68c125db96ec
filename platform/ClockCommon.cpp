/*
 * Answers both clock questions from a test's replacement while one is set, and from the system
 * otherwise.
 */
#include "platform/ClockCommon.h"
#include "platform/Clock.h"

namespace platform {
namespace {
std::function<QDateTime()>& ClockOverride()
{
    // Built on first use, so an override made during static initialization finds it ready.
    static std::function<QDateTime()> clock;
    return clock;
}

std::function<long long()>& MonotonicOverride()
{
    static std::function<long long()> clock;
    return clock;
}
}  // namespace

QDateTime CurrentDateTime()
{
    // An empty function tests false: no override is in place.
    if (auto& clock = ClockOverride())
        return clock();
    return QDateTime::currentDateTime();
}

ScopedClockOverride::ScopedClockOverride(std::function<QDateTime()> clock)
    : ScopedOverride(ClockOverride(), std::move(clock))
{
}

long long CoarseMonotonicMs()
{
    if (auto& clock = MonotonicOverride())
        return clock();
    return SystemCoarseMonotonicMs();
}

ScopedMonotonicOverride::ScopedMonotonicOverride(std::function<long long()> clock)
    : ScopedOverride(MonotonicOverride(), std::move(clock))
{
}

}  // namespace platform
