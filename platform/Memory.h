#pragma once

namespace platform {

// Hands the heap's free memory back to the system, where the C library keeps it otherwise: a
// closed viewer's hundreds of thousands of small blocks would stay in the process.
void ReturnFreedMemory();

}  // namespace platform
