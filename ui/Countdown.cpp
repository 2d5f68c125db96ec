#include "ui/Countdown.h"

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/SystemShutdown.h"
#include "ui/SharedFlags.h"

#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <thread>

namespace ui {
namespace {

constexpr int kCountdownSeconds = 20;
constexpr std::chrono::milliseconds kPause{10};

void PrepareControls(QWidget* window, QPushButton* diskSizBTN, QPushButton* fileSizBTN)
{
    window->raise();
    window->activateWindow();
    diskSizBTN->setEnabled(true);
    fileSizBTN->setEnabled(true);
    diskSizBTN->setFocus();
}

}  // namespace

QString CountdownCaption(qint64 msecsLeft)
{
    // Read a moment after the deadline test, the time left can already be just below zero.
    const qint64 seconds = msecsLeft > 0 ? msecsLeft / 1000 : 0;
    return QStringLiteral("(残 %1 秒)").arg(seconds);
}

CountdownEnd RunShutdownCountdown(QWidget* window, QPushButton* diskSizBTN,
                                  QPushButton* fileSizBTN)
{
    PrepareControls(window, diskSizBTN, fileSizBTN);
    morvik::ShutdownPending = true;
    const QDateTime deadline = platform::CurrentDateTime().addSecs(kCountdownSeconds);
    diskSizBTN->setText(QStringLiteral("シャットダウン中止"));
    for (;;) {
        platform::ProcessPendingMessagesNow();
        if (platform::CurrentDateTime() > deadline || !morvik::ShutdownPending)
            break;
        fileSizBTN->setText(CountdownCaption(platform::CurrentDateTime().msecsTo(deadline)));
        std::this_thread::sleep_for(kPause);
    }
    if (!morvik::ShutdownPending)
        return CountdownEnd::Cancelled;
    return platform::RequestSystemShutdown() ? CountdownEnd::ShutdownRequested
                                             : CountdownEnd::ShutdownFailed;
}

}  // namespace ui
