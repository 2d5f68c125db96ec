#pragma once
#include <cstddef>

namespace platform {

// Hands the heap's free memory back to the system, where the C library keeps it otherwise: a
// closed viewer's hundreds of thousands of small blocks would stay in the process.
void ReturnFreedMemory();

// Asks for large pages under the 2 MiB-aligned part of a large block not yet written: each
// first write to a page costs a fault, and a block of a hundred MiB in 4 KiB pages costs tens
// of thousands. Only advice: the block works the same when the system declines.
void AdviseLargePages(void* block, size_t bytes);

}  // namespace platform
