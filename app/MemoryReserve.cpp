// The program's reserve for a shortage of memory (the program alone links this file; it is
// left out of the sanitizers' builds, whose allocators are their own).
//
// Under an address-space limit (ulimit -v) an allocation fails wherever the program or Qt
// happens to be, and much of Qt does not survive a failed allocation. So the process's
// allocations get one second chance: address space taken at start-up and never touched is
// given back when an allocation first fails, the allocation is tried again, and the program
// notes the shortage (platform::MemoryRanShort()): the count and the save then end with a
// message, on what the reserve left room for.
#include "platform/MemoryShortage.h"

#include <atomic>
#include <cstddef>
#include <sys/mman.h>

// glibc's own entry points, which the ones below call.
// NOLINTBEGIN(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}
// NOLINTEND(bugprone-reserved-identifier, readability-identifier-naming)

namespace {

constexpr size_t kReserveBytes = size_t{48} << 20;

std::atomic<void*> g_reserve{nullptr};

// Taken before main() runs; without it (no address space even for this) there is no second
// chance, and nothing else changes.
[[maybe_unused]] const bool g_reserveTaken = [] {
    void* reserve =
        ::mmap(nullptr, kReserveBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserve == MAP_FAILED)
        return false;
    g_reserve.store(reserve);
    return true;
}();

// True once the reserve has been given back for this failure, so that it is worth trying again.
bool GiveReserveBack()
{
    void* reserve = g_reserve.exchange(nullptr);
    if (reserve == nullptr)
        return false;
    ::munmap(reserve, kReserveBytes);
    platform::NoteMemoryRanShort();
    return true;
}

template <class Allocate>
void* WithSecondChance(Allocate allocate)
{
    void* block = allocate();
    if (block == nullptr && GiveReserveBack())
        block = allocate();
    return block;
}

}  // namespace

// NOLINTBEGIN(readability-identifier-naming, readability-inconsistent-declaration-parameter-name)
extern "C" {

void* malloc(size_t size)
{
    return WithSecondChance([size] { return __libc_malloc(size); });
}

void* calloc(size_t count, size_t size)
{
    return WithSecondChance([count, size] { return __libc_calloc(count, size); });
}

void* realloc(void* block, size_t size)
{
    // realloc(block, 0) frees the block and may give nullptr: no failure.
    if (size == 0)
        return __libc_realloc(block, size);
    return WithSecondChance([block, size] { return __libc_realloc(block, size); });
}

void* memalign(size_t alignment, size_t size)
{
    return WithSecondChance([alignment, size] { return __libc_memalign(alignment, size); });
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** block, size_t alignment, size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22;  // EINVAL
    void* got = memalign(alignment, size);
    if (got == nullptr)
        return 12;  // ENOMEM
    *block = got;
    return 0;
}

}  // extern "C"
// NOLINTEND(readability-identifier-naming, readability-inconsistent-declaration-parameter-name)
