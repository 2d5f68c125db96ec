#include "platform/Memory.h"

#include <cstdint>
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);  // its result (whether anything was returned) changes nothing here
#endif
}

void AdviseLargePages(void* block, size_t bytes)
{
    constexpr size_t kLargePage = size_t{2} << 20;
    const size_t misalignment = reinterpret_cast<uintptr_t>(block) % kLargePage;
    const size_t skip = misalignment == 0 ? 0 : kLargePage - misalignment;
    if (bytes < skip + kLargePage)
        return;
    // Declined (no large pages in this kernel, or the block is no private mapping): the pages
    // stay small, and nothing else changes.
    static_cast<void>(
        ::madvise(static_cast<char*>(block) + skip, (bytes - skip) / kLargePage * kLargePage, MADV_HUGEPAGE));
}

}  // namespace platform
