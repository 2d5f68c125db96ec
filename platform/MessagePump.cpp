#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <ctime>

namespace platform {
namespace {

// Overrides are a test seam only; the program never installs one.
std::function<void()>& PumpOverride()
{
    static std::function<void()> pump;
    return pump;
}

constexpr long long kIntervalNs = 10'000'000;  // 10 ms
long long g_lastDispatchNs = 0;

long long MonotonicNs()
{
    timespec ts{};
    // Read from the vDSO in some 20 ns. The coarse clock would be cheaper still, but its 4 ms
    // tick stretches the gap between dispatches past the 20 ms the window may wait.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        return -1;  // no clock: dispatch on every call rather than never
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

void Dispatch()
{
    if (QCoreApplication::instance() == nullptr)
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

void ProcessPendingMessages()
{
    if (auto& pump = PumpOverride()) {
        pump();
        return;
    }
    const long long now = MonotonicNs();
    if (now >= 0 && now - g_lastDispatchNs < kIntervalNs)
        return;
    Dispatch();
    // Measured after the dispatch so that a long nested handler does not make the next
    // entry dispatch again at once.
    g_lastDispatchNs = MonotonicNs();
}

void ProcessPendingMessagesNow()
{
    if (auto& pump = PumpOverride()) {
        pump();
        return;
    }
    Dispatch();
    g_lastDispatchNs = MonotonicNs();
}

ScopedPumpOverride::ScopedPumpOverride(std::function<void()> pump)
    : ScopedOverride(PumpOverride(), std::move(pump))
{
}

}  // namespace platform
