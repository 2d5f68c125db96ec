/*
 * Runs the shutdown calls in a fixed order, showing a message box for each one that fails.
 */
#include "usr/ShutdownSteps.h"

#include "platform/MessageBox.h"

namespace usr {
namespace {

bool ReportFailedStep(bool succeeded, const char* step)
{
    if (!succeeded)
        platform::ShowMessageBox(platform::BoxKind::Plain, QString::fromLatin1(step));
    return succeeded;
}

}  // namespace

bool RunShutdownSteps(ShutdownSystem& system)
{
    ReportFailedStep(system.reachBus(), "OpenProcessToken");
    ReportFailedStep(system.powerOffAllowed(), "AdjustTokenPrivileges");
    // Only this result is returned: if both earlier steps fail and this one succeeds, the caller
    // gets true.
    return ReportFailedStep(system.requestPowerOff(), "ExitWindowsEx");
}

}  // namespace usr
