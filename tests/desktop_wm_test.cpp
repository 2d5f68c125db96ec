// The "/SE" countdown on a real X server under a real window manager: the test starts Xvfb
// and openbox itself on a free display and asks the X server (not Qt) what stands in front,
// which window is active and which is mapped. The window runs in this process, so the
// shutdown is a recorder here, as in every test; the clock runs four times as fast.
//
// Without Xvfb (or openbox) the tests are skipped with the reason.
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/SystemShutdown.h"
#include "report/FileList.h"
#include "report/ResultList.h"
#include "tests/lineview_points.h"
#include "tests/test_support.h"
#include "tests/x_session.h"
#include "ui/Reports.h"
#include "ui/SharedFlags.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "usr/ProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace {

using test_support::kCancelCaption;
using test_support::kDiskCaption;
using test_support::XcbReply;
using test_support::XSession;

XSession* g_session = nullptr;

// True once the window manager has mapped `window` and Qt's idea of where it stands agrees
// with the X server's. The manager places a window after mapping it and Qt learns the place
// from a later event, so a point computed from Qt's geometry before then misses the window.
bool IsPlaced(const QWidget& window)
{
    if (!window.isVisible() || window.windowHandle() == nullptr)
        return false;
    // The window handle's id: a change of the window's flags gives it a new native window, and
    // QWidget::winId() may still name the old one.
    const auto id = static_cast<xcb_window_t>(window.windowHandle()->winId());
    return g_session->IsMapped(id) &&
           g_session->Position(id) == std::optional<QPoint>(window.mapToGlobal(QPoint(0, 0)));
}

// ---------------------------------------------------------------------------------------------
// The run: a main window started with "/SE" on a small tree, driven from timer callbacks that
// run inside the countdown's message processing.

class CountdownOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_session->ready())
            GTEST_SKIP() << "no X server with a window manager: " << g_session->whyNot().toStdString();
        ASSERT_TRUE(dir_.isValid());
        test_support::MakeFolder(dir_.filePath(QStringLiteral("tree")));
        test_support::MakeFolder(dir_.filePath(QStringLiteral("tree/a")));
        test_support::WriteFile(dir_.filePath(QStringLiteral("tree/a/file")), 5000);
        test_support::MakeFolder(dir_.filePath(QStringLiteral("tree/b")));
        programFolder_.emplace(dir_.path());
        start_ = QDateTime::currentDateTime();
        fast_.start();
        clock_.emplace([this] { return start_.addMSecs(fast_.elapsed() * 4); });
        previousShutdown_ = platform::InstallShutdown([this] {
            ++shutdowns_;
            return true;
        });
        form_ = std::make_unique<TForm1>(
            QList<QByteArray>{QFile::encodeName(dir_.filePath(QStringLiteral("tree"))), "/SE"});
    }

    void TearDown() override
    {
        form_.reset();
        if (g_session->ready())
            platform::InstallShutdown(std::move(previousShutdown_));
        clock_.reset();
    }

    // Shows the window as the program does and runs the loop until the run has ended (or a
    // minute has passed). `during` is called every 100 ms while the countdown runs, with the
    // real milliseconds since it began.
    void RunWithCountdown(const std::function<void(qint64 msecs)>& during)
    {
        bool ended = false;
        connect_ = QObject::connect(form_.get(), &TForm1::unattendedRunEnded, [&ended] { ended = true; });
        QElapsedTimer countdown;
        QTimer tick;
        tick.setInterval(100);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!form_->flags().ShutdownPending) {
                countdown.invalidate();
                return;
            }
            if (!countdown.isValid())
                countdown.start();
            during(countdown.elapsed());
        });
        tick.start();
        form_->show();
        form_->activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!ended && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        tick.stop();
        QObject::disconnect(connect_);
        ASSERT_TRUE(ended) << "the run did not end within a minute";
    }

    // The X server's view: the top window of the stacking order among this program's, the
    // active window, and the report viewers' windows.
    // The window's native handle as it is now (a change of its flags gives it a new one).
    xcb_window_t MainWindow() const { return static_cast<xcb_window_t>(form_->windowHandle()->winId()); }
    std::vector<xcb_window_t> ViewerWindows() const
    {
        std::vector<xcb_window_t> ids;
        for (ui::TForm2* viewer : form_->findChildren<ui::TForm2*>())
            if (viewer->isVisible())
                ids.push_back(static_cast<xcb_window_t>(viewer->windowHandle()->winId()));
        return ids;
    }
    xcb_window_t TopOfOurs() const
    {
        std::vector<xcb_window_t> ours = ViewerWindows();
        ours.push_back(MainWindow());
        const std::vector<xcb_window_t> stacking = g_session->RootWindows("_NET_CLIENT_LIST_STACKING");
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
            if (std::find(ours.begin(), ours.end(), *it) != ours.end())
                return *it;
        return 0;
    }
    xcb_window_t ActiveWindow() const
    {
        const std::vector<xcb_window_t> active = g_session->RootWindows("_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }

    // A click with the X server's pointer (xdotool) where the cancel button is on the screen.
    static void ClickAt(const QPoint& global)
    {
        const int status = QProcess::execute(QStringLiteral("xdotool"),
                                             {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                              QString::number(global.x()), QString::number(global.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
        EXPECT_EQ(status, 0) << "xdotool";
    }

    QTemporaryDir dir_;
    std::optional<usr::ScopedProgramFolderOverride> programFolder_;
    platform::ScopedMessageBoxOverride boxes_{[](platform::BoxKind, const QString&, const QString& text) {
        ADD_FAILURE() << "message: " << text.toStdString();
    }};
    QDateTime start_;
    QElapsedTimer fast_;
    std::optional<platform::ScopedClockOverride> clock_;
    std::function<bool()> previousShutdown_;
    int shutdowns_ = 0;
    std::unique_ptr<TForm1> form_;
    QMetaObject::Connection connect_;
};

// Once the run's result list is up, the main window stands in front of it and is active, the
// cancel button has the focus, and a click on the button's place cancels the shutdown.
TEST_F(CountdownOnDesktop, TheMainWindowStaysInFrontAndAClickOnItsPlaceCancels)
{
    int checks = 0;
    bool clicked = false;
    RunWithCountdown([&](qint64 msecs) {
        if (msecs < 800 || clicked)
            return;  // the window manager has had time to map and stack the viewer
        ++checks;
        ASSERT_FALSE(ViewerWindows().empty()) << "the run's result list is shown";
        EXPECT_EQ(TopOfOurs(), MainWindow()) << "in front of the viewer";
        EXPECT_EQ(ActiveWindow(), MainWindow());
        EXPECT_EQ(QApplication::focusWidget(), form_->DiskSizBTN);
        EXPECT_EQ(form_->DiskSizBTN->text(), kCancelCaption);
        if (checks >= 3 && IsPlaced(*form_)) {
            clicked = true;
            ClickAt(form_->DiskSizBTN->mapToGlobal(form_->DiskSizBTN->rect().center()));
        }
    });
    EXPECT_TRUE(clicked);
    EXPECT_EQ(shutdowns_, 0);
    EXPECT_EQ(form_->DiskSizBTN->text(), kDiskCaption);
    EXPECT_EQ(form_->flags().AutoMode, 0);
    EXPECT_TRUE(form_->isVisible());
}

// A close request during the countdown (as a taskbar or the title bar sends it) waits: the
// window stays mapped and the countdown runs on to its end; then the window closes.
TEST_F(CountdownOnDesktop, ACloseRequestWaitsUntilTheCountdownHasEnded)
{
    bool asked = false;
    int mappedChecks = 0;
    RunWithCountdown([&](qint64 msecs) {
        if (msecs < 800)
            return;
        if (!asked) {
            asked = true;
            g_session->RequestClose(MainWindow());
            return;
        }
        ++mappedChecks;
        EXPECT_TRUE(g_session->IsMapped(MainWindow()));
        EXPECT_TRUE(form_->isVisible());
        EXPECT_EQ(TopOfOurs(), MainWindow());
    });
    EXPECT_TRUE(asked);
    EXPECT_GT(mappedChecks, 5);
    EXPECT_EQ(shutdowns_, 1) << "the countdown ran to its end";
    QElapsedTimer waited;
    waited.start();
    while (form_->isVisible() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(form_->isVisible()) << "the close took effect after the countdown";
}

// ---------------------------------------------------------------------------------------------
// A report viewer of a long list, driven by the X server's pointer and keyboard (xdotool).

class ViewerOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_session->ready())
            GTEST_SKIP() << "no X server with a window manager: " << g_session->whyNot().toStdString();
        mainWindow_.resize(500, 400);
        mainWindow_.show();
        // A report opens from a main window that is up: a viewer mapped while the window
        // manager still maps the main window may lose the focus to it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow_));
    }

    static void Xdotool(const QStringList& arguments)
    {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << "xdotool";
    }

    // Runs the loop until `done` holds or five seconds have passed.
    static bool WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QWidget mainWindow_;
};

TEST_F(ViewerOnDesktop, TheXPointerSelectsTheWheelScrollsAndKeysSelectOnInALongList)
{
    QList<QByteArray> lines;
    for (int i = 0; i < 50000; ++i)
        lines.append("/home/user/file " + QByteArray::number(i));
    ui::TForm2* viewer = ui::OpenReportViewer(&mainWindow_, lines, ui::FileListCaption);
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    ASSERT_TRUE(WaitFor([viewer] { return IsPlaced(*viewer); })) << "Qt knows where the viewer stands";
    ui::LineView* view = viewer->RichEdit1;
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("一覧 /home/user/file 0"));

    const auto global = [view](ui::TextPosition at) {
        return view->viewport()->mapToGlobal(test_support::PointOf(*view, at));
    };
    const QPoint from = global({0, 0});
    const QPoint to = global({2, 4});
    Xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y()), "mousedown", "1",
             "mousemove", "--sync", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    EXPECT_TRUE(WaitFor([view] { return view->caret() == ui::TextPosition{2, 4}; }));
    EXPECT_EQ(view->selectedText(), QStringLiteral("/home/user/file 0\r\n/home/user/file 1\r\n/hom"));

    Xdotool({"click", "5"});
    EXPECT_TRUE(WaitFor([view] { return view->top().line > 0; })) << "the wheel scrolls";
    EXPECT_EQ(view->selectedText(), QStringLiteral("/home/user/file 0\r\n/home/user/file 1\r\n/hom"))
        << "scrolling leaves the selection";
    Xdotool({"key", "ctrl+shift+End"});
    QScrollBar* bar = view->verticalScrollBar();
    EXPECT_TRUE(WaitFor([bar] { return bar->value() == bar->maximum(); })) << "Ctrl+End shows the end";
    EXPECT_EQ(view->positionAt(QPoint(5, view->viewport()->height() - 2)).line, 50000);
    EXPECT_EQ(view->caret(), (ui::TextPosition{50000, 0}));
    EXPECT_TRUE(
        view->selectedText().startsWith(QStringLiteral("/home/user/file 0\r\n/home/user/file 1\r\n/hom")))
        << "with Shift the caret takes the selection along";
}

}  // namespace

// The session comes first: Qt is started on its display (or offscreen, the tests then skip).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    XSession session;
    if (session.ready()) {
        ::setenv("DISPLAY", session.display().toLatin1().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    g_session = &session;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
