// A seeded random run of the program's windows on a real X server under a real window manager
// (Xvfb and openbox, started by the test): counts of a tree of some 5,000 folders while another
// thread moves, deletes and grows parts of it, and, drawn at random in between and during them,
// the user's actions: choosing a folder, counting, stopping, ordering, selecting, the file list,
// the result list, comparisons, the history, breakdown and viewer windows, keys through the X
// server's keyboard, resizes and closes through the window manager. Afterwards the rows shown
// agree with a fresh count of the rows left unchanged, and the main window closes.
//
// The window runs in this process, as the program makes it, so that the message boxes and file
// dialogs are answered through their seams and no dialog ever waits; the shutdown is recorded
// (MORVIK_SHUTDOWN_RECORD), never requested; the desktop is one of the test's own with no
// application for folders or text, and programs and desktop entries are recorded, never started.
// A thread of its own asks the window through the X server (_NET_WM_PING, as a window manager
// asks a window that may hang) all the while: a window that gives no answer within the bound
// ends the run with its seed and its last actions.
//
// MORVIK_GUI_RUN_SEEDS (comma-separated) and MORVIK_GUI_RUN_ACTIONS set the runs: each seed is a
// run of its own on a fresh tree. The seed and the actions drawn replay a run; the other
// thread's changes come at their own pace.
//
// Without Xvfb (or openbox, or xdotool) the test is skipped with the reason.
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProcessStart.h"
#include "platform/SystemShutdown.h"
#include "tests/test_support.h"
#include "tests/x_session.h"
#include "ui/BreakdownWindow.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/FolderTable.h"
#include "ui/HistoryWindow.h"
#include "ui/LineView.h"
#include "ui/Reports.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/UpDown.h"
#include "usr/EntryLaunch.h"
#include "usr/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

namespace fs = std::filesystem;
using test_support::MakeFolder;
using test_support::WriteFile;
using test_support::XSession;

XSession* g_session = nullptr;
QString g_whyNot;

// How long the window may take to answer, to finish what the run left it doing, and to close.
// Bounds on a hang, never waits for a state that is not there: every wait ends once it is.
constexpr int kAnswerBoundMs = 30'000;
constexpr int kSettleBoundMs = 120'000;

// ---------------------------------------------------------------------------------------------
// The tree: rows "s.." nobody touches and rows "m.." another thread changes; each row a few
// levels of folders with a file in most.

constexpr int kStableRows = 24;
constexpr int kChangingRows = 8;
constexpr int kFanOut = 5;  // folders per level, three levels: 155 folders a row

QByteArray RowName(bool stable, int i)
{
    return QByteArray(stable ? "s" : "m") + QByteArray::number(i).rightJustified(2, '0');
}

void MakeRowTree(const std::string& folder, int depth, std::mt19937_64& random)
{
    MakeFolder(folder);
    if (random() % 4 != 0)
        WriteFile(folder + "/f", static_cast<int64_t>(random() % 9000));
    for (int i = static_cast<int>(random() % 6); i > 0; --i)
        WriteFile(folder + "/e" + std::to_string(i), static_cast<int64_t>(random() % 3000));
    if (depth == 0)
        return;
    for (int i = 0; i < kFanOut; ++i)
        MakeRowTree(folder + "/d" + std::to_string(i), depth - 1, random);
}

struct Tally {
    int64_t diskBytes = 0;
    int64_t lengthBytes = 0;
    int64_t files = 0;
};

// What a count gives a folder, both measures: every entry below it that is not a folder.
Tally FreshCount(const std::string& folder)
{
    Tally tally;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            tally.diskBytes += static_cast<int64_t>(st.st_blocks) * 512;
            tally.lengthBytes += st.st_size;
            ++tally.files;
        }
    }
    return tally;
}

// Moves, deletes and grows things in the changing rows (and makes and removes rows of its own)
// until it is told to stop.
class TreeChanger {
public:
    TreeChanger(std::string tree, uint64_t seed) : tree_(std::move(tree)), random_(seed)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~TreeChanger() { stop(); }
    TreeChanger(const TreeChanger&) = delete;
    TreeChanger& operator=(const TreeChanger&) = delete;

    void stop()
    {
        stopping_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    int changes() const { return changes_; }

private:
    void run()
    {
        while (!stopping_) {
            std::error_code ignored;  // the other side of a race (a folder already moved) is no fault
            change(ignored);
            ++changes_;
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + random_() % 8));
        }
    }

    std::string anyRow()
    {
        return tree_ + "/" + RowName(false, int(random_() % kChangingRows)).toStdString();
    }

    // A folder somewhere in a changing row, or the row itself.
    std::string anyFolderIn(const std::string& row)
    {
        std::string folder = row;
        for (int level = 0; level < 3; ++level) {
            std::vector<std::string> subs;
            std::error_code error;
            for (const auto& e : fs::directory_iterator(folder, error))
                if (e.is_directory(error))
                    subs.push_back(e.path().string());
            if (subs.empty() || random_() % 3 == 0)
                break;
            folder = subs[random_() % subs.size()];
        }
        return folder;
    }

    void change(std::error_code& error)
    {
        const std::string row = anyRow();
        const std::string folder = anyFolderIn(row);
        const std::string name = "n" + std::to_string(serial_++);
        switch (random_() % 7) {
        case 0:  // a move within the tree, often to another row
            if (folder != row)
                fs::rename(folder, anyFolderIn(anyRow()) + "/" + name, error);
            break;
        case 1:  // a subtree removed
            if (folder != row)
                fs::remove_all(folder, error);
            break;
        case 2:  // a folder with a file made
            if (fs::create_directory(folder + "/" + name, error))
                WriteFileQuietly(folder + "/" + name + "/g", 4096);
            break;
        case 3:  // a file grown or made
            WriteFileQuietly(folder + "/f", static_cast<int64_t>(random_() % 20000));
            break;
        case 4:  // a file removed
            fs::remove(folder + "/f", error);
            break;
        case 5:  // a row made, or one made before removed: the table follows
            if (fs::exists(tree_ + "/t" + std::to_string(serial_ % 3), error))
                fs::remove_all(tree_ + "/t" + std::to_string(serial_ % 3), error);
            else if (fs::create_directory(tree_ + "/t" + std::to_string(serial_ % 3), error))
                WriteFileQuietly(tree_ + "/t" + std::to_string(serial_ % 3) + "/g", 100);
            break;
        default:  // a folder renamed in place
            if (folder != row)
                fs::rename(folder, fs::path(folder).parent_path() / name, error);
            break;
        }
    }

    // Where a folder went meanwhile, the file is not written: no fault of the run.
    static void WriteFileQuietly(const std::string& path, int64_t length)
    {
        try {
            WriteFile(path, length);
        } catch (const std::runtime_error&) {
        }
    }

    const std::string tree_;
    std::mt19937_64 random_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> changes_{0};
    int serial_ = 0;
    std::thread thread_;
};

// ---------------------------------------------------------------------------------------------
// The watch on the window's answers: a connection of its own pings the window the run names
// and waits for the answer; none within the bound ends the process with what it was told.

class AnswerWatch {
public:
    explicit AnswerWatch(const QString& display) : display_(display.toStdString())
    {
        thread_ = std::thread([this] { run(); });
    }
    ~AnswerWatch()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // The window to ask from now on (0: none), and what to say if it does not answer.
    void watch(xcb_window_t window, std::string context)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        window_ = window;
        context_ = std::move(context);
    }
    int answers() const { return answers_; }

private:
    void run()
    {
        xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(c) != 0) {
            std::fprintf(stderr, "answer watch: no connection to %s\n", display_.c_str());
            std::abort();
        }
        connection_ = c;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root_ = screen->root;
        // The answer goes to the root window for its structure's listeners.
        const uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &rootMask);
        // A window of the watch's own, whose property changes give the server's time.
        clock_ = xcb_generate_id(c);
        const uint32_t clockMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c, 0, clock_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &clockMask);
        protocols_ = Atom("WM_PROTOCOLS");
        ping_ = Atom("_NET_WM_PING");
        for (;;) {
            xcb_window_t window = 0;
            std::string context;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The pace of the questions, not a wait for a state.
                wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; });
                if (stopping_)
                    break;
                window = window_;
                context = context_;
            }
            if (window != 0 && !answered(window)) {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (window == window_ && !stopping_) {  // not a window that went meanwhile
                    std::fprintf(stderr, "\nThe window gave no answer within %d ms.\n%s\n", kAnswerBoundMs,
                                 context_.c_str());
                    std::fflush(stderr);
                    std::abort();
                }
            }
        }
        xcb_disconnect(c);
    }

    xcb_atom_t Atom(const char* name) const
    {
        test_support::XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // Waits for the first event `wanted` takes, until the deadline; false at the deadline.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& wanted, int boundMs)
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool found = wanted(*event);
                std::free(event);
                if (found)
                    return true;
            }
            const qint64 left = boundMs - waited.elapsed();
            if (left <= 0 || xcb_connection_has_error(connection_) != 0)
                return false;
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min<qint64>(left, 100)));
        }
    }

    // The server's time now, as the timestamp of a ping must be: a window manager's is too.
    std::optional<xcb_timestamp_t> serverTime()
    {
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, clock_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            0, nullptr);
        xcb_flush(connection_);
        xcb_timestamp_t time = 0;
        const bool told = waitForEvent(
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                time = reinterpret_cast<const xcb_property_notify_event_t&>(event).time;
                return true;
            },
            kAnswerBoundMs);
        return told ? std::optional<xcb_timestamp_t>(time) : std::nullopt;
    }

    bool answered(xcb_window_t window)
    {
        const std::optional<xcb_timestamp_t> time = serverTime();
        if (!time)
            return false;
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = protocols_;
        ping.data.data32[0] = ping_;
        ping.data.data32[1] = *time;
        ping.data.data32[2] = window;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(connection_);
        const bool answer = waitForEvent(
            [&](const xcb_generic_event_t& event) {
                if ((event.response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    return false;
                const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
                return message.type == protocols_ && message.data.data32[0] == ping_ &&
                       message.data.data32[1] == *time && message.data.data32[2] == window;
            },
            kAnswerBoundMs);
        if (answer)
            ++answers_;
        return answer;
    }

    const std::string display_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    xcb_window_t window_ = 0;
    std::string context_;
    std::atomic<int> answers_{0};
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_window_t clock_ = 0;
    xcb_atom_t protocols_ = XCB_ATOM_NONE;
    xcb_atom_t ping_ = XCB_ATOM_NONE;
    std::thread thread_;
};

// ---------------------------------------------------------------------------------------------
// One run: the program's windows as main() makes them, the tree, the other thread, the actions.

xcb_window_t NativeWindow(const QWidget& window)
{
    return window.windowHandle() != nullptr ? static_cast<xcb_window_t>(window.windowHandle()->winId()) : 0;
}

class RandomRun {
public:
    RandomRun(uint64_t seed, int actions, const QString& base)
        : seed_(seed), actions_(actions), random_(seed), base_(base.toStdString()), tree_(base_ + "/tree")
    {
    }

    void run()
    {
        std::fprintf(
            stderr,
            "random GUI run: seed %llu, %d actions (MORVIK_GUI_RUN_SEEDS=%llu MORVIK_GUI_RUN_ACTIONS=%d)\n",
            static_cast<unsigned long long>(seed_), actions_, static_cast<unsigned long long>(seed_),
            actions_);
        // One walker, two, or as many as the processors: counts take longer the fewer they
        // are, and more actions come during them.
        const QByteArray walkers = qgetenv("MORVIK_COUNT_WALKERS");
        const char* const drawnWalkers[] = {"", "1", "2"};
        if (walkers.isEmpty() && seed_ % 3 != 0)
            qputenv("MORVIK_COUNT_WALKERS", drawnWalkers[seed_ % 3]);
        const auto restoreWalkers = qScopeGuard([&walkers] {
            if (walkers.isEmpty())
                qunsetenv("MORVIK_COUNT_WALKERS");
        });
        std::fprintf(stderr, "random GUI run: walkers: %s\n",
                     qEnvironmentVariableIsEmpty("MORVIK_COUNT_WALKERS")
                         ? "one a processor"
                         : qgetenv("MORVIK_COUNT_WALKERS").constData());
        makeTree();
        QDir().mkpath(QString::fromStdString(base_ + "/program"));
        const usr::ScopedProgramFolderOverride programFolder(QString::fromStdString(base_ + "/program"));
        const test_support::ScopedWorkingDirectory at(tree_);
        form_ = std::make_unique<TForm1>(QList<QByteArray>{});
        form2_ = ui::MakeForm2();
        form_->setForm2(form2_.get());
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), kSettleBoundMs)) << context();
        watch_.emplace(g_session->display());
        changer_.emplace(tree_, seed_ + 1);

        QTimer::singleShot(0, form_.get(), [this] { step(); });
        // Each action is followed by the next as long as the window answers (the watch ends
        // the run otherwise); after the last, whatever walk it left running ends by itself.
        ASSERT_TRUE(QTest::qWaitFor([this] { return drawn_ >= actions_; }, std::numeric_limits<int>::max()));
        changer_->stop();
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return depth_ == 0 && !form_->countPassRunning(); }, kSettleBoundMs))
            << context();
        checkRowsShown(false);
        closeOthers();
        form_->DirectoryListBox1->setDirectory(QByteArray::fromStdString(tree_));
        say("final count");
        QElapsedTimer took;
        took.start();
        form_->DiskSizBTN->click();
        std::fprintf(stderr, "random GUI run: the final count took %lld ms\n", took.elapsed());
        checkRowsShown(true);
        closeMain();
        watch_.reset();
        std::fprintf(stderr,
                     "random GUI run: seed %llu: %d actions (%d during a walk), %d changes of the tree, %d "
                     "answers, %zu boxes\n",
                     static_cast<unsigned long long>(seed_), drawn_, duringWalks_, changer_->changes(),
                     answers_, boxes_.size());
        std::fprintf(stderr, "  %d programs or desktop entries would have been started\n", programsStarted_);
        for (const auto& [name, times] : drawnOf_)
            std::fprintf(stderr, "  %4d %s\n", times, name.c_str());
        for (const auto& [text, times] : boxCounts_)
            std::fprintf(stderr, "  %dx %s\n", times, text.toStdString().c_str());
        form2_.reset();
        form_.reset();
        EXPECT_FALSE(QFile::exists(qEnvironmentVariable("MORVIK_SHUTDOWN_RECORD")))
            << "no shutdown was asked";
    }

    // Every box the run met, for the failure output and the summary.
    void box(const QString& text)
    {
        boxes_.push_back(text);
        ++boxCounts_[text.left(60)];
    }
    void programStarted() { ++programsStarted_; }

    // The answers to the file dialogs: the newest saved list to compare, every list of the
    // folder for the history, the proposed name to save.
    QByteArray newestSavedList() const
    {
        const QStringList lists = QDir(QString::fromStdString(base_ + "/program"))
                                      .entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
        return lists.isEmpty()
                   ? QByteArray()
                   : QFile::encodeName(QString::fromStdString(base_ + "/program/") + lists.last());
    }

private:
    void makeTree()
    {
        MakeFolder(tree_);
        std::mt19937_64 random(seed_ + 2);
        for (int i = 0; i < kStableRows; ++i)
            MakeRowTree(tree_ + "/" + RowName(true, i).toStdString(), 3, random);
        for (int i = 0; i < kChangingRows; ++i)
            MakeRowTree(tree_ + "/" + RowName(false, i).toStdString(), 3, random);
    }

    std::string context() const
    {
        std::string text = "seed " + std::to_string(seed_) +
                           " (replay: MORVIK_GUI_RUN_SEEDS=" + std::to_string(seed_) +
                           " MORVIK_GUI_RUN_ACTIONS=" + std::to_string(actions_) + "), action " +
                           std::to_string(drawn_) + "; the last actions:";
        for (const std::string& line : recent_)
            text += "\n  " + line;
        return text;
    }

    void say(const std::string& what)
    {
        recent_.push_back(std::to_string(drawn_) + ": " + what);
        if (recent_.size() > 25)
            recent_.pop_front();
        if (watch_)
            watch_->watch(NativeWindow(*form_), context());
    }

    int below(int n) { return n <= 0 ? 0 : static_cast<int>(random_() % static_cast<uint64_t>(n)); }

    // The program's top-level windows shown now, the main window first.
    std::vector<QWidget*> shownWindows() const
    {
        std::vector<QWidget*> windows{form_.get()};
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form_.get() && w->isVisible() && w->isWindow() && qobject_cast<QMenu*>(w) == nullptr &&
                w->windowHandle() != nullptr && !(w->windowFlags() & Qt::Popup))
                windows.push_back(w);
        return windows;
    }
    template <class W>
    W* anyShown()
    {
        std::vector<W*> found;
        for (QWidget* w : shownWindows())
            if (auto* typed = qobject_cast<W*>(w))
                found.push_back(typed);
        return found.empty() ? nullptr : found[static_cast<size_t>(below(static_cast<int>(found.size())))];
    }

    // One action, then the next is set to come: from the loop that runs then, which may be a
    // walk's message processing that this action or an earlier one began.
    void step()
    {
        if (drawn_ >= actions_)
            return;
        ++drawn_;
        if (depth_ > 0 || form_->countPassRunning())
            ++duringWalks_;
        ++depth_;
        QTimer::singleShot(below(15), form_.get(), [this] { step(); });
        act();
        --depth_;
        if (watch_)
            watch_->watch(NativeWindow(*form_), context());
        const QByteArray folder = form_->currentFolder();
        if (!folder.startsWith(QByteArray::fromStdString(tree_))) {
            ADD_FAILURE() << "the run left its tree for " << folder.constData() << "\n" << context();
            drawn_ = actions_;
        }
    }

    void act()
    {
        struct Choice {
            const char* name;
            int weight;
            void (RandomRun::*action)();
        };
        static const Choice choices[] = {
            {"count", 6, &RandomRun::count},
            {"stop", 3, &RandomRun::stop},
            {"order", 3, &RandomRun::order},
            {"select rows", 4, &RandomRun::selectRows},
            {"file list", 2, &RandomRun::fileList},
            {"result list", 2, &RandomRun::resultList},
            {"compare", 1, &RandomRun::compare},
            {"history", 1, &RandomRun::history},
            {"open a breakdown", 2, &RandomRun::openBreakdown},
            {"use a breakdown", 3, &RandomRun::useBreakdown},
            {"use a viewer", 2, &RandomRun::useViewer},
            {"keys", 4, &RandomRun::keys},
            {"resize", 2, &RandomRun::resize},
            {"close a window", 3, &RandomRun::closeOne},
            {"choose a folder", 1, &RandomRun::chooseFolder},
            {"limit", 1, &RandomRun::limit},
            {"open folders", 1, &RandomRun::openFolders},
        };
        // Most actions are to come while a count runs: one is started often when none does.
        if (!form_->countPassRunning() && below(3) == 0) {
            ++drawnOf_[choices[0].name];
            return count();
        }
        int total = 0;
        for (const Choice& c : choices)
            total += c.weight;
        int drawn = below(total);
        for (const Choice& c : choices) {
            if (drawn < c.weight) {
                ++drawnOf_[c.name];
                (this->*c.action)();
                return;
            }
            drawn -= c.weight;
        }
    }

    void click(QAbstractButton* button, const std::string& what)
    {
        say(what + (button->isEnabled() ? "" : " (disabled)"));
        if (button->isEnabled() && button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
    }

    void count() { click(below(2) == 0 ? form_->DiskSizBTN : form_->FileSizBTN, "count"); }
    void stop() { click(form_->Button2, "stop"); }

    void order()
    {
        if (below(2) == 0) {
            QRadioButton* buttons[] = {form_->RadioButton1, form_->RadioButton2, form_->RadioButton3};
            click(buttons[below(3)], "order by a button");
            return;
        }
        QHeaderView* header = form_->ListView1->header();
        const int section = below(ui::kColumnCount);
        say("order by header " + std::to_string(section));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 4, header->height() / 2));
    }

    void selectRows()
    {
        ui::FolderTable* table = form_->ListView1;
        if (table->rowCount() == 0)
            return say("select: no rows");
        const int clicks = 1 + below(3);
        say("select " + std::to_string(clicks) + " rows");
        for (int i = 0; i < clicks; ++i) {
            const QModelIndex index = table->folderModel()->index(below(table->rowCount()), 0);
            table->scrollTo(index);
            const QRect place = table->visualRect(index);
            if (!place.isValid())
                continue;
            const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier, Qt::ControlModifier,
                                                       Qt::ShiftModifier};
            QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers[below(3)], place.center());
        }
    }

    void fileList()
    {
        (below(2) == 0 ? form_->RadioButton4 : form_->RadioButton5)->click();
        click(form_->Button3, "file list");
    }

    void resultList()
    {
        click(form_->Button4, "result list");
        if (below(2) == 0)
            if (auto* viewer = anyShown<ui::TForm2>()) {
                say("save a list");
                viewer->Save1->trigger();
            }
    }

    void compare()
    {
        say("compare");
        form_->Compare1->trigger();
    }
    void history()
    {
        say("history");
        form_->History1->trigger();
    }

    void openBreakdown()
    {
        ui::FolderTable* table = form_->ListView1;
        if (table->rowCount() > 0 && below(4) != 0)
            table->setCurrentIndex(table->folderModel()->index(below(table->rowCount()), 0));
        say("breakdown");
        form_->Breakdown1->trigger();
    }

    void useBreakdown()
    {
        ui::BreakdownWindow* window = anyShown<ui::BreakdownWindow>();
        if (window == nullptr)
            return say("breakdown: none shown");
        switch (below(5)) {
        case 0: {
            QTreeView* tree = window->tree();
            const int rows = tree->model()->rowCount();
            say("breakdown: select");
            if (rows > 0) {
                const QModelIndex top = tree->model()->index(below(rows), 0);
                const int below2 = tree->model()->rowCount(top);
                tree->setCurrentIndex(
                    below2 > 0 && below(2) == 0 ? tree->model()->index(below(below2), 0, top) : top);
            }
            break;
        }
        case 1:
            click(below(2) == 0 ? window->onDiskButton() : window->lengthButton(), "breakdown: measure");
            break;
        case 2:
            click(window->countRestButton(), "breakdown: count the rest");
            break;
        case 3:
            click(window->showNewButton(), "breakdown: show new");
            break;
        default:
            click(window->stopButton(), "breakdown: stop");
            break;
        }
    }

    void useViewer()
    {
        ui::TForm2* viewer = anyShown<ui::TForm2>();
        if (viewer == nullptr)
            return say("viewer: none shown");
        QScrollBar* bar = viewer->RichEdit1->verticalScrollBar();
        say("viewer: scroll");
        bar->setValue(bar->minimum() + below(bar->maximum() - bar->minimum() + 1));
        const Qt::Key keys[] = {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home, Qt::Key_Down};
        QTest::keyClick(viewer->RichEdit1, keys[below(5)],
                        below(2) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
    }

    // Keys through the X server to the window the window manager has focused. None that opens
    // a folder or a drive (Enter, or arrows on the drive box): the run stays in its tree.
    void keys()
    {
        static const char* const safe[] = {
            "Tab",        "shift+Tab", "Up",    "Down",   "Home",   "End", "Page_Down", "Page_Up",
            "shift+Down", "ctrl+a",    "space", "ctrl+c", "Escape", "F5",  "s",         "m"};
        QWidget* focused = QApplication::focusWidget();
        const bool onDrives = focused != nullptr && focused == static_cast<QWidget*>(form_->DriveComboBox1);
        const char* key = onDrives ? "Tab" : safe[below(std::size(safe))];
        say(std::string("key ") + key);
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(key)});
    }

    void resize()
    {
        std::vector<QWidget*> windows = shownWindows();
        QWidget* window = windows[static_cast<size_t>(below(static_cast<int>(windows.size())))];
        const uint32_t size[] = {static_cast<uint32_t>(300 + below(700)),
                                 static_cast<uint32_t>(200 + below(500))};
        say("resize " + window->objectName().toStdString() + " to " + std::to_string(size[0]) + "x" +
            std::to_string(size[1]));
        xcb_configure_window(g_session->connection(), NativeWindow(*window),
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(g_session->connection());
    }

    void closeOne()
    {
        std::vector<QWidget*> windows = shownWindows();
        if (windows.size() < 2)
            return say("close: nothing but the main window");
        QWidget* window = windows[1 + static_cast<size_t>(below(static_cast<int>(windows.size()) - 1))];
        say(std::string("close ") + window->metaObject()->className());
        g_session->RequestClose(NativeWindow(*window));
    }

    // The selected rows' folders in the file manager: the desktop has none, and whatever the
    // program would start is only recorded.
    void openFolders()
    {
        say("open the selected folders");
        form_->FolderOpen1->trigger();
    }

    void chooseFolder()
    {
        QByteArray folder = QByteArray::fromStdString(tree_);
        if (below(4) == 0)
            folder += '/' + RowName(below(2) == 0, below(kChangingRows));
        say("choose " + folder.toStdString());
        form_->DirectoryListBox1->setDirectory(folder);
    }

    void limit()
    {
        if (below(2) == 0)
            return click(form_->CheckBox1, "limit on or off");
        say("limit step");
        form_->UpDown1->setPosition(1 + below(5));
    }

    // Closes every window but the main one through the window manager and waits until they
    // have gone.
    void closeOthers()
    {
        for (QWidget* w : shownWindows())
            if (w != form_.get())
                g_session->RequestClose(NativeWindow(*w));
        EXPECT_TRUE(QTest::qWaitFor([this] { return shownWindows().size() == 1; }, kSettleBoundMs))
            << shownWindows().size() << " windows left\n"
            << context();
    }

    // Every row of the last pass that is shown as whole, of a folder nobody changed (all of
    // them after the final count), has the figures of a fresh count of it.
    void checkRowsShown(bool final)
    {
        const ui::FolderTableModel* rows = form_->ListView1->folderModel();
        if (!final && form_->currentFolder() != QByteArray::fromStdString(tree_)) {
            std::fprintf(stderr, "random GUI run: the run left a row's folder shown, not the tree\n");
            return;
        }
        // One row for each subfolder, each once; as the run left it, once the news of the
        // last changes has come (the table follows the folder through its watch).
        const auto shownNames = [rows] {
            std::vector<QByteArray> shown;
            for (int i = 0; i < rows->rowCount(); ++i)
                shown.push_back(rows->row(i).name);
            std::sort(shown.begin(), shown.end());
            return shown;
        };
        std::vector<QByteArray> there = ui::SubfolderNameBytes(form_->currentFolder());
        std::sort(there.begin(), there.end());
        if (!QTest::qWaitFor([&] { return shownNames() == there; }, kSettleBoundMs)) {
            EXPECT_EQ(shownNames(), there) << "the rows shown, against the folder's subfolders\n"
                                           << context();
        }
        int checked = 0;
        for (int i = 0; i < rows->rowCount(); ++i) {
            const ui::FolderRow& row = rows->row(i);
            const bool stable = row.name.startsWith('s');
            const std::optional<report::RowFigures> figures = rows->currentFigures(i);
            if (final) {
                ASSERT_TRUE(figures.has_value()) << row.name.constData() << " not counted\n" << context();
                EXPECT_TRUE(figures->whole) << row.name.constData();
            } else if (!stable || !figures || !figures->whole) {
                continue;
            }
            const Tally fresh = FreshCount(tree_ + "/" + row.name.toStdString());
            EXPECT_EQ(figures->bytes, rows->lastPass().onDisk ? fresh.diskBytes : fresh.lengthBytes)
                << row.name.constData() << (final ? " after the final count" : " as the run left it");
            EXPECT_EQ(figures->files, fresh.files) << row.name.constData();
            ++checked;
        }
        if (final) {
            EXPECT_GE(rows->rowCount(), kStableRows + kChangingRows);
        }
        std::fprintf(stderr, "random GUI run: %d rows agree with a fresh count%s\n", checked,
                     final ? " after the final count" : " as the run left them");
    }

    void closeMain()
    {
        say("close the main window");
        g_session->RequestClose(NativeWindow(*form_));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form_->isVisible(); }, kSettleBoundMs)) << context();
        answers_ = watch_->answers();
    }

    const uint64_t seed_;
    const int actions_;
    std::mt19937_64 random_;
    const std::string base_;
    const std::string tree_;
    int drawn_ = 0;
    int depth_ = 0;
    int duringWalks_ = 0;
    int answers_ = 0;
    int programsStarted_ = 0;
    std::deque<std::string> recent_;
    std::vector<QString> boxes_;
    std::map<QString, int> boxCounts_;
    std::map<std::string, int> drawnOf_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ui::TForm2> form2_;
    std::optional<AnswerWatch> watch_;
    std::optional<TreeChanger> changer_;
};

std::vector<uint64_t> Seeds()
{
    const QByteArray given = qgetenv("MORVIK_GUI_RUN_SEEDS");
    std::vector<uint64_t> seeds;
    for (const QByteArray& seed : (given.isEmpty() ? QByteArray("20270103") : given).split(','))
        seeds.push_back(seed.trimmed().toULongLong());
    return seeds;
}

int Actions()
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("MORVIK_GUI_RUN_ACTIONS", &ok);
    return ok && given > 0 ? given : 120;
}

TEST(RandomRunOnDesktop, StaysCleanAnswersAndShowsTrueFiguresThroughout)
{
    if (!g_whyNot.isEmpty())
        GTEST_SKIP() << g_whyNot.toStdString();
    for (const uint64_t seed : Seeds()) {
        QTemporaryDir base;
        ASSERT_TRUE(base.isValid());
        RandomRun run(seed, Actions(), base.path());
        const platform::ScopedMessageBoxOverride boxes(
            [&run](platform::BoxKind, const QString&, const QString& text) { run.box(text); });
        const platform::ScopedQuestionOverride questions([&run](const QString& text) {
            run.box(text);
            return false;
        });
        const platform::ScopedFileDialogOverride open(
            [&run](const platform::FileDialogRequest&) { return run.newestSavedList(); });
        const platform::ScopedFilesDialogOverride openMany([](const platform::FilesDialogRequest& request) {
            QList<QByteArray> chosen;
            for (const QByteArray& name : request.selected)
                chosen.append(request.dialog.folder + '/' + name);
            return chosen;
        });
        const platform::ScopedSaveDialogOverride save(
            [](const platform::FileDialogRequest& request) { return request.folder; });
        const platform::ScopedProgramStartOverride start([&run](const QByteArray&, const QList<QByteArray>&) {
            run.programStarted();
            return false;
        });
        const usr::ScopedEntryLaunchOverride launch([&run](const QByteArray&, const QList<QByteArray>&) {
            run.programStarted();
            return false;
        });
        run.run();
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
}

}  // namespace

// The session comes first, and the desktop of the test's own: Qt is started on the session's
// display, GIO reads the private XDG folders from the start.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        QCoreApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    // openbox reads its settings from the system's XDG folders: it starts before they are
    // replaced.
    XSession session;
    QTemporaryDir desktop;
    test_support::UsePrivateDesktop(desktop.path());
    ::setenv("MORVIK_SHUTDOWN_RECORD",
             QFile::encodeName(desktop.filePath(QStringLiteral("shutdown"))).constData(), 1);
    if (!session.ready())
        g_whyNot = QStringLiteral("no X server with a window manager: ") + session.whyNot();
    else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        g_whyNot = QStringLiteral("xdotool is not installed (scripts/setup.sh installs it)");
    if (session.ready()) {
        ::setenv("DISPLAY", session.display().toLatin1().constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    g_session = &session;
    QApplication app(argc, argv);
    // As the program installs it: with MORVIK_SHUTDOWN_RECORD set, the request is only recorded.
    platform::InstallProgramShutdown([] {
        std::fprintf(stderr, "a real shutdown was about to be requested\n");
        std::abort();
        return false;
    });
    return RUN_ALL_TESTS();
}
