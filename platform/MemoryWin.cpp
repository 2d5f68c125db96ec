#include "platform/Memory.h"

#include <malloc.h>

namespace platform {

void ReturnFreedMemory()
{
    ::_heapmin();  // its result (whether anything was returned) changes nothing here
}

// Large pages on Windows need a privilege no ordinary user holds: the pages stay small.
void AdviseLargePages(void* /*block*/, size_t /*bytes*/) {}

}  // namespace platform
