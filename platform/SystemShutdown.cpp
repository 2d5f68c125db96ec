/*
 * Keeps one replaceable shutdown function in a static slot; a request runs it or, when the slot is
 * empty, prints a line to standard error and answers false.
 */
#include "platform/SystemShutdown.h"

#include "platform/StandardStreams.h"

namespace platform {
namespace {
std::function<bool()>& Installed()
{
    static std::function<bool()> shutdown;
    return shutdown;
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

std::function<bool()> InstallShutdown(std::function<bool()> shutdown)
{
    auto previous = std::move(Installed());
    // An empty function may be installed too: requests are then refused again.
    Installed() = std::move(shutdown);
    return previous;
}

}  // namespace platform
