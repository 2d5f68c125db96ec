#pragma once
// What measure/CountFolder's twins share.
#include <cstdint>
#include <limits>

namespace measure {

// A byte sum that cannot overflow: one that would pass INT64_MAX stays there, and says so.
// Inline: it is added once per file.
inline int64_t SaturatingSum(int64_t sum, int64_t more, bool& saturated)
{
    int64_t result = 0;
    if (!__builtin_add_overflow(sum, more, &result))
        return result;
    saturated = true;
    return more < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

}  // namespace measure
