#include "usr/ShutdownWindows.h"

#include "usr/ShutdownSteps.h"

#include <windows.h>

namespace usr {
namespace {

// The design's own steps: the process's token, the shutdown privilege enabled in it, then the
// forced shutdown with the power switched off.
class WindowsShutdown final : public ShutdownSystem {
public:
    ~WindowsShutdown() override
    {
        if (token_ != nullptr)
            CloseHandle(token_);
    }

    bool reachBus() override
    {
        return OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token_) != 0;
    }

    bool powerOffAllowed() override
    {
        TOKEN_PRIVILEGES privileges{};
        if (token_ == nullptr ||
            LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) == 0)
            return false;
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        // Succeeds also when the privilege was not granted; only the last error tells.
        return AdjustTokenPrivileges(token_, FALSE, &privileges, 0, nullptr, nullptr) != 0 &&
               GetLastError() == ERROR_SUCCESS;
    }

    bool requestPowerOff() override
    {
        return ExitWindowsEx(EWX_POWEROFF | EWX_FORCE,
                             SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_FLAG_PLANNED) != 0;
    }

private:
    HANDLE token_ = nullptr;
};

}  // namespace

bool ShutdownWindows()
{
    WindowsShutdown system;
    return RunShutdownSteps(system);
}

}  // namespace usr
