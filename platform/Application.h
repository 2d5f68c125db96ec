#pragma once
// The application object. Its one addition to QApplication is the default error handling:
// a PlatformError thrown out of an event handler is caught where the event is dispatched and
// shown (its text with a full stop added, the application's title, the critical icon); the
// event loop then goes on.
#include <QApplication>

namespace platform {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The text the default error handling shows for a failure's text.
QString WithFullStop(const QString& text);

// Shows a failure as the default error handling does (used where a handler is called directly
// rather than dispatched, e.g. the unattended run).
void ShowFailure(const QString& text);

// A failed allocation: its message, then the end of the program (status 1) as soon as the
// main loop runs. What failed may have left a table or a window half made, so nothing more
// is done with them; NoteMemoryRanShort() tells main() not to show them.
void ShowOutOfMemoryAndEnd();

// Runs an event handler's body under the default error handling. Handlers use this rather
// than let a PlatformError unwind through Qt's own frames (notify() stays as a last net).
// An allocation that failed (std::bad_alloc: a count or a save under a memory limit) is such
// a failure too, shown as OutOfMemoryText(); what the body held is freed by then, so the
// message has room. Returns false when the body ended with a failure.
template <class Body>
bool RunGuarded(Body&& body);

}  // namespace platform

#include "platform/PlatformError.h"

#include <new>

namespace platform {

template <class Body>
bool RunGuarded(Body&& body)
{
    try {
        body();
        return true;
    } catch (const PlatformError& e) {
        ShowFailure(e.text());
        return false;
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryAndEnd();
        return false;
    }
}

}  // namespace platform
