#include "platform/Clock.h"

namespace platform {
namespace {
std::function<QDateTime()>& ClockOverride()
{
    static std::function<QDateTime()> clock;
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

}  // namespace platform
