// The progress line on a terminal and the clock gate that paces it.
#include "platform/Clock.h"
#include "platform/TerminalLine.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

TEST(IntervalGateTest, PassesTheFirstLookThenOncePerInterval)
{
    // The interval counts from the last look that passed: after 5, a look at 104 is 99 later and
    // fails, 105 passes, and 106 is only 1 after that. A first look passes whatever the reading,
    // even -1.
    const struct {
        const char* what;
        std::vector<std::pair<long long, bool>> looks;  // the clock's reading, and due()
    } cases[] = {
        {"running clock", {{5, true}, {55, false}, {104, false}, {105, true}, {106, false}, {400, true}}},
        {"clock stands still", {{7, true}, {7, false}, {7, false}}},
        {"no clock", {{-1, true}, {-1, false}, {-1, false}}},
    };
    for (const auto& c : cases) {
        long long now = 0;
        // Reads `now` by reference, so setting it moves the clock. It stands before the gate is
        // made, so the gate never meets the real time.
        const platform::ScopedMonotonicOverride clock([&] { return now; });
        platform::IntervalGate gate(100);
        for (const auto& [reading, due] : c.looks) {
            now = reading;
            EXPECT_EQ(gate.due(), due) << c.what << " at " << reading;
        }
    }
}

TEST(FitColumnsTest, CountsWideCharactersTwiceAndNeverSplitsOne)
{
    // In five columns "ab日" fills four, and the fifth stays empty because 本 needs two. The emoji
    // is one character of two UTF-16 units: both are kept at three columns and both are dropped at
    // two.
    const struct {
        QString text;
        int columns;
        QString fitted;
    } cases[] = {
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        {QStringLiteral("abcdef"), 4, QStringLiteral("abcd")},
        {QStringLiteral("ab日本語"), 5, QStringLiteral("ab日")},
        {QStringLiteral("ab日本語"), 6, QStringLiteral("ab日本")},
        {QStringLiteral("a\U0001F600b"), 2, QStringLiteral("a")},
        {QStringLiteral("a\U0001F600b"), 3, QStringLiteral("a\U0001F600")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::FitColumns(c.text, c.columns), c.fitted)
            << c.text.toStdString() << " " << c.columns;
}

// A pseudo-terminal of `columns` columns in raw mode: what the program writes to `slave` is
// read unchanged from `master`.
struct Pty {
    explicit Pty(unsigned short columns)
    {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0)
            throw std::runtime_error("openpty");
        // Without raw mode the terminal could turn "\n" into "\r\n" on its way to the master.
        termios raw{};
        if (::tcgetattr(slave, &raw) != 0)
            throw std::runtime_error("tcgetattr");
        ::cfmakeraw(&raw);
        // With the master not blocking, Written() ends once everything is read and does not wait
        // for more.
        if (::tcsetattr(slave, TCSANOW, &raw) != 0 || ::fcntl(master, F_SETFL, O_NONBLOCK) != 0)
            throw std::runtime_error("tcsetattr");
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    QByteArray Written() const
    {
        QByteArray all;
        char buffer[4096];
        ssize_t n = 0;
        // An interrupted read appends nothing and is tried again; any other error, or the end,
        // finishes the loop.
        while ((n = ::read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            all.append(buffer, n > 0 ? n : 0);
        return all;
    }

    int master = -1;
    int slave = -1;
};

TEST(TerminalLineTest, RewritesOneLineInPlaceCutToTheWidthAndEndsIt)
{
    Pty terminal(20);
    {
        platform::TerminalLine line(terminal.slave);
        // The text up to the blank after 0 takes 16 columns and フ makes 18. ァ would end exactly in
        // column 20 and is left out, so the line stops short of the full width.
        line.show(QStringLiteral("abc  [1/2] x  0 ファイル"));
        // Escape and bell become '?', so a title or clear-screen sequence inside a name is shown
        // as text and not obeyed.
        line.show(QStringLiteral("e\x1b]0;t\a\x1b[2Jf"));
    }
    // "\r" goes back to the first column and "\x1b[K" wipes what a longer text left there. The
    // line feed comes once, when `line` goes out of scope, which is why the read waits for the
    // block to end.
    EXPECT_EQ(terminal.Written(), QByteArray("\rabc  [1/2] x  0 \xE3\x83\x95\x1b[K"
                                             "\re?]0;t??[2Jf\x1b[K"
                                             "\n"));
}

TEST(TerminalLineTest, WritesNothingWhereNoTerminalIsOrNothingWasShown)
{
    // Not blocking, so reading the empty pipe gives EAGAIN. The writing end must still be open at
    // that point, or the read would return 0.
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK), 0);
    {
        platform::TerminalLine line(pipeFds[1]);
        line.show(QStringLiteral("progress"));
        platform::TerminalLine none(-1);
        none.show(QStringLiteral("progress"));
    }
    char byte = 0;
    EXPECT_EQ(::read(pipeFds[0], &byte, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);

    Pty terminal(80);
    {
        // A line that showed nothing must not end itself with a line feed either.
        platform::TerminalLine unused(terminal.slave);
    }
    EXPECT_EQ(terminal.Written(), QByteArray());
}

}  // namespace
