#pragma once
// An X session of a test binary's own: Xvfb on a free display and openbox managing it,
// started once before Qt, so that windows are placed, framed and focused as on a desktop.
// Without Xvfb (or openbox) the session is not ready and says why.
#include <QByteArray>
#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace test_support {

struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
// Ends a helper process the session started (politely, then not) and forgets it.
inline void StopProcess(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

class XSession {
public:
    // The screen's size and depth as Xvfb takes them ("1280x800x24").
    explicit XSession(QString screen = QStringLiteral("1024x768x24")) : screen_(std::move(screen))
    {
        start();
    }
    ~XSession()
    {
        if (connection_ != nullptr)
            xcb_disconnect(connection_);
        stop(windowManager_);
        stop(server_);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ready() const { return connection_ != nullptr && whyNot_.isEmpty(); }
    const QString& whyNot() const { return whyNot_; }
    const QString& display() const { return display_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    xcb_atom_t Atom(const char* name) const
    {
        XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A window property of 32-bit window ids on the root window, as the window manager keeps it.
    std::vector<xcb_window_t> RootWindows(const char* property) const
    {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, Atom(property), XCB_ATOM_WINDOW, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32)
            return {};
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        return std::vector<xcb_window_t>(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
    }

    bool IsMapped(xcb_window_t window) const
    {
        XcbReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // Where the X server has the window's top-left corner, in the root window's coordinates.
    std::optional<QPoint> Position(xcb_window_t window) const
    {
        XcbReply<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
        if (!reply)
            return std::nullopt;
        return QPoint(reply->dst_x, reply->dst_y);
    }

    // What a taskbar's close button does: ask the window manager to close the window.
    void RequestClose(xcb_window_t window) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom("_NET_CLOSE_WINDOW");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2;  // from a pager
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

private:
    void start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            whyNot_ = QStringLiteral("Xvfb or openbox is not installed (scripts/setup.sh installs them)");
            return;
        }
        // Xvfb takes a free display number itself and says which on its standard output once it
        // accepts connections: a number chosen here could be taken by another test binary's
        // server in the meantime, and a connection to it would reach that server's windows.
        server_ = std::make_unique<QProcess>();
        server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_->start(xvfb,
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), screen_, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        const std::optional<int> number = AnnouncedDisplay(*server_);
        if (number) {
            display_ = QStringLiteral(":%1").arg(*number);
            connection_ = xcb_connect(display_.toLatin1().constData(), nullptr);
            if (xcb_connection_has_error(connection_) != 0) {
                xcb_disconnect(connection_);
                connection_ = nullptr;
            }
        }
        if (connection_ == nullptr)
            stop(server_);
        if (connection_ == nullptr) {
            whyNot_ = QStringLiteral("Xvfb could not be started");
            return;
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        StartWindowManager(openbox);
    }

    // The display number Xvfb writes once it is ready; nullopt when it ends or says nothing.
    static std::optional<int> AnnouncedDisplay(QProcess& server)
    {
        if (!server.waitForStarted(5000))
            return std::nullopt;
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains('\n') && waited.elapsed() < 10000 && server.state() == QProcess::Running) {
            server.waitForReadyRead(100);
            said += server.readAllStandardOutput();
        }
        bool ok = false;
        const int number = said.trimmed().toInt(&ok);
        return ok && said.contains('\n') ? std::optional<int>(number) : std::nullopt;
    }

    void StartWindowManager(const QString& openbox)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());  // openbox's defaults, not a user's
        windowManager_ = std::make_unique<QProcess>();
        windowManager_->setProcessEnvironment(env);
        windowManager_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        windowManager_->start(openbox, {QStringLiteral("--sm-disable")});
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && RootWindows("_NET_SUPPORTING_WM_CHECK").empty())
            windowManager_->waitForFinished(100);
        if (RootWindows("_NET_SUPPORTING_WM_CHECK").empty()) {
            whyNot_ = QStringLiteral("openbox did not take over the display");
            return;
        }
        // openbox names itself before its start-up ends, and a window mapped meanwhile is
        // managed but never focused: a window of the session's own must be focused first.
        waited.restart();
        while (waited.elapsed() < 10000 && !FocusesANewWindow()) {
        }
        if (waited.elapsed() >= 10000)
            whyNot_ = QStringLiteral("openbox did not focus a new window");
    }

    // Maps a window of the session's own and waits (a second at most) for the window manager
    // to make it the active window; the window goes again either way.
    bool FocusesANewWindow() const
    {
        const xcb_window_t window = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection_, window);
        xcb_flush(connection_);
        QElapsedTimer waited;
        waited.start();
        bool focused = false;
        while (!focused && waited.elapsed() < 1000) {
            focused = RootWindows("_NET_ACTIVE_WINDOW") == std::vector<xcb_window_t>{window};
            if (!focused)
                QThread::msleep(10);
        }
        xcb_destroy_window(connection_, window);
        xcb_flush(connection_);
        return focused;
    }

    static void stop(std::unique_ptr<QProcess>& process) { StopProcess(process); }

    QTemporaryDir config_;
    QString display_;
    QString screen_;
    QString whyNot_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> windowManager_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace test_support
