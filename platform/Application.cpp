/*
 * Shows failures that escape event handlers in a message box and lets the event loop go on; a
 * failed allocation is shown once and then ends the program.
 */
#include "platform/Application.h"

#include "platform/MemoryShortage.h"
#include "platform/MessageBox.h"
#include "platform/PlatformError.h"

#include <utility>

namespace platform {
namespace {

// Never set back, so later failed allocations show nothing.
bool g_endingForMemory = false;

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const PlatformError& e) {
        ShowFailure(e.text());
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryAndEnd();
    }
    // The event counts as handled although its handler threw.
    return true;
}

QString WithFullStop(const QString& text)
{
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QStringLiteral("。")))
        return text;
    return text + QLatin1Char('.');
}

void ShowFailure(const QString& text) { ShowMessageBox(BoxKind::Failure, WithFullStop(text)); }

void ShowOutOfMemoryAndEnd()
{
    // Once is enough: a failure that ends a handler may end the ones around it too.
    if (!std::exchange(g_endingForMemory, true)) {
        NoteMemoryRanShort();
        ShowFailure(OutOfMemoryText());
        // Queued, since exit() does nothing until the main loop runs.
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    }
}

}  // namespace platform
