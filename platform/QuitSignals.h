#pragma once
// SIGTERM, SIGHUP and SIGINT (kill, a terminal that closes, Ctrl+C) end the program as a quit
// does, not in the middle of whatever it was doing: the handler only notes the signal, and
// the main loop (or a walk's message processing, or a modal box's loop) then removes what the
// program made and ends it with status 128 + the signal, as the shell reports a death by it.
// A save under way when the signal comes is finished first, so no temporary is left.
#include "platform/UniqueFd.h"

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class QuitSignals {
public:
    // How the program ends: `_exit` for the program, a recorder in a test.
    using End = std::function<void(int status)>;

    // Installs the handlers (needs the application object). On a signal `cleanUp` runs, the
    // standard streams are flushed and `end` is called with 128 + the signal.
    explicit QuitSignals(std::function<void()> cleanUp, End end = realEnd());
    // Puts the default handlers back.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // A signal that came after the main loop's last turn is acted on here; otherwise `status`
    // stands. For the end of main(): return quit.statusAfter(app.exec()).
    int statusAfter(int status);

    static End realEnd();

private:
    // Acts on a noted signal: its status, 0 when none was noted.
    int takeSignal();

    std::function<void()> cleanUp_;
    End end_;
    UniqueFd read_;
    UniqueFd write_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
