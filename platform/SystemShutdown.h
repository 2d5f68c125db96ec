#pragma once
// The request to power the system off. The program installs the real implementation
// (usr/ShutdownWindows) at start-up; nothing else does, so a test binary, which never links
// it, can only reach a recorder it installed itself. With nothing installed the request is
// refused loudly rather than silently ignored.
#include <functional>

namespace platform {

void RequestSystemShutdown();

// Installs the function that RequestSystemShutdown() calls; returns the previous one.
std::function<void()> InstallShutdown(std::function<void()> shutdown);

}  // namespace platform
