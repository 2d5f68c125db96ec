#include "platform/StandardStreams.h"

#include <csignal>
#include <cstdio>

namespace platform {

bool WriteToStandardStream(StandardStream stream, const QByteArray& bytes)
{
    std::FILE* file = stream == StandardStream::Output ? stdout : stderr;
    const auto size = static_cast<size_t>(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, file) == size;
    if (std::fflush(file) == 0 && written)
        return true;
    std::clearerr(file);
    return false;
}

namespace {

void IgnoreSignal(int /*signal*/) {}

}  // namespace

void TurnWriteSignalsIntoErrors()
{
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        // Without the handler the signal keeps its default effect: nothing better to do.
        static_cast<void>(::sigaction(signal, &action, nullptr));
    }
}

}  // namespace platform
