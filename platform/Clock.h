#pragma once
// The current local date and time, behind a seam so that a test of the shutdown countdown
// need not wait 20 seconds; and a cheap monotonic clock for what a walk does now and then.
#include "platform/ScopedOverride.h"
#include <QDateTime>

#include <functional>

namespace platform {

QDateTime CurrentDateTime();

// Test seam: replaces the clock while the object lives.
class ScopedClockOverride : public ScopedOverride<std::function<QDateTime()>> {
public:
    explicit ScopedClockOverride(std::function<QDateTime()> clock);
};

// Milliseconds of the system's monotonic clock at its coarse tick (a few ms): cheap enough to
// read once per directory entry. -1 when there is no such clock.
long long CoarseMonotonicMs();

// Test seam: replaces the monotonic clock while the object lives.
class ScopedMonotonicOverride : public ScopedOverride<std::function<long long()>> {
public:
    explicit ScopedMonotonicOverride(std::function<long long()> clock);
};

// Lets something through at most once per interval of the monotonic clock: the first look
// passes, then the first look once the interval has gone by since the last one that passed.
// Without a clock only the first look passes.
class IntervalGate {
public:
    explicit IntervalGate(long long intervalMs) : intervalMs_(intervalMs) {}

    bool due()
    {
        const long long now = CoarseMonotonicMs();
        if (passed_ && (now < 0 || now - lastMs_ < intervalMs_))
            return false;
        passed_ = true;
        lastMs_ = now;
        return true;
    }

private:
    const long long intervalMs_;
    long long lastMs_ = 0;
    bool passed_ = false;
};

}  // namespace platform
