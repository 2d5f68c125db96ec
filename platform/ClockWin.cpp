#include "platform/ClockCommon.h"

#include <windows.h>

namespace platform {

// The tick count moves in steps of the timer's resolution (about 16 ms), cheap to read.
long long SystemCoarseMonotonicMs() { return static_cast<long long>(GetTickCount64()); }

}  // namespace platform
