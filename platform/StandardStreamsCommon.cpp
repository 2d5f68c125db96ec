/*
 * Goes through stdio's buffer, so a refused write may show only at the flush.
 */
#include "platform/StandardStreams.h"

#include <cstdio>

namespace platform {

bool WriteToStandardStream(StandardStream stream, const QByteArray& bytes)
{
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    const auto size = static_cast<size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, file) == size;
    // The flush is tested first, so it runs even after a short fwrite.
    if (std::fflush(file) == 0 && written)
        return true;
    std::clearerr(file);
    return false;
}

}  // namespace platform
