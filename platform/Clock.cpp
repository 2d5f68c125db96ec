/*
 * Both clocks look first at a replaceable function held in a function-local static, and ask the
 * system only while that function is empty.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {
namespace {
std::function<QDateTime()>& ClockOverride()
{
    // Built on first use, so it is ready even during another file's static initialisation.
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
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0)
        return -1;
    // Widened before multiplying; fractions are dropped: 5 s and 7,999,999 ns give 5007.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

ScopedMonotonicOverride::ScopedMonotonicOverride(std::function<long long()> clock)
    : ScopedOverride(MonotonicOverride(), std::move(clock))
{
}

}  // namespace platform
