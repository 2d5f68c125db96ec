// frozen_clock: preloaded into a program (LD_PRELOAD) by the tests, it holds the wall clock
// at FROZEN_CLOCK_SECONDS (seconds since the epoch) for every reading, so that runs started
// apart still fall in one second. The monotonic clocks, which timers and waits use, run on.
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/time.h>

namespace {

time_t Frozen()
{
    static const time_t seconds = [] {
        const char* text = std::getenv("FROZEN_CLOCK_SECONDS");
        return text != nullptr ? static_cast<time_t>(std::strtoll(text, nullptr, 10)) : time_t{0};
    }();
    return seconds;
}

bool IsWallClock(clockid_t clock) { return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE; }

}  // namespace

// NOLINTBEGIN(readability-identifier-naming, readability-inconsistent-declaration-parameter-name)
extern "C" {

int clock_gettime(clockid_t clock, struct timespec* now)
{
    if (IsWallClock(clock)) {
        now->tv_sec = Frozen();
        now->tv_nsec = 0;
        return 0;
    }
    using Real = int (*)(clockid_t, struct timespec*);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "clock_gettime"));
    return real(clock, now);
}

int gettimeofday(struct timeval* now, void* /*zone*/)
{
    now->tv_sec = Frozen();
    now->tv_usec = 0;
    return 0;
}

time_t time(time_t* now)
{
    if (now != nullptr)
        *now = Frozen();
    return Frozen();
}

}  // extern "C"
// NOLINTEND(readability-identifier-naming, readability-inconsistent-declaration-parameter-name)
