#pragma once
// The request to power the system off. The program installs the real implementation
// (usr/ShutdownWindows) at start-up; nothing else does, so a test binary, which never links
// it, can only reach a recorder it installed itself. With nothing installed the request is
// refused loudly rather than silently ignored.
#include <functional>

namespace platform {

// True when the system accepted the request; false when it refused it or nothing is
// installed. The installed function reports its own failures to the user.
bool RequestSystemShutdown();

// Installs the function that RequestSystemShutdown() calls (it answers as that one does);
// returns the previous one.
std::function<bool()> InstallShutdown(std::function<bool()> shutdown);

}  // namespace platform
