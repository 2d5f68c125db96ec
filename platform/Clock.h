#pragma once
// The current local date and time, behind a seam so that a test of the shutdown countdown
// need not wait 20 seconds.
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

}  // namespace platform
