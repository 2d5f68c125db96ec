/*
 * Checks the platform layer's text rules, environment lookups, program starts, error guard and
 * quit signals, mostly by running small tables of input and expected output through them. Much of
 * this hangs on state the whole process shares: the regional locale, environment variables and
 * signal handlers. A test therefore sets that state first, makes its calls, then clears or
 * restores it, so that the next test does not inherit it. Where an effect may come late, as with a
 * started program or a signal, the test polls for it a limited number of times.
 */
#include "platform/Application.h"
#include "platform/DisplayName.h"
#include "platform/HomeFolder.h"
#include "platform/MessageBox.h"
#include "platform/ProcessStart.h"
#include "platform/QuitSignals.h"
#include "platform/Regional.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

TEST(RegionalTest, LongTimeFormatAddsSecondsAfterMinutes)
{
    // The separator before the seconds is the one already before the minutes, so "HH.mm" gives
    // "HH.mm.ss". An AP mark keeps its place on either side, and a format that has seconds comes
    // back unchanged.
    const struct {
        const char* shortFormat;
        const char* longFormat;
    } cases[] = {
        {"H:mm", "H:mm:ss"},       {"HH:mm", "HH:mm:ss"}, {"h:mm AP", "h:mm:ss AP"},
        {"AP h:mm", "AP h:mm:ss"}, {"HH.mm", "HH.mm.ss"}, {"H:mm:ss", "H:mm:ss"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::LongTimeFormatFrom(QString::fromLatin1(c.shortFormat)),
                  QString::fromLatin1(c.longFormat))
            << c.shortFormat;
}

TEST(RegionalTest, DateTimeTextDropsTheTimeOnlyAtMidnight)
{
    platform::SetRegionalLocale(QLocale(QStringLiteral("ja_JP")));
    const QDate day(2008, 11, 30);
    // Midnight is judged to the second: 999 ms past it still shows the date alone, while 0:00:01
    // below shows its time.
    EXPECT_EQ(platform::DateTimeText(QDateTime(day, QTime(0, 0, 0, 999))), QStringLiteral("2008/11/30"));
    EXPECT_EQ(platform::DateTimeText(QDateTime(day, QTime(9, 5, 7))), QStringLiteral("2008/11/30 9:05:07"));
    EXPECT_EQ(platform::DateTimeText(QDateTime(day, QTime(0, 0, 1))), QStringLiteral("2008/11/30 0:00:01"));
    platform::ClearRegionalLocale();
}

TEST(RegionalTest, FileListCollationPutsHeadersFirstAndIgnoresCase)
{
    platform::SetRegionalLocale(QLocale(QStringLiteral("ja_JP")));
    // By character code '/' (0x2F) would come before '[' (0x5B), so this order has to come from
    // the collation.
    EXPECT_LT(platform::CompareIgnoringCase(QStringLiteral("[ zz"), QStringLiteral("/aa")), 0);
    // A plain byte comparison would put 'B' (0x42) before 'a' (0x61) and fail here.
    EXPECT_LT(platform::CompareIgnoringCase(QStringLiteral("/d/apple.txt"), QStringLiteral("/d/Banana.txt")),
              0);
    EXPECT_LT(platform::CompareIgnoringCase(QStringLiteral("/d/Banana.txt"), QStringLiteral("/d/cherry.txt")),
              0);
    EXPECT_EQ(platform::CompareIgnoringCase(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    // Names that differ only in case are equal to the first comparison but stay distinct to this
    // one.
    EXPECT_NE(platform::CompareNames(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    platform::ClearRegionalLocale();
}

// Sets an environment variable for one scope, and puts back what was there.
class ScopedEnv {
public:
    // The old value is read in the initializers, before the body changes the variable.
    ScopedEnv(const char* name, const char* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        if (value != nullptr)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        // An unset variable and an empty one both read as empty bytes, so the flag decides whether
        // to set it again or remove it.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable a second time, perhaps over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(DisplayNameTest, UndecodableUtf8ReadsAsShiftJisWhereThatDecodesCleanly)
{
    // Both variables are cleared so that the settings of the machine running the test cannot
    // change the result.
    const ScopedEnv noList("G_FILENAME_ENCODING", nullptr);
    const ScopedEnv notBroken("G_BROKEN_FILENAMES", nullptr);
    const struct {
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"日本語 (1).txt", "日本語 (1).txt"},
        {"\x83\x65\x83X\x83g", "テスト"},
        // UTF-8 folders and a Shift-JIS name in one path; a report line around such names.
        {"/home/日本/\x83\x65\x83X\x83g/a", "/home/日本/テスト/a"},
        {"*\t\x83\x65\x83X\x83g\t2048\r\n[ \x83\x65 (ディスク上のサイズ : 1 B)( /\x83\x65 ) ]\r\n",
         "*\tテスト\t2048\r\n[ テ (ディスク上のサイズ : 1 B)( /テ ) ]\r\n"},
        // A lead byte without its trail byte decodes in no character set tried.
        {"ok/\x83", "ok/\uFFFD"},
        {"caf\xe9", "caf\uFFFD"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::DisplayText(c.bytes), QString::fromUtf8(c.text)) << c.bytes.toStdString();
    // A leading byte-order mark is part of the name.
    EXPECT_EQ(platform::DisplayText("\xef\xbb\xbf"
                                    "bom"),
              QStringLiteral("\uFEFFbom"));
}

TEST(DisplayNameTest, FilenameEncodingIsTriedBeforeShiftJis)
{
    {
        const ScopedEnv list("G_FILENAME_ENCODING", "ISO-8859-1");
        // CP932 is added after the listed sets, as the last one to try.
        EXPECT_EQ(platform::FilenameCharsets(), (std::vector<std::string>{"ISO-8859-1", "CP932"}));
        EXPECT_EQ(platform::DisplayText("caf\xe9"), QStringLiteral("café"));
        // Every byte is a Latin-1 character: the first character set in the list wins (and
        // the C1 control it gives is shown as '?').
        EXPECT_EQ(platform::DisplayText("\x83\x65"), QStringLiteral("?e"));
        // Bytes that are valid UTF-8 are read as such, even though ISO-8859-1 could decode them
        // too.
        EXPECT_EQ(platform::DisplayText("日本"), QStringLiteral("日本"));
    }
    {
        const ScopedEnv list("G_FILENAME_ENCODING", "UTF-8,no-such-charset,cp932");
        // UTF-8 is left out of the list, an unknown name stays in it, and "cp932" in small letters
        // already counts, so no second CP932 is added.
        EXPECT_EQ(platform::FilenameCharsets(), (std::vector<std::string>{"no-such-charset", "cp932"}));
        EXPECT_EQ(platform::DisplayText("\x83\x65"), QStringLiteral("テ"));
    }
    {
        const ScopedEnv list("G_FILENAME_ENCODING", "@locale");
        const std::vector<std::string> charsets = platform::FilenameCharsets();
        // What "@locale" turns into depends on the machine, so only the last entry and the absence
        // of the tag itself are checked.
        EXPECT_EQ(charsets.back(), "CP932");
        EXPECT_EQ(std::count(charsets.begin(), charsets.end(), "@locale"), 0);
    }
}

bool WaitForFile(const QByteArray& path)
{
    // 200 tries 10 ms apart give the file about two seconds to appear.
    for (int i = 0; i < 200; ++i) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ProcessStartTest, PassesEachArgumentAsRawBytesWithoutAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name no shell would leave alone: blanks, a quote, a dollar and a byte that is not UTF-8.
    const QByteArray path = dir.path().toUtf8() + "/a b\"$HOME\xff";
    // A shell would split this name at the blank and expand $HOME, so a file with exactly these
    // bytes shows that the argument arrived untouched.
    ASSERT_TRUE(platform::StartProgram("touch", {path}));
    EXPECT_TRUE(WaitForFile(path));
}

TEST(ProcessStartTest, ReportsAProgramThatCannotBeStarted)
{
    // Both a full path and a bare name must fail in the call itself, not later in the child.
    EXPECT_FALSE(platform::StartProgram("/nonexistent/program", {}));
    EXPECT_FALSE(platform::StartProgram("morvik-no-such-program-in-path", {"x"}));
}

TEST(ApplicationTest, FailureTextGetsOneFullStop)
{
    EXPECT_EQ(platform::WithFullStop(QStringLiteral("ファイル /x は開けません")),
              QStringLiteral("ファイル /x は開けません."));
    EXPECT_EQ(platform::WithFullStop(QStringLiteral("done.")), QStringLiteral("done."));
}

TEST(ApplicationTest, RunGuardedShowsAPlatformErrorAndGoesOn)
{
    QList<QString> shown;
    platform::ScopedMessageBoxOverride recorder(
        [&](platform::BoxKind kind, const QString&, const QString& text) {
            // The recorder receives the box's kind and text, so the test can check what the user
            // would have been shown.
            EXPECT_EQ(kind, platform::BoxKind::Failure);
            shown << text;
        });
    const bool ok =
        platform::RunGuarded([] { throw platform::PlatformError(platform::NotAnIntegerText("1.5")); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown, QList<QString>{QStringLiteral("'1.5' is not a valid integer value.")});
}

// Without HOME, the passwd entry's home folder; a HOME that is set stays as it is.
TEST(HomeFolderTest, AnUnsetHomeIsTakenFromThePasswdEntry)
{
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because a later getpwuid call may overwrite the entry it returned.
    const QByteArray passwdHome = entry->pw_dir;
    const struct {
        const char* home;  // nullptr: unset
        QByteArray after;
    } cases[] = {{nullptr, passwdHome}, {"", passwdHome}, {"/somewhere/else", "/somewhere/else"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home == nullptr ? "unset" : c.home);
        // Made anew for each row, so HOME is put back before the next one. An empty HOME is
        // treated like an unset one.
        const ScopedEnv home("HOME", c.home);
        EXPECT_TRUE(platform::EnsureHomeFolder());
        EXPECT_EQ(qgetenv("HOME"), c.after);
    }
}

// A quit signal runs the clean-up, then the end with 128 + the signal, from the event loop
// (not from the handler); one that the loop did not see is acted on at its end. Afterwards
// the signals have their default effect again.
TEST(QuitSignalsTest, ASignalCleansUpThenEndsWith128PlusItsNumber)
{
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        for (const bool loopRuns : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "signal " << signal << (loopRuns ? " in the loop" : " at the end"));
            std::vector<std::string> steps;
            {
                // The second callback only records the status, so the test process lives on. Both
                // write to a list declared outside this block, which outlives the object.
                platform::QuitSignals quit([&steps] { steps.push_back("clean-up"); },
                                           [&steps](int status) { steps.push_back(std::to_string(status)); });
                // raise returns only after the handler has run, so a list still empty here shows
                // that the handler did none of the work itself.
                ASSERT_EQ(::raise(signal), 0);
                EXPECT_TRUE(steps.empty()) << "the handler only notes the signal";
                if (loopRuns) {
                    // Stops as soon as a step is recorded; the limit of 100 turns makes a lost
                    // signal fail the test instead of hanging it.
                    for (int turn = 0; turn < 100 && steps.empty(); ++turn)
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                    EXPECT_EQ(quit.statusAfter(0), 0) << "acted on once";
                } else {
                    // With no loop turn, this call itself runs both callbacks and replaces the
                    // given status: SIGTERM (15) gives 143, SIGINT (2) gives 130.
                    EXPECT_EQ(quit.statusAfter(0), 128 + signal);
                }
            }
            // Compared after the object is gone, so a clean-up run again by its destructor would
            // show as an extra step.
            EXPECT_EQ(steps, (std::vector<std::string>{"clean-up", std::to_string(128 + signal)}));
            struct sigaction now {};
            // With a null new action, sigaction only reports the current one.
            ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, SIG_DFL);
        }
    }
}

}  // namespace
