/*
 * Event dispatch and direct callers share one path to the failure box, which also settles the
 * closing punctuation.
 */
#include "platform/Application.h"

#include "platform/MessageBox.h"
#include "platform/PlatformError.h"

namespace platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const PlatformError& e) {
        ShowFailure(e.text());
    }
    // Reached only after a caught failure: the event is reported as handled.
    return true;
}

QString WithFullStop(const QString& text)
{
    // Empty text becomes a lone full stop.
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QStringLiteral("。")))
        return text;
    return text + QLatin1Char('.');
}

void ShowFailure(const QString& text) { ShowMessageBox(BoxKind::Failure, WithFullStop(text)); }

}  // namespace platform
