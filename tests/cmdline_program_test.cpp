// The built program run as a child process on the offscreen platform, as cron would run it:
// with the platform chosen, and with no display and no platform at all. The program is copied
// into a folder of the test's own, since it saves its result list beside itself. Never run
// with "/SE": that would ask the real system to power off.
#include "tests/test_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::DiskBytes;
using test_support::WriteFile;

// The saved lists beside `program`.
QStringList ResultFiles(const QString& program)
{
    QStringList files = QDir(QFileInfo(program).path()).entryList({"*.txt"}, QDir::Files);
    files.removeAll(QStringLiteral("MorvikRM.txt"));
    return files;
}

enum class Screen {
    OffscreenChosen,  // QT_QPA_PLATFORM=offscreen
    None,             // DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all unset
    Unreachable,      // DISPLAY names a display where nothing listens (a stale one, under cron)
};

const char* Name(Screen screen)
{
    switch (screen) {
    case Screen::OffscreenChosen:
        return "offscreen";
    case Screen::None:
        return "no display";
    case Screen::Unreachable:
        break;
    }
    return "unreachable display";
}

// ":99", unless an X server (a test's Xvfb, say) holds that number: then the first free one.
QString UnusedDisplay()
{
    for (int number = 99;; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
}

// An X server that answers the first connection (the program's look at the display) and
// closes every later one (Qt's own): a display gone between the two, as when a session ends
// while the program starts. Its one screen has no visuals; nothing is ever drawn on it.
class VanishingDisplay {
public:
    VanishingDisplay()
    {
        const QString display = UnusedDisplay();
        number_ = display.mid(1).toInt();
        path_ = QFile::encodeName(QStringLiteral("/tmp/.X11-unix/X%1").arg(number_));
        ::mkdir("/tmp/.X11-unix", 01777);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.constData(), static_cast<size_t>(path_.size()));
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "cannot listen on " << path_.constData();
            return;
        }
        server_ = std::thread([this] { serve(); });
    }
    ~VanishingDisplay()
    {
        if (server_.joinable()) {
            ::close(stop_[1]);
            server_.join();
            ::close(stop_[0]);
        }
        ::close(listener_);
        ::unlink(path_.constData());
    }
    VanishingDisplay(const VanishingDisplay&) = delete;
    VanishingDisplay& operator=(const VanishingDisplay&) = delete;

    QString name() const { return QStringLiteral(":%1").arg(number_); }

private:
    // Waits for `fd` to be readable; false once the server is to stop.
    bool readable(int fd) const
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        return (fds[1].revents & (POLLIN | POLLHUP)) == 0;
    }

    static bool ReadExactly(int fd, char* into, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::read(fd, into, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            into += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // The client's setup request (little-endian, as on this machine), then a success reply.
    static void Answer(int client)
    {
        char request[12];
        if (!ReadExactly(client, request, sizeof request))
            return;
        const auto padded = [&request](int at) {
            const int size =
                static_cast<unsigned char>(request[at]) | static_cast<unsigned char>(request[at + 1]) << 8;
            return static_cast<size_t>((size + 3) & ~3);
        };
        std::vector<char> authorization(padded(6) + padded(8));
        if (!ReadExactly(client, authorization.data(), authorization.size()))
            return;
        QByteArray reply;
        const auto put = [&reply](quint32 value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                reply.append(static_cast<char>((value >> (8 * i)) & 0xff));
        };
        put(1, 1), put(0, 1), put(11, 2), put(0, 2), put(18, 2);       // success, X11.0, 72 bytes follow
        put(0, 4), put(0x00200000, 4), put(0x001fffff, 4), put(0, 4);  // release, resource ids, motion
        put(0, 2), put(65535, 2), put(1, 1), put(0, 1);  // no vendor, request size, 1 screen, 0 formats
        put(0, 1), put(0, 1), put(32, 1), put(32, 1), put(8, 1), put(255, 1), put(0, 4);
        put(0x100, 4), put(0x20, 4), put(0xffffff, 4), put(0, 4), put(0, 4);        // root, colours, events
        put(1024, 2), put(768, 2), put(270, 2), put(203, 2), put(1, 2), put(1, 2);  // size, maps
        put(0x21, 4), put(0, 1), put(0, 1), put(24, 1), put(0, 1);  // visual, stores, depth 24, none
        if (::write(client, reply.constData(), static_cast<size_t>(reply.size())) != reply.size())
            return;
        char rest[256];
        while (::read(client, rest, sizeof rest) > 0) {
        }
    }

    void serve()
    {
        bool answered = false;
        while (readable(listener_)) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            if (!answered && readable(client)) {
                answered = true;
                Answer(client);
            }
            ::close(client);
        }
    }

    int number_ = 0;
    QByteArray path_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::thread server_;
};

struct Outcome {
    int exitCode = -1;
    bool crashed = false;
    QString standardError;
    QByteArray standardOutput;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work_.isValid());
        tree_ = work_.filePath(QStringLiteral("tree"));
        ASSERT_TRUE(QDir().mkpath(tree_ + QStringLiteral("/alpha/deep")));
        ASSERT_TRUE(QDir().mkpath(tree_ + QStringLiteral("/beta")));
        WriteFile(tree_ + QStringLiteral("/alpha/one.bin"), "x");
        WriteFile(tree_ + QStringLiteral("/alpha/deep/two.bin"), QByteArray(5000, 'y'));
    }

    // A copy of the program and its ReadMe in `folder`; the copy's path.
    static QString Install(const QString& folder)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        QString program = folder + QStringLiteral("/Morvik");
        EXPECT_TRUE(QFile::copy(QStringLiteral(MORVIK_PROGRAM), program));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MORVIK_README), folder + QStringLiteral("/MorvikRM.txt")));
        return program;
    }

    // `inChild` runs in the started process before the program (limits, another user); `home`,
    // when given, is the user's home folder there.
    Outcome Run(const QString& program, const QStringList& arguments, Screen screen,
                const std::function<void()>& inChild = {}, const QString& home = {})
    {
        QProcess process;
        process.setProcessEnvironment(Environment(screen, home));
        process.setWorkingDirectory(work_.path());
        if (inChild)
            process.setChildProcessModifier(inChild);
        process.start(program, arguments);
        return Finish(process);
    }

    static QProcessEnvironment Environment(Screen screen, const QString& home = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!home.isEmpty()) {
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        }
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Figures grouped with ',' whatever the machine's own locale is.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        if (screen == Screen::OffscreenChosen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (screen == Screen::Unreachable)
            env.insert(QStringLiteral("DISPLAY"), UnusedDisplay());
        return env;
    }

    static Outcome Finish(QProcess& process)
    {
        Outcome outcome;
        if (!process.waitForStarted(10000)) {
            ADD_FAILURE() << "did not start: " << process.errorString().toStdString();
            return outcome;
        }
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "still running after a minute";
            process.kill();
            process.waitForFinished();
        }
        outcome.crashed = process.exitStatus() != QProcess::NormalExit;
        outcome.exitCode = process.exitCode();
        outcome.standardError = QString::fromUtf8(process.readAllStandardError());
        outcome.standardOutput = process.readAllStandardOutput();
        return outcome;
    }

    QTemporaryDir work_;
    QString tree_;
};

TEST_F(ProgramTest, WithoutARunItSaysWhyAndEnds)
{
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const struct {
        QStringList arguments;
        const char* says;
    } cases[] = {
        {{}, "ディスプレイが必要"},
        {{QStringLiteral("<tree>")}, "ディスプレイが必要"},
        {{QStringLiteral("<tree>/missing"), QStringLiteral("/S")}, "が存在しません。終了します。"},
        {{QStringLiteral("<tree>"), QStringLiteral("/SX")}, "のどちらかだけです。終了します。"},
        {{QStringLiteral("<tree>"), QStringLiteral("/S"), QStringLiteral("more")},
         "第三パラメータ以降は指定できません。終了します。"},
    };
    for (const Screen screen : {Screen::OffscreenChosen, Screen::None, Screen::Unreachable}) {
        for (const auto& c : cases) {
            QStringList arguments = c.arguments;
            arguments.replaceInStrings(QStringLiteral("<tree>"), tree_);
            SCOPED_TRACE(::testing::Message() << Name(screen) << ' ' << arguments.join(' ').toStdString());
            const Outcome outcome = Run(program, arguments, screen);
            EXPECT_FALSE(outcome.crashed);
            EXPECT_NE(outcome.exitCode, 0);
            EXPECT_TRUE(outcome.standardError.contains(QString::fromUtf8(c.says)))
                << outcome.standardError.toStdString();
            const bool namesTheDisplay = outcome.standardError.contains(QStringLiteral("に接続できません"));
            EXPECT_EQ(namesTheDisplay,
                      screen == Screen::Unreachable && QByteArray(c.says) == "ディスプレイが必要")
                << outcome.standardError.toStdString();
            EXPECT_TRUE(ResultFiles(program).isEmpty());
        }
    }

    // A number of walkers that a count cannot take, before anything is counted.
    QProcessEnvironment env = Environment(Screen::None);
    env.insert(QStringLiteral("MORVIK_COUNT_WALKERS"), QStringLiteral("0"));
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(program, {tree_, QStringLiteral("/S")});
    const Outcome outcome = Finish(run);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.standardError.contains(QStringLiteral("MORVIK_COUNT_WALKERS の値")))
        << outcome.standardError.toStdString();
    EXPECT_TRUE(ResultFiles(program).isEmpty());
}

// A run that went well says nothing on standard error: cron mails nobody.
TEST_F(ProgramTest, SlashSWithoutADisplaySavesTheResultListAndEnds)
{
    for (const Screen screen : {Screen::OffscreenChosen, Screen::None, Screen::Unreachable}) {
        SCOPED_TRACE(Name(screen));
        const QString program = Install(work_.filePath(QString::fromLatin1(Name(screen))));

        const Outcome outcome = Run(program, {tree_, QStringLiteral("/s")}, screen);

        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
        EXPECT_EQ(outcome.standardError, QString());
        const QStringList saved = ResultFiles(program);
        ASSERT_EQ(saved.size(), 1);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d{4}_\\d{6}\\.txt$")).match(saved[0]).hasMatch())
            << saved[0].toStdString();
        QFile file(QFileInfo(program).dir().filePath(saved[0]));
        EXPECT_EQ(outcome.standardOutput, QFile::encodeName(file.fileName()) + '\n');
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        ASSERT_EQ(lines.size(), 5);  // title, columns, two rows, nothing after the last line end
        EXPECT_TRUE(lines.takeLast().isEmpty());
        for (QByteArray& line : lines) {
            ASSERT_TRUE(line.endsWith('\r'));
            line.chop(1);
        }
        EXPECT_TRUE(QString::fromUtf8(lines[0]).contains(QStringLiteral("ディスク上のサイズ")));
        const QByteArray names[] = {"alpha", "beta"};
        for (int row = 0; row < 2; ++row) {
            const QByteArray& name = names[row];
            const QList<QByteArray> fields = lines[2 + row].split('\t');
            ASSERT_EQ(fields.size(), 8);
            EXPECT_EQ(fields[1], name);
            const QString folder = tree_ + QLatin1Char('/') + QString::fromLatin1(name);
            EXPECT_EQ(fields[2], QByteArray::number(DiskBytes(folder)));
            EXPECT_EQ(fields[7], folder.toUtf8());
        }
    }
}

// A display that answers the program's look and is gone when Qt connects: no abort. An
// unattended run goes on offscreen; a start without one says the display cannot be reached.
TEST_F(ProgramTest, ADisplayGoneBeforeQtConnectsIsNoAbort)
{
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;  // nullptr: nothing on standard error
        int saved;
    } cases[] = {
        {{tree_, QStringLiteral("/S")}, 0, nullptr, 1},
        {{}, 1, "ディスプレイ %1 に接続できません", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const VanishingDisplay display;
        QProcessEnvironment env = Environment(Screen::None);
        env.insert(QStringLiteral("DISPLAY"), display.name());
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(program, c.arguments);
        const Outcome outcome = Finish(run);

        EXPECT_FALSE(outcome.crashed) << outcome.standardError.toStdString();
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.standardError.toStdString();
        if (c.says != nullptr) {
            EXPECT_TRUE(outcome.standardError.contains(QString::fromUtf8(c.says).arg(display.name())))
                << outcome.standardError.toStdString();
        }
        EXPECT_EQ(ResultFiles(program).size(), c.saved);
        for (const QString& file : ResultFiles(program))
            QFile::remove(QFileInfo(program).dir().filePath(file));
    }
}

// Standard output that nobody reads any more (a reader gone, `| head` done): the program's
// write is refused and it ends with its own status, never by SIGPIPE; the run's list is saved.
TEST_F(ProgramTest, AStandardOutputNobodyReadsIsARefusedWriteNotADeath)
{
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const auto outputNobodyReads = [] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[0]);
            ::close(ends[1]);
        }
    };
    const Outcome run = Run(program, {tree_, QStringLiteral("/S")}, Screen::None, outputNobodyReads);
    EXPECT_FALSE(run.crashed) << "signal " << run.exitCode;
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QStringList saved = ResultFiles(program);
    ASSERT_EQ(saved.size(), 1);
    const QString list = QFileInfo(program).dir().filePath(saved[0]);

    const QStringList options[] = {{QStringLiteral("--compare"), list, list},
                                   {QStringLiteral("--history"), list},
                                   {QStringLiteral("--version")}};
    for (const QStringList& arguments : options) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const Outcome outcome = Run(program, arguments, Screen::None, outputNobodyReads);
        EXPECT_FALSE(outcome.crashed) << "signal " << outcome.exitCode;
        EXPECT_EQ(outcome.exitCode, 1) << outcome.standardError.toStdString();
    }
}

// Under an address-space limit (ulimit -v) a run of many folders either saves its list whole
// (status 0) or says that memory ran short (status 1): never an abort, a crash after the save,
// or a hang in the painter. The limits span the program's needs from too little to enough.
TEST_F(ProgramTest, AnUnattendedRunUnderAMemoryLimitEndsWithAStatus)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#endif
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const QString many = work_.filePath(QStringLiteral("many"));
    constexpr int kFolders = 20000;
    ASSERT_TRUE(QDir().mkpath(many));
    for (int i = 0; i < kFolders; ++i)
        ASSERT_EQ(::mkdir(QFile::encodeName(many + QStringLiteral("/%1").arg(i)).constData(), 0755), 0);
    int saved = 0;
    int refused = 0;
    for (const rlim_t mebibytes : {120, 140, 160, 200, 240, 280, 320, 400, 600, 800}) {
        SCOPED_TRACE(::testing::Message() << mebibytes << " MiB");
        const Outcome outcome = Run(program, {many, QStringLiteral("/S")}, Screen::None, [mebibytes] {
            const rlimit limit{mebibytes << 20, mebibytes << 20};
            ::setrlimit(RLIMIT_AS, &limit);
        });
        EXPECT_FALSE(outcome.crashed) << outcome.standardError.toStdString();
        const QStringList lists = ResultFiles(program);
        if (outcome.exitCode == 0) {
            ASSERT_EQ(lists.size(), 1);
            QFile list(QFileInfo(program).dir().filePath(lists[0]));
            ASSERT_TRUE(list.open(QIODevice::ReadOnly));
            EXPECT_EQ(list.readAll().count('\n'), kFolders + 2);
            ++saved;
        } else {
            EXPECT_EQ(outcome.exitCode, 1);
            EXPECT_TRUE(outcome.standardError.contains(QStringLiteral("メモリが足りない")))
                << outcome.standardError.toStdString();
            ++refused;
        }
        for (const QString& file : lists)
            QFile::remove(QFileInfo(program).dir().filePath(file));
    }
    RecordProperty("saved", saved);
    RecordProperty("refused", refused);
    EXPECT_GT(saved, 0) << "enough memory for the largest limit";
}

// A thread the system refuses to start, as it does when the address space is used up (strace
// makes a thread's creation fail): the unattended run and the chart end with their status,
// never waiting at the end for the thread that never ran.
TEST_F(ProgramTest, AThreadTheSystemCannotStartHoldsUpNoEnd)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const QString png = work_.filePath(QStringLiteral("chart.png"));
    for (const char* when : {"1", "3"}) {
        SCOPED_TRACE(when);
        const QStringList traced{
            QStringLiteral("-f"), QStringLiteral("-qq"),
            QStringLiteral("-o"), QStringLiteral("/dev/null"),
            QStringLiteral("-E"), QStringLiteral("ASAN_OPTIONS=detect_leaks=0"),
            QStringLiteral("-e"), QStringLiteral("inject=clone3:error=EAGAIN:when=") + QLatin1String(when)};
        Outcome outcome =
            Run(strace, traced + QStringList{program, tree_, QStringLiteral("/S")}, Screen::None);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
        const QString list = QFile::decodeName(outcome.standardOutput.chopped(1));
        EXPECT_TRUE(QFile::exists(list)) << outcome.standardOutput.toStdString();
        outcome = Run(
            strace,
            traced + QStringList{program, QStringLiteral("--history"), QStringLiteral("--png"), png, list},
            Screen::None);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
        EXPECT_TRUE(QFile::exists(png));
        QFile::remove(png);
    }
}

// Unattended runs started at once (cron starting two folders at one minute) keep both lists:
// a name taken in the same second gives "…_2.txt", and each run prints the file it wrote. The
// runs' wall clock stands still (tests/frozen_clock.cpp), so every run falls in one second:
// each after the first finds its name taken, and the two of a pair race for the same names.
TEST_F(ProgramTest, SlashSRunsInTheSameSecondKeepBothLists)
{
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    constexpr qint64 kFrozenSeconds = 1798000000;  // 2026-12-23 04:26:40 UTC
    QProcessEnvironment env = Environment(Screen::None);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(MORVIK_FROZEN_CLOCK));
    env.insert(QStringLiteral("FROZEN_CLOCK_SECONDS"), QString::number(kFrozenSeconds));
    // The sanitizer's runtime is not the first library then, which changes nothing else.
    const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (sanitizer.isEmpty() ? QString() : sanitizer + QLatin1Char(':')) +
                   QStringLiteral("verify_asan_link_order=0"));
    constexpr int kPairs = 20;
    QSet<QString> printed;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE(pair);
        QProcess runs[2];
        for (QProcess& run : runs) {
            run.setProcessEnvironment(env);
            run.start(program, {tree_, QStringLiteral("/S")});
        }
        for (QProcess& run : runs) {
            const Outcome outcome = Finish(run);
            EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
            const QString path = QFile::decodeName(outcome.standardOutput.chopped(1));
            EXPECT_TRUE(QFile::exists(path)) << outcome.standardOutput.toStdString();
            printed.insert(QFileInfo(path).fileName());
        }
    }
    // The name of that second, then each numbered one in turn: none lost, none skipped.
    const QString stamp =
        QDateTime::fromSecsSinceEpoch(kFrozenSeconds).toString(QStringLiteral("yyyy-MMdd_hhmmss"));
    QSet<QString> expected{stamp + QStringLiteral(".txt")};
    for (int number = 2; number <= 2 * kPairs; ++number)
        expected.insert(stamp + QStringLiteral("_%1.txt").arg(number));
    EXPECT_EQ(printed, expected) << "each run names the file it wrote";
    const QStringList files = ResultFiles(program);
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()), expected);
}

// Started from a terminal, the run shows its progress there on one line, rewritten in place and
// ended with a newline; what it saves is as ever. (Under cron, above, it writes nothing.)
TEST_F(ProgramTest, SlashSFromATerminalShowsItsProgressOnStandardError)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const QString program = Install(work_.filePath(QStringLiteral("terminal")));

    const Outcome outcome = Run(program, {tree_, QStringLiteral("/S")}, Screen::None, [slave] {
        if (::dup2(slave, STDERR_FILENO) < 0)
            ::_exit(125);
    });
    ::close(slave);
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
    QByteArray written;
    char buffer[4096];
    for (ssize_t n = 0; (n = ::read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
        written.append(buffer, n > 0 ? n : 0);
    ::close(master);

    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 0);
    const QString shown = QString::fromUtf8(written);
    // The terminal turns the line end into "\r\n".
    EXPECT_TRUE(shown.startsWith(
        QStringLiteral("\rMorvik(フォルダーの容量チェッカー)  [1/2] alpha  0 ファイル\x1b[K")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\x1b[K\r\n"))) << shown.toStdString();
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 1) << shown.toStdString();
    EXPECT_EQ(ResultFiles(program).size(), 1);
}

// The saved list is written whole or not at all: into a folder the program may not write in
// (nor in the documents folder under it that it falls back to) and onto a disk that fills up
// half way, the error is shown, and neither a file of the list's name nor a temporary one is
// left.
TEST_F(ProgramTest, SlashSThatCannotSaveSaysWhyAndLeavesNoFile)
{
    // Another user than root, for whom a folder without write permission is read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    const struct {
        const char* what;
        mode_t folderMode;
        rlim_t fileSizeLimit;  // past it a write fails as on a full disk
        const char* says;
        const char* place;  // the start of the path named, after the folder
    } cases[] = {
        {"read-only folder", 0555, RLIM_INFINITY, "を作成できません.", "/Documents/Morvik/"},
        {"full disk", 0755, 16, ".txt: ストリームへの書き込みに失敗しました.", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = work_.filePath(QString::fromLatin1(c.what));
        const QString program = Install(folder);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        const Outcome outcome = Run(
            program, {tree_, QStringLiteral("/S")}, Screen::None,
            [&c] {
                const rlimit limit{c.fileSizeLimit, RLIM_INFINITY};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                    ::_exit(125);
                if (c.folderMode == 0555 && ::geteuid() == 0 &&
                    (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    ::_exit(125);
            },
            folder);

        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.standardOutput.isEmpty());
        EXPECT_TRUE(outcome.standardError.contains(QString::fromUtf8(c.says)))
            << outcome.standardError.toStdString();
        const QRegularExpression named(QRegularExpression::escape(folder + QString::fromUtf8(c.place)) +
                                       QStringLiteral("\\d{4}-\\d{4}_\\d{6}\\.txt"));
        EXPECT_TRUE(named.match(outcome.standardError).hasMatch())
            << "names the file tried: " << outcome.standardError.toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

// Without HOME (cron on some systems) the home folder is the user's passwd entry's; a user
// without one gets a message. Never the documents folder at the root. Run as users other
// than root, with the program in a folder they may not write in.
TEST_F(ProgramTest, SlashSWithoutHomeUsesThePasswdEntryOrSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as users without a home of their own";
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const struct {
        uid_t user;
        const char* says;
    } cases[] = {
        {65534, "ファイル /nonexistent/Documents/Morvik/"},  // nobody: a home that does not exist
        {54321, "ホームフォルダが分かりません"},             // no passwd entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        QProcessEnvironment env = Environment(Screen::None);
        env.remove(QStringLiteral("HOME"));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setChildProcessModifier([user = c.user] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(user) != 0)
                ::_exit(125);
        });
        run.start(program, {tree_, QStringLiteral("/S")});
        const Outcome outcome = Finish(run);

        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.standardError.contains(QString::fromUtf8(c.says)))
            << outcome.standardError.toStdString();
        EXPECT_TRUE(outcome.standardOutput.isEmpty());
        EXPECT_FALSE(QFile::exists(QStringLiteral("/Documents/Morvik")));
        EXPECT_TRUE(ResultFiles(program).isEmpty());
    }
}

// The process that `parent` (strace) started; 0 while there is none.
pid_t ChildOf(qint64 parent)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<pid_t>(children.readAll().trimmed().split(' ').value(0).toInt());
}

// True when the process holds a descriptor open on a path under `folder`.
bool HoldsOpenUnder(pid_t pid, const QString& folder)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget().startsWith(folder + QLatin1Char('/')))
            return true;
    return false;
}

// A quit signal (kill, a terminal that closes, Ctrl+C) during the count or during the save:
// the program ends with 128 + the signal and leaves no temporary; a count ended so saves no
// list, a save under way is finished first. strace slows the walk's directory reads, or the
// save's flush, so that the signal comes right then.
TEST_F(ProgramTest, SlashSEndedByASignalLeavesNoTemporary)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    const struct {
        const char* what;
        const char* slowed;  // the system call strace delays by 0.1 s
        int signal;
        bool saved;
    } cases[] = {
        {"count", "getdents64", SIGTERM, false},
        {"count", "getdents64", SIGHUP, false},
        {"count", "getdents64", SIGINT, false},
        {"save", "fsync", SIGTERM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << " " << c.signal);
        const QString folder = work_.filePath(QStringLiteral("%1-%2").arg(c.what).arg(c.signal));
        const QString program = Install(folder);
        const QString slowed = QString::fromLatin1(c.slowed);
        QProcess run;
        run.setProcessEnvironment(Environment(Screen::None));
        run.start(strace,
                  {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                   QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=") + slowed,
                   QStringLiteral("-e"), QStringLiteral("inject=%1:delay_enter=100000").arg(slowed), program,
                   tree_, QStringLiteral("/S")});
        ASSERT_TRUE(run.waitForStarted(10000));
        const auto during = [&c, &folder, this](pid_t pid) {
            if (QByteArray(c.what) == "count")
                return HoldsOpenUnder(pid, tree_);
            return !QDir(folder)
                        .entryList({QStringLiteral(".morvik-*.tmp")}, QDir::Files | QDir::Hidden)
                        .isEmpty();
        };
        pid_t pid = 0;
        while (run.state() == QProcess::Running && (pid == 0 || !during(pid))) {
            run.waitForFinished(5);
            pid = ChildOf(run.processId());
        }
        ASSERT_NE(pid, 0) << "the program ended before: " << run.readAllStandardError().toStdString();
        ASSERT_EQ(::kill(pid, c.signal), 0);
        const Outcome outcome = Finish(run);

        EXPECT_EQ(outcome.exitCode, 128 + c.signal) << outcome.standardError.toStdString();
        EXPECT_TRUE(
            QDir(folder).entryList({QStringLiteral(".morvik-*")}, QDir::Files | QDir::Hidden).isEmpty());
        const QStringList saved = ResultFiles(program);
        ASSERT_EQ(saved.size(), c.saved ? 1 : 0);
        if (c.saved) {
            const QString path = QDir(folder).filePath(saved[0]);
            EXPECT_EQ(outcome.standardOutput, QFile::encodeName(path) + '\n');
            QFile list(path);
            ASSERT_TRUE(list.open(QIODevice::ReadOnly));
            EXPECT_TRUE(list.readAll().endsWith("\r\n"));
        }
    }
}

// Rows whose trees held folders that could not be read are named on standard error, the run
// goes on and saves its list as ever. Run as another user than root, who reads any folder.
TEST_F(ProgramTest, SlashSNamesRowsWithUnreadableFoldersOnStandardError)
{
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(tree_ + QStringLiteral("/beta/locked")));
    ASSERT_TRUE(QDir().mkpath(tree_ + QStringLiteral("/gamma")));
    WriteFile(tree_ + QStringLiteral("/beta/locked/secret"), "zzz");
    ASSERT_EQ(::chmod(QFile::encodeName(tree_ + QStringLiteral("/beta/locked")).constData(), 0), 0);
    const QString folder = work_.filePath(QStringLiteral("program"));
    const QString program = Install(folder);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

    const Outcome outcome = Run(program, {tree_, QStringLiteral("/S")}, Screen::None, [] {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(125);
    });
    ::chmod(QFile::encodeName(tree_ + QStringLiteral("/beta/locked")).constData(), 0755);

    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    EXPECT_EQ(outcome.standardError,
              tree_ + QStringLiteral("/beta: 読み取れないフォルダが 1 個あります（数えていません）\n"));
    EXPECT_EQ(ResultFiles(program).size(), 1);
}

// A folder that is there but cannot be read at all (mode 0: not opened; mode 644: listed but
// not entered), given to /S by an ordinary user, gets the message for a folder the program
// cannot use and status 1; no list of its title lines alone is saved as a count.
TEST_F(ProgramTest, SlashSOnAFolderThatCannotBeReadSaysSoAndSavesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as an ordinary user (a folder of mode 0 keeps no one else out)";
    ASSERT_EQ(::chmod(QFile::encodeName(work_.path()).constData(), 0755), 0);
    const QString folder = work_.filePath(QStringLiteral("program"));
    const QString program = Install(folder);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    for (const mode_t mode : {mode_t{0}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(tree_).constData(), mode), 0);
        const Outcome outcome = Run(program, {tree_, QStringLiteral("/S")}, Screen::None, [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(125);
        });
        ::chmod(QFile::encodeName(tree_).constData(), 0755);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.standardError.contains(QStringLiteral("を読み取れません。終了します。")))
            << outcome.standardError.toStdString();
        EXPECT_TRUE(outcome.standardOutput.isEmpty());
        EXPECT_TRUE(ResultFiles(program).isEmpty());
    }
}

// The program's folder is read as bytes: one named in Shift-JIS gets the list, not "/".
TEST_F(ProgramTest, AProgramFolderNamedInShiftJisHoldsTheSavedList)
{
    const std::string folder = QFile::encodeName(work_.path()).toStdString() + "/\x83\x76\x83\x8d\x83\x4f";
    ASSERT_TRUE(fs::create_directory(folder));
    fs::copy_file(MORVIK_PROGRAM, folder + "/Morvik");
    // Qt names the program by text; a link with a plain name leads to it, and the kernel's
    // /proc/self/exe gives the real folder behind the link.
    const QString link = work_.filePath(QStringLiteral("via"));
    ASSERT_EQ(::symlink(folder.c_str(), QFile::encodeName(link).constData()), 0);

    const Outcome outcome =
        Run(link + QStringLiteral("/Morvik"), {tree_, QStringLiteral("/S")}, Screen::None);

    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    std::vector<std::string> saved;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".txt")
            saved.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{4}_\\d{6}\\.txt$"))
                    .match(QString::fromStdString(saved[0]))
                    .hasMatch());
    fs::remove_all(folder);
}

// Names reach reports and messages with their control characters as '?', so a name cannot
// forge a row of the saved list nor send an escape sequence to the terminal; and Qt never
// reads the program's arguments, so a folder named "-platform" is counted like any other.
TEST_F(ProgramTest, AnyNameIsJustAName)
{
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    ASSERT_TRUE(QDir().mkpath(tree_ + QStringLiteral("/zz\n*\thuge\t4096")));

    Outcome outcome = Run(program, {tree_, QStringLiteral("/S")}, Screen::None);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    QStringList saved = ResultFiles(program);
    ASSERT_EQ(saved.size(), 1);
    QFile list(QFileInfo(program).dir().filePath(saved[0]));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = list.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6);  // title, columns, three rows, nothing after the last line end
    EXPECT_EQ(lines[4].split('\t').value(1), "zz?*?huge?4096");
    EXPECT_EQ(lines[4].split('\t').size(), 8);
    list.remove();

    outcome =
        Run(program, {tree_ + QStringLiteral("/\x1b]0;owned\x07gone"), QStringLiteral("/S")}, Screen::None);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.standardError.contains(QStringLiteral("/?]0;owned?gone ]")))
        << outcome.standardError.toStdString();
    EXPECT_FALSE(outcome.standardError.contains(QLatin1Char('\x1b')));

    // "-platform" in the working directory, given as Qt would take its option.
    ASSERT_TRUE(QDir().mkpath(work_.filePath(QStringLiteral("-platform/inner"))));
    outcome = Run(program, {QStringLiteral("-platform"), QStringLiteral("/S")}, Screen::None);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    saved = ResultFiles(program);
    ASSERT_EQ(saved.size(), 1);
    list.setFileName(QFileInfo(program).dir().filePath(saved[0]));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_TRUE(list.readAll().contains("\tinner\t")) << "the rows are the subfolders of -platform";
}

// Two lists that unattended runs saved, compared from the command line without a display: the
// grown folder first, lines ended by CR LF on standard output. A file that is no result list,
// or a command line without two files, gives status 2 and says why on standard error.
TEST_F(ProgramTest, CompareTwoSavedListsWithoutADisplay)
{
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const QDir bin(QFileInfo(program).path());
    Outcome outcome = Run(program, {tree_, QStringLiteral("/S")}, Screen::None);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    ASSERT_EQ(ResultFiles(program).size(), 1);
    const QString older = work_.filePath(QStringLiteral("older.txt"));
    ASSERT_TRUE(QFile::rename(bin.filePath(ResultFiles(program)[0]), older));
    WriteFile(tree_ + QStringLiteral("/alpha/three.bin"), QByteArray(100000, 'z'));
    outcome = Run(program, {tree_, QStringLiteral("/S")}, Screen::None);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    ASSERT_EQ(ResultFiles(program).size(), 1);
    const QString newer = bin.filePath(ResultFiles(program)[0]);
    const QString notAList = bin.filePath(QStringLiteral("MorvikRM.txt"));

    outcome = Run(program, {QStringLiteral("--compare"), older, newer}, Screen::None);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    EXPECT_EQ(outcome.standardError, QString());
    QList<QByteArray> lines = outcome.standardOutput.split('\n');
    ASSERT_EQ(lines.size(), 6);  // two titles, columns, two rows, nothing after the last line end
    EXPECT_TRUE(lines.takeLast().isEmpty());
    for (QByteArray& line : lines) {
        ASSERT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    const QList<QByteArray> alpha = lines[3].split('\t');
    ASSERT_EQ(alpha.size(), 9);
    EXPECT_EQ(alpha[0], "+");
    EXPECT_EQ(alpha[1], "alpha");
    EXPECT_EQ(alpha[4].toLongLong(), alpha[3].toLongLong() - alpha[2].toLongLong());
    EXPECT_GE(alpha[4].toLongLong(), 100000);
    EXPECT_EQ(alpha.mid(6), (QList<QByteArray>{"2", "3", QFile::encodeName(tree_) + "/alpha"}));
    EXPECT_TRUE(lines[4].startsWith("=\tbeta\t")) << lines[4].toStdString();

    const struct {
        QStringList arguments;
        QString says;
    } refused[] = {
        {{QStringLiteral("--compare"), older, notAList},
         notAList + QStringLiteral(" は結果一覧ではありません")},
        {{QStringLiteral("--compare"), tree_ + QStringLiteral("/missing.txt"), newer},
         QStringLiteral("ファイル %1/missing.txt は開けません").arg(tree_)},
        {{QStringLiteral("--compare"), older}, QStringLiteral("使い方: Morvik --compare")},
    };
    for (const auto& c : refused) {
        outcome = Run(program, c.arguments, Screen::None);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.standardError.contains(c.says)) << outcome.standardError.toStdString();
        EXPECT_TRUE(outcome.standardOutput.isEmpty());
    }
}

}  // namespace

namespace {

// The width and height a PNG's header gives (0 when it is no PNG).
std::pair<uint32_t, uint32_t> PngSize(const QByteArray& png)
{
    if (!png.startsWith("\x89PNG\r\n\x1a\n") || png.size() < 24)
        return {0, 0};
    const auto at = [&png](int i) {
        uint32_t value = 0;
        for (int k = 0; k < 4; ++k)
            value = value << 8 | static_cast<uint8_t>(png[i + k]);
        return value;
    };
    return {at(16), at(20)};
}

// The lists that two unattended runs saved beside the program, read from their folder without
// a display: a row per folder, a column per list, and the chart as a PNG. What is no list, or
// names none, gives status 2 and says why, at once even for a FIFO or a file of 100 MB.
TEST_F(ProgramTest, HistoryOfSavedListsWithoutADisplay)
{
    const QString program = Install(work_.filePath(QStringLiteral("bin")));
    const QString bin = QFileInfo(program).path();
    ASSERT_EQ(Run(program, {tree_, QStringLiteral("/S")}, Screen::None).exitCode, 0);
    WriteFile(tree_ + QStringLiteral("/alpha/three.bin"), QByteArray(100000, 'z'));
    ASSERT_EQ(Run(program, {tree_, QStringLiteral("/S")}, Screen::None).exitCode, 0);
    ASSERT_EQ(ResultFiles(program).size(), 2);
    const QString png = work_.filePath(QStringLiteral("chart.png"));

    Outcome outcome =
        Run(program, {QStringLiteral("--history"), QStringLiteral("--png"), png, bin}, Screen::None);
    EXPECT_FALSE(outcome.crashed);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
    EXPECT_EQ(outcome.standardError, QString());
    QList<QByteArray> lines = outcome.standardOutput.split('\n');
    ASSERT_EQ(lines.size(), 5);  // title, columns, two rows, nothing after the last line end
    EXPECT_TRUE(lines.takeLast().isEmpty());
    for (QByteArray& line : lines) {
        ASSERT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    EXPECT_TRUE(lines[0].startsWith("推移: 結果一覧 2 件")) << lines[0].toStdString();
    EXPECT_EQ(lines[1].split('\t').size(), 4);
    const QList<QByteArray> alpha = lines[2].split('\t');
    ASSERT_EQ(alpha.size(), 4);
    EXPECT_EQ(alpha.mid(0, 2), (QList<QByteArray>{"alpha", QFile::encodeName(tree_) + "/alpha"}));
    EXPECT_GE(alpha[3].toLongLong() - alpha[2].toLongLong(), 100000);
    EXPECT_TRUE(lines[3].startsWith("beta\t")) << lines[3].toStdString();
    QFile chart(png);
    ASSERT_TRUE(chart.open(QIODevice::ReadOnly));
    const auto [width, height] = PngSize(chart.readAll());
    EXPECT_GE(width, 800u);
    EXPECT_GE(height, 500u);

    const QString huge = work_.filePath(QStringLiteral("huge.txt"));
    // A saved list's start, then zeros up to 100 MB (sparse).
    ASSERT_TRUE(QFile::copy(bin + QLatin1Char('/') + ResultFiles(program)[0], huge));
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), qsizetype{100} * 1000 * 1000), 0);
    const QString fifo = work_.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString empty = work_.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(empty));
    const struct {
        QStringList arguments;
        QString says;
    } refused[] = {
        {{QStringLiteral("--history")}, QStringLiteral("使い方: Morvik --history")},
        {{QStringLiteral("--history"), QStringLiteral("--png"), png},
         QStringLiteral("使い方: Morvik --history")},
        {{QStringLiteral("--history"), bin, bin + QStringLiteral("/MorvikRM.txt")},
         bin + QStringLiteral("/MorvikRM.txt は結果一覧ではありません")},
        {{QStringLiteral("--history"), huge}, huge + QStringLiteral(" は結果一覧としては大きすぎます")},
        {{QStringLiteral("--history"), empty},
         QStringLiteral("フォルダ %1 に結果一覧がありません").arg(empty)},
    };
    for (const auto& c : refused) {
        outcome = Run(program, c.arguments, Screen::None);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.standardError.contains(c.says)) << outcome.standardError.toStdString();
        EXPECT_TRUE(outcome.standardOutput.isEmpty());
    }

    // A pipe or a FIFO named is read once, waiting for its writer: a list is read as from a
    // file, anything else is refused.
    const QString list = bin + QLatin1Char('/') + ResultFiles(program)[0];
    const struct {
        const char* script;  // $0 the program, $1 a saved list, $2 a FIFO
        int exitCode;
    } streams[] = {
        {R"(exec "$0" --compare <(cat "$1") "$1")", 0},
        {R"(exec "$0" --history <(cat "$1"))", 0},
        {R"(cat "$1" > "$2" & exec "$0" --history "$2")", 0},
        {R"(printf 'not a list\r\n' > "$2" & exec "$0" --history "$2")", 2},
    };
    for (const auto& c : streams) {
        SCOPED_TRACE(c.script);
        outcome =
            Run(QStringLiteral("/bin/bash"),
                {QStringLiteral("-c"), QString::fromLatin1(c.script), program, list, fifo}, Screen::None);
        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.standardError.toStdString();
        EXPECT_EQ(outcome.standardOutput.isEmpty(), c.exitCode != 0);
    }
}

}  // namespace
