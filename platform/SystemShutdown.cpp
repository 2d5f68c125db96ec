#include "platform/SystemShutdown.h"

#include <cstdio>

namespace platform {
namespace {
std::function<void()>& Installed()
{
    static std::function<void()> shutdown;
    return shutdown;
}
}  // namespace

void RequestSystemShutdown()
{
    if (auto& shutdown = Installed()) {
        shutdown();
        return;
    }
    std::fputs("Morvik: no shutdown implementation installed; request ignored\n", stderr);
}

std::function<void()> InstallShutdown(std::function<void()> shutdown)
{
    auto previous = std::move(Installed());
    Installed() = std::move(shutdown);
    return previous;
}

}  // namespace platform
