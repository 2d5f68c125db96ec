#pragma once
// The walk control the benchmarks hand the walks: the message processing the window's pass
// does once per entry (a clock read between dispatches; without an application there is
// nothing to dispatch to). Nothing stops it.
#include "measure/Walk.h"
#include "platform/MessagePump.h"

class PumpingControl : public measure::WalkControl {
public:
    bool goOn() override
    {
        platform::ProcessPendingMessages();
        return true;
    }
};
