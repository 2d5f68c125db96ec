/*
 * Powers the machine off through logind's D-Bus interface, handing the step runner an object whose
 * three answers come from one bus connection.
 */
#include "usr/ShutdownWindows.h"

#include "usr/ShutdownSteps.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

namespace usr {
namespace {

class LoginManager final : public ShutdownSystem {
public:
    bool reachBus() override { return bus_.isConnected(); }

    bool powerOffAllowed() override
    {
        const QDBusReply<QString> reply = bus_.call(managerCall(QStringLiteral("CanPowerOff")));
        // An error or timeout makes the reply invalid and counts as no, just like an answer other
        // than "yes".
        return reply.isValid() && reply.value() == QLatin1String("yes");
    }

    bool requestPowerOff() override
    {
        QDBusMessage call = managerCall(QStringLiteral("PowerOff"));
        call << false;  // interactive: never wait for an authentication nobody can give
        // Errors and timeouts come back as a message of another type.
        return bus_.call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    static QDBusMessage managerCall(const QString& method)
    {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                              QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.login1.Manager"), method);
    }

    // A failed connection still yields an object; calls on it return errors, so the later steps
    // can run without a bus.
    QDBusConnection bus_ = QDBusConnection::systemBus();
};

}  // namespace

bool ShutdownWindows()
{
    LoginManager manager;
    return RunShutdownSteps(manager);
}

}  // namespace usr
