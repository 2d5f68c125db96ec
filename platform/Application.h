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

// Runs an event handler's body under the default error handling. Handlers use this rather
// than let a PlatformError unwind through Qt's own frames (notify() stays as a last net).
// Returns false when the body ended with a failure.
template <class Body>
bool RunGuarded(Body&& body);

}  // namespace platform

#include "platform/PlatformError.h"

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
    }
}

}  // namespace platform
