#include "ui/Countdown.h"

#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/SystemShutdown.h"
#include "ui/SharedFlags.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <thread>

namespace ui {
namespace {

constexpr int kCountdownSeconds = 20;
constexpr std::chrono::milliseconds kPause{10};

// Under a window manager, the result list's viewer that the run has just opened is mapped,
// stacked and focused after a plain raise of ours has been handled, and would cover the
// window. So for the countdown the window is kept above the others (Qt's stays-on-top hint,
// _NET_WM_STATE_ABOVE), and when another window of the program becomes the active one, the
// window asks for the activation back (the keyboard focus returns to the cancel button with
// it). Another program's window is left active: the countdown does not steal from it.
class KeepInFront {
public:
    explicit KeepInFront(QWidget* window) : window_(window) { setAbove(true); }
    ~KeepInFront() { setAbove(false); }
    KeepInFront(const KeepInFront&) = delete;
    KeepInFront& operator=(const KeepInFront&) = delete;

    void check()
    {
        const QWidget* active = QApplication::activeWindow();
        if (active == nullptr || active == window_ || (asked_.isValid() && asked_.elapsed() < kAskAgainMs))
            return;
        bringForward();
    }

private:
    static constexpr qint64 kAskAgainMs = 200;

    void setAbove(bool above)
    {
        const bool visible = window_->isVisible();
        window_->setWindowFlag(Qt::WindowStaysOnTopHint, above);
        if (visible)
            window_->show();  // a change of a window's flags hides it
        bringForward();
    }

    void bringForward()
    {
        window_->raise();
        window_->activateWindow();
        asked_.start();
    }

    QWidget* window_;
    QElapsedTimer asked_;
};

}  // namespace

QString CountdownCaption(qint64 msecsLeft)
{
    // Read a moment after the deadline test, the time left can already be just below zero.
    const qint64 seconds = msecsLeft > 0 ? msecsLeft / 1000 : 0;
    return QStringLiteral("(残 %1 秒)").arg(seconds);
}

CountdownEnd RunShutdownCountdown(QWidget* window, QPushButton* diskSizBTN, QPushButton* fileSizBTN,
                                  SharedFlags& flags)
{
    KeepInFront front(window);
    diskSizBTN->setEnabled(true);
    fileSizBTN->setEnabled(true);
    diskSizBTN->setFocus();
    flags.ShutdownPending = true;
    const QDateTime deadline = platform::CurrentDateTime().addSecs(kCountdownSeconds);
    diskSizBTN->setText(QStringLiteral("シャットダウン中止"));
    for (;;) {
        platform::ProcessPendingMessagesNow();
        if (platform::CurrentDateTime() > deadline || !flags.ShutdownPending)
            break;
        fileSizBTN->setText(CountdownCaption(platform::CurrentDateTime().msecsTo(deadline)));
        front.check();
        std::this_thread::sleep_for(kPause);
    }
    if (!flags.ShutdownPending)
        return CountdownEnd::Cancelled;
    return platform::RequestSystemShutdown() ? CountdownEnd::ShutdownRequested : CountdownEnd::ShutdownFailed;
}

}  // namespace ui
