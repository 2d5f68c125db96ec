#include "platform/HeadlessCommon.h"

#include "platform/MessageBox.h"

#include <QGuiApplication>

namespace platform {

// A Windows session always has its desktop: only a platform chosen in QT_QPA_PLATFORM is
// other than the system's own.
DisplayState UseOffscreenWithoutDisplay()
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty())
        return DisplayState::Reachable;
    if (IsInvisiblePlatform(chosen))
        SetHeadless(true);
    return DisplayState::PlatformChosen;
}

bool NoteInvisiblePlatform()
{
    if (IsInvisiblePlatform(QGuiApplication::platformName().toLatin1()))
        SetHeadless(true);
    return IsHeadless();
}

}  // namespace platform
