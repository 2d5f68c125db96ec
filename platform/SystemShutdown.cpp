/*
 * Keeps one function slot for the whole process and sends each shutdown request through it.
 * InstallProgramShutdown fills the slot with the real function or with a recorder bound to a file;
 * RequestSystemShutdown calls whatever is there, so installing must come first. The slot has no
 * lock.
 */
#include "platform/SystemShutdown.h"

#include "platform/StandardStreams.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"

#include <QtGlobal>

namespace platform {
namespace {
std::function<bool()>& Installed()
{
    static std::function<bool()> shutdown;
    return shutdown;
}

bool RecordShutdown(const QByteArray& file)
{
    QByteArray lines;
    if (ReadWholeFile(file, lines) != ReadResult::Read)
        lines.clear();  // the first request
    // The file is written anew with the earlier lines kept: two recorded requests leave two lines.
    lines += "shutdown requested\n";
    const bool written = WriteWholeFile(file, lines, FileAccess::Ordinary) == WholeFileResult::Written;
    WriteToStandardStream(StandardStream::Error,
                          "Morvik: the shutdown was recorded in " + file +
                              (written ? QByteArrayLiteral("") : QByteArrayLiteral(" (not written)")) +
                              ", not requested (MORVIK_SHUTDOWN_RECORD)\n");
    return written;
}

}  // namespace

bool RequestSystemShutdown()
{
    if (auto& shutdown = Installed())
        return shutdown();
    WriteToStandardStream(StandardStream::Error,
                          "Morvik: no shutdown implementation installed; request ignored\n");
    return false;
}

QByteArray ShutdownRecordFile()
{
    const QString file = qEnvironmentVariable("MORVIK_SHUTDOWN_RECORD");
    return file.isEmpty() ? QByteArray() : PathFromArgument(file.toUtf8());
}

void InstallProgramShutdown(std::function<bool()> real)
{
    const QByteArray file = ShutdownRecordFile();
    // The file name is captured by value, so a later change of the environment does not redirect
    // the recorder.
    if (file.isEmpty())
        InstallShutdown(std::move(real));
    else
        InstallShutdown([file] { return RecordShutdown(file); });
}

std::function<bool()> InstallShutdown(std::function<bool()> shutdown)
{
    // A moved-from std::function has an unspecified value, so the slot must be assigned again at
    // once.
    auto previous = std::move(Installed());
    Installed() = std::move(shutdown);
    return previous;
}

}  // namespace platform
