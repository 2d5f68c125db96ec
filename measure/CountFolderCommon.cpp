/*
 * Parses a walker count strictly, from given text or the environment, without throwing.
 */
#include "measure/CountFolder.h"

#include <charconv>
#include <cstdlib>

namespace measure {

std::optional<int> FixedWalkersNamed(std::string_view name)
{
    int walkers = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), walkers);
    // Without the end check "64x" would pass as 64.
    if (error != std::errc() || end != name.data() + name.size() || walkers < 1 || walkers > kMostWalkers)
        return std::nullopt;
    return walkers;
}

std::optional<int> FixedWalkersFromEnvironment()
{
    const char* value = std::getenv("MORVIK_COUNT_WALKERS");
    // A null pointer must not become a string_view.
    return value != nullptr ? FixedWalkersNamed(value) : std::nullopt;
}

}  // namespace measure
