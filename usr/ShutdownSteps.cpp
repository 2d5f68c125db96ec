#include "usr/ShutdownSteps.h"

#include "platform/MessageBox.h"

namespace usr {
namespace {

void ReportFailedStep(bool succeeded, const char* step)
{
    if (!succeeded)
        platform::ShowMessageBox(platform::BoxKind::Plain, QString::fromLatin1(step));
}

}  // namespace

void RunShutdownSteps(ShutdownSystem& system)
{
    ReportFailedStep(system.ReachBus(), "OpenProcessToken");
    ReportFailedStep(system.PowerOffAllowed(), "AdjustTokenPrivileges");
    ReportFailedStep(system.RequestPowerOff(), "ExitWindowsEx");
}

}  // namespace usr
