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
    ReportFailedStep(system.ReachBus(), "OpenProcessToken");
    ReportFailedStep(system.PowerOffAllowed(), "AdjustTokenPrivileges");
    return ReportFailedStep(system.RequestPowerOff(), "ExitWindowsEx");
}

}  // namespace usr
