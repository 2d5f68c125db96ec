#pragma once
// What every test seam's override does: it puts a replacement in the seam's slot for as long
// as it lives and gives the previous one back when it ends, so overrides nest.
#include <utility>

namespace platform {

template <class T>
class ScopedOverride {
public:
    ScopedOverride(T& slot, T replacement) : slot_(slot), previous_(std::move(slot))
    {
        slot_ = std::move(replacement);
    }
    ~ScopedOverride() { slot_ = std::move(previous_); }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    T& slot_;
    T previous_;
};

}  // namespace platform
