#pragma once
// Running without a display (from cron on a server, say). Nobody can see or close the window
// then, so message boxes print on standard error (see MessageBox.h) and the unattended run
// ends the program itself.
namespace platform {

// Called at the very top of main(), before the application object exists. When the session
// has no display (DISPLAY and WAYLAND_DISPLAY unset or empty) and no Qt platform is chosen
// (QT_QPA_PLATFORM unset or empty, no "-platform" / "--platform" argument with a value),
// chooses Qt's offscreen platform (QT_QPA_PLATFORM=offscreen) and marks the program headless.
// Returns true when it did; false when it left everything as it was.
bool UseOffscreenWithoutDisplay(int argc, char** argv);

// Called right after the application object is made: a platform that shows nothing
// ("offscreen", "minimal"), however it was chosen, marks the program headless as well, so
// that no invisible modal box waits forever. Returns IsHeadless().
bool NoteInvisiblePlatform();

}  // namespace platform
