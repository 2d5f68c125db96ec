#include "platform/QuitSignals.h"

#include <QSocketNotifier>

namespace platform {

// A Windows program gets no such signals: the session's end reaches it as a close of its
// windows, which Qt turns into the ordinary quit, and the files it made go as at any end.
// Ctrl+C reaches only programs with a console, which this one has not.
QuitSignals::End QuitSignals::realEnd()
{
    return [](int /*status*/) {};
}

QuitSignals::QuitSignals(std::function<void()> cleanUp, End end)
    : cleanUp_(std::move(cleanUp)), end_(std::move(end))
{
}

QuitSignals::~QuitSignals() = default;

int QuitSignals::statusAfter(int status) { return status; }

int QuitSignals::takeSignal() { return 0; }

}  // namespace platform
