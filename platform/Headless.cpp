#include "platform/Headless.h"

#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Qt reads "-platform NAME" and "--platform NAME" (the value in the next argument).
bool PlatformArgumentGiven(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, "--", 2) == 0)
            ++arg;
        if (std::strcmp(arg, "-platform") == 0)
            return true;
    }
    return false;
}

}  // namespace

bool UseOffscreenWithoutDisplay(int argc, char** argv)
{
    if (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM") ||
        PlatformArgumentGiven(argc, argv))
        return false;
    if (::setenv("QT_QPA_PLATFORM", "offscreen", 1) != 0)
        return false;
    SetHeadless(true);
    return true;
}

bool NoteInvisiblePlatform()
{
    const QString name = QGuiApplication::platformName();
    if (name == QLatin1String("offscreen") || name == QLatin1String("minimal"))
        SetHeadless(true);
    return IsHeadless();
}

}  // namespace platform
