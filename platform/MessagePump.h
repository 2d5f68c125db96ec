#pragma once
// Processing of pending window messages during a long walk.
//
// The walks run on the user-interface thread and call ProcessPendingMessages() once per
// directory entry. Dispatching Qt's queue costs close to a microsecond even when it is
// empty, so the call only dispatches once about 10 ms have passed since the last dispatch;
// the window is still serviced far more often than the eye can tell. Handlers that run
// inside the dispatch (the stop button, a change of folder, ...) run nested in the walk.
#include "platform/ScopedOverride.h"

#include <functional>

namespace platform {

// Dispatches every waiting event without waiting for new ones, at most once per interval.
// Does nothing when no QCoreApplication exists (a plain benchmark run).
void ProcessPendingMessages();

// Dispatches now, whatever the interval (used where a loop must see every click, such as a
// countdown that polls).
void ProcessPendingMessagesNow();

// Test seam: while an override is installed, ProcessPendingMessages() calls it on every
// call (no interval) in place of Qt's dispatch. Restores the previous one when it ends.
class ScopedPumpOverride : public ScopedOverride<std::function<void()>> {
public:
    explicit ScopedPumpOverride(std::function<void()> pump);
};

}  // namespace platform
