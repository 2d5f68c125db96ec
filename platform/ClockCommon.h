#pragma once
// What platform/Clock's twins give its common part: the system's own clock.
namespace platform {

// The system's coarse monotonic clock in milliseconds; -1 when there is none.
long long SystemCoarseMonotonicMs();

}  // namespace platform
