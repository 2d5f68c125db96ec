#pragma once
// The request to power the system off. The program installs the real implementation
// (usr/ShutdownWindows) at start-up; nothing else does, so a test binary, which never links
// it, can only reach a recorder it installed itself. With nothing installed the request is
// refused loudly rather than silently ignored.
#include <QByteArray>
#include <functional>

namespace platform {

// True when the system accepted the request; false when it refused it or nothing is
// installed. The installed function reports its own failures to the user.
bool RequestSystemShutdown();

// Installs the function that RequestSystemShutdown() calls (it answers as that one does);
// returns the previous one.
std::function<bool()> InstallShutdown(std::function<bool()> shutdown);

// What the program installs at start-up: `real`, unless MORVIK_SHUTDOWN_RECORD names a file.
// Then, as a test binary's recorder does, each request adds the line "shutdown requested" to
// that file instead (true when it was written) and says so on standard error, and the main
// window's title says so from the start: the built program's "/SE" can be tested to its end
// without the system going down, and no run skips its shutdown unseen.
void InstallProgramShutdown(std::function<bool()> real);

// The file of MORVIK_SHUTDOWN_RECORD in the program's form; empty when requests are made.
QByteArray ShutdownRecordFile();

}  // namespace platform
