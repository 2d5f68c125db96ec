#pragma once
// Owns a text that a C library call allocated with malloc (realpath, get_current_dir_name)
// and frees it when it goes.
#include <cstdlib>
#include <memory>

namespace platform {

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using MallocedText = std::unique_ptr<char, FreeDeleter>;

}  // namespace platform
