#include "platform/Headless.h"

#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <cstdlib>

namespace platform {
namespace {

DisplayProbe& ProbeOverride()
{
    static DisplayProbe probe;
    return probe;
}

// Qt's platforms that show nothing.
bool IsInvisiblePlatform(const QByteArray& name) { return name == "offscreen" || name == "minimal"; }

QtMessageHandler g_qtHandler = nullptr;

void KeepSeriousMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && g_qtHandler != nullptr)
        g_qtHandler(type, context, text);
}

}  // namespace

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

void SilenceQtDiagnostics()
{
    const QtMessageHandler previous = qInstallMessageHandler(KeepSeriousMessages);
    if (previous != nullptr && previous != KeepSeriousMessages)
        g_qtHandler = previous;
}

ScopedDisplayProbeOverride::ScopedDisplayProbeOverride(DisplayProbe probe)
    : ScopedOverride(ProbeOverride(), std::move(probe))
{
}

}  // namespace platform
