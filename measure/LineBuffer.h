#pragma once
// Lines of bytes kept end to end in one buffer: a list of a million lines is two growing
// allocations, not a million small ones.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace measure {

class LineBuffer {
public:
    // Starts a new line holding `bytes`.
    void Add(std::string_view bytes)
    {
        starts_.push_back(bytes_.size());
        bytes_.append(bytes);
    }
    // Appends `bytes` to the last line (there must be one).
    void extend(std::string_view bytes) { bytes_.append(bytes); }

    size_t size() const { return starts_.size(); }
    bool empty() const { return starts_.empty(); }
    // The bytes of all lines together, without separators.
    size_t byteCount() const { return bytes_.size(); }
    // The same bytes, to change in place (never a line's length).
    std::span<char> bytes() { return std::span<char>(bytes_.data(), bytes_.size()); }
    std::string_view operator[](size_t i) const
    {
        const size_t end = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
        return std::string_view(bytes_).substr(starts_[i], end - starts_[i]);
    }

private:
    std::string bytes_;
    std::vector<size_t> starts_;
};

}  // namespace measure
