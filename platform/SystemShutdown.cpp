#include "platform/SystemShutdown.h"

#include <cstdio>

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
    std::fputs("Morvik: no shutdown implementation installed; request ignored\n", stderr);
    return false;
}

std::function<bool()> InstallShutdown(std::function<bool()> shutdown)
{
    auto previous = std::move(Installed());
    Installed() = std::move(shutdown);
    return previous;
}

}  // namespace platform
