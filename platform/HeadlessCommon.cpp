#include "platform/HeadlessCommon.h"

#include <QtGlobal>

namespace platform {
namespace {

DisplayProbe& ProbeOverride()
{
    static DisplayProbe probe;
    return probe;
}

QtMessageHandler g_qtHandler = nullptr;

void KeepSeriousMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && g_qtHandler != nullptr)
        g_qtHandler(type, context, text);
}

}  // namespace

const DisplayProbe& DisplayProbeInForce() { return ProbeOverride(); }

bool IsInvisiblePlatform(const QByteArray& name) { return name == "offscreen" || name == "minimal"; }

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
