#include "platform/HeadlessCommon.h"

#include "platform/MessageBox.h"
#include "platform/UniqueFd.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

namespace platform {
namespace {

QByteArray Variable(const char* name) { return QByteArray(std::getenv(name)); }

// What Qt's xcb platform does first: connect (with the user's X authority) and see it hold.
bool XDisplayAnswers(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);  // also frees a connection that failed
    return answers;
}

// A Wayland display is a socket, named relative to XDG_RUNTIME_DIR unless the name is a path.
bool WaylandDisplayAnswers(const QByteArray& name)
{
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd.valid() &&
           ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool Answers(const char* variable, const QByteArray& value)
{
    if (const DisplayProbe& probe = DisplayProbeInForce())
        return probe(variable, value);
    return std::strcmp(variable, "DISPLAY") == 0 ? XDisplayAnswers(value) : WaylandDisplayAnswers(value);
}

DisplayState Classify()
{
    const QByteArray chosen = Variable("QT_QPA_PLATFORM");
    if (!chosen.isEmpty()) {
        if (IsInvisiblePlatform(chosen))
            SetHeadless(true);
        return DisplayState::PlatformChosen;
    }
    bool anySet = false;
    for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const QByteArray value = Variable(variable);
        if (value.isEmpty())
            continue;
        anySet = true;
        if (Answers(variable, value))
            return DisplayState::Reachable;
    }
    return anySet ? DisplayState::Unreachable : DisplayState::Absent;
}

// QT_QPA_PLATFORM holds the list of PlatformsToTry(), for the application object alone.
bool g_platformListSet = false;

// The platforms to try: first the one Qt picks by itself when none is chosen (its default,
// xcb, or Wayland in a Wayland session other than GNOME's), then the other, then offscreen.
QByteArray PlatformsToTry()
{
    const QByteArray desktops =
        Variable("XDG_CURRENT_DESKTOP").toLower() + ':' + Variable("XDG_SESSION_DESKTOP").toLower();
    const bool waylandFirst = Variable("XDG_SESSION_TYPE") == "wayland" && !desktops.contains("gnome");
    return waylandFirst ? QByteArrayLiteral("wayland;xcb;offscreen")
                        : QByteArrayLiteral("xcb;wayland;offscreen");
}

}  // namespace

DisplayState UseOffscreenWithoutDisplay()
{
    const DisplayState state = Classify();
    if (state == DisplayState::Reachable) {
        // The display may be gone by the time Qt connects (a session ending as the program
        // starts): Qt then falls back to offscreen instead of aborting, and
        // NoteInvisiblePlatform() sees it.
        g_platformListSet = ::setenv("QT_QPA_PLATFORM", PlatformsToTry().constData(), 1) == 0;
        return state;
    }
    if (state != DisplayState::Absent && state != DisplayState::Unreachable)
        return state;
    if (::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0)
        SetHeadless(true);
    return state;
}

bool NoteInvisiblePlatform()
{
    // The programs started from here (an editor, a file manager) pick their own platform.
    if (g_platformListSet && ::unsetenv("QT_QPA_PLATFORM") == 0)
        g_platformListSet = false;
    if (IsInvisiblePlatform(QGuiApplication::platformName().toLatin1()))
        SetHeadless(true);
    return IsHeadless();
}

}  // namespace platform
