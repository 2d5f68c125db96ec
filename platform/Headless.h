#pragma once
// Running without a display (from cron on a server, say, or with a DISPLAY left over from a
// session that has ended). Nobody can see or close the window then, so message boxes print on
// standard error (see MessageBox.h) and the unattended run ends the program itself.
#include "platform/ScopedOverride.h"

#include <QByteArray>
#include <functional>

namespace platform {

enum class DisplayState {
    PlatformChosen,  // QT_QPA_PLATFORM names a platform: Qt is left to it
    Reachable,       // DISPLAY or WAYLAND_DISPLAY names a display that answers
    Absent,          // neither is set (or both are empty)
    Unreachable,     // one is set, and nothing answers there
};

// Called at the very top of main(), before the application object exists. When no display
// can be used (Absent or Unreachable), chooses Qt's offscreen platform
// (QT_QPA_PLATFORM=offscreen) and marks the program headless, so that Qt neither aborts for
// want of a display nor sees one that is not there. A platform chosen in QT_QPA_PLATFORM is
// Qt's to use ("offscreen" or "minimal" marks the program headless too). For a display that
// answers, Qt gets a list: the platform it would pick itself, the other of xcb and Wayland,
// then offscreen, so that a display gone before Qt connects to it (a session ending
// meanwhile) gives an offscreen program, not an abort.
DisplayState UseOffscreenWithoutDisplay();

// Called right after the application object is made: a platform that shows nothing
// ("offscreen", "minimal"), however it was chosen, marks the program headless as well, so
// that no invisible modal box waits forever. Returns IsHeadless(). The list of platforms
// UseOffscreenWithoutDisplay() gave Qt is taken back out of the environment.
bool NoteInvisiblePlatform();

// From here on, Qt's own diagnostics (its warnings, such as "XDG_RUNTIME_DIR not set", and
// its debug and info messages) are dropped: a run that nobody watches prints nothing on
// standard error unless something went wrong. Qt's critical and fatal messages, and the
// program's own messages (which do not go through Qt's logging), still appear.
void SilenceQtDiagnostics();

// Test seam: whether the display named by `variable` ("DISPLAY" or "WAYLAND_DISPLAY") with
// `value` answers. The real probe connects to it.
using DisplayProbe = std::function<bool(const char* variable, const QByteArray& value)>;

class ScopedDisplayProbeOverride : public ScopedOverride<DisplayProbe> {
public:
    explicit ScopedDisplayProbeOverride(DisplayProbe probe);
};

}  // namespace platform
