#include "platform/Memory.h"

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

}  // namespace platform
