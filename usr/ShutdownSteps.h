#pragma once
// The three steps of the system shutdown, apart from the system they talk to. Each step that
// fails is reported in a plain message box that names it ("OpenProcessToken",
// "AdjustTokenPrivileges", "ExitWindowsEx"), and the next step runs all the same.
namespace usr {

// What the shutdown asks of the system, one call per step. The program's implementation talks
// to the login manager (usr/ShutdownWindows.cpp); tests give a fake.
class ShutdownSystem {
public:
    virtual ~ShutdownSystem() = default;
    // True when the bus that carries the request can be reached.
    virtual bool reachBus() = 0;
    // True when the system says this process may power it off without asking anyone.
    virtual bool powerOffAllowed() = 0;
    // True when the request to power off was accepted.
    virtual bool requestPowerOff() = 0;
};

// Runs the three steps in order against `system`, reporting each failure. True when the
// last step, the request itself, was accepted.
bool RunShutdownSteps(ShutdownSystem& system);

}  // namespace usr
