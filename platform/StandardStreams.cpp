#include "platform/StandardStreams.h"

#include <csignal>

namespace platform {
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
