/*
 * Reads the system's coarse monotonic clock as milliseconds.
 */
#include "platform/ClockCommon.h"

#include <ctime>

namespace platform {

long long SystemCoarseMonotonicMs()
{
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0)
        return -1;
    // 2 s and 345,999,999 ns give 2345.
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace platform
