#pragma once
// The real system shutdown: asks the login manager (systemd-logind) over the system D-Bus to
// power the machine off. Built into morvik_shutdown, which only the program links; the
// program hands it to platform::InstallShutdown() at start-up, so everything else reaches it
// through platform::RequestSystemShutdown() and a test can only ever reach its own recorder.
//
// The steps and their reports are those of usr/ShutdownSteps.h:
//   "OpenProcessToken"       the system bus cannot be reached;
//   "AdjustTokenPrivileges"  CanPowerOff does not answer "yes" (not allowed, or allowed only
//                            after someone authenticates: "challenge");
//   "ExitWindowsEx"          the PowerOff call fails.
//
// The request is forced: running applications are not asked
// whether they agree. PowerOff goes straight to the system's power-off, which ends every
// process; there is no session logout dialogue that a program could refuse. It is made with
// interactive = false, so the login manager never waits for a password that nobody at an
// unattended machine can type: without the right it fails at once. Block inhibitors that
// other programs hold (a package upgrade, say) are left to the login manager's policy; they
// are not overridden here.
namespace usr {

// True when the login manager accepted the request to power off.
bool ShutdownWindows();

}  // namespace usr
