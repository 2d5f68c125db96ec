#include "platform/QuitSignals.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe's write end, for the handler: a plain int, since a handler may touch nothing else.
volatile sig_atomic_t g_signalPipe = -1;

void NoteSignal(int signal)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to act on: this one may go.
    if (::write(g_signalPipe, &byte, 1) != 1)
        errno = savedErrno;
    errno = savedErrno;
}

}  // namespace

QuitSignals::End QuitSignals::realEnd()
{
    return [](int status) { ::_exit(status); };
}

QuitSignals::QuitSignals(std::function<void()> cleanUp, End end)
    : cleanUp_(std::move(cleanUp)), end_(std::move(end))
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;  // the signals keep their default effect: the program ends at once
    read_ = UniqueFd(ends[0]);
    write_ = UniqueFd(ends[1]);
    g_signalPipe = write_.get();
    notifier_ = std::make_unique<QSocketNotifier>(read_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { takeSignal(); });
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: a save is finished before the quit.
    action.sa_flags = SA_RESTART;
    for (const int signal : kQuitSignals)
        static_cast<void>(::sigaction(signal, &action, nullptr));
}

QuitSignals::~QuitSignals()
{
    for (const int signal : kQuitSignals)
        static_cast<void>(std::signal(signal, SIG_DFL));
    g_signalPipe = -1;
}

int QuitSignals::statusAfter(int status)
{
    const int quit = takeSignal();
    return quit != 0 ? quit : status;
}

int QuitSignals::takeSignal()
{
    unsigned char signal = 0;
    if (!read_.valid() || ::read(read_.get(), &signal, 1) != 1)
        return 0;
    cleanUp_();
    std::fflush(stdout);
    std::fflush(stderr);
    const int status = 128 + signal;
    end_(status);
    return status;
}

}  // namespace platform
