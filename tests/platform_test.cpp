#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/ProcessStart.h"
#include "platform/Regional.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

TEST(RegionalTest, LongTimeFormatAddsSecondsAfterMinutes)
{
    const struct {
        const char* shortFormat;
        const char* longFormat;
    } cases[] = {
        {"H:mm", "H:mm:ss"},
        {"HH:mm", "HH:mm:ss"},
        {"h:mm AP", "h:mm:ss AP"},
        {"AP h:mm", "AP h:mm:ss"},
        {"HH.mm", "HH.mm.ss"},
        {"H:mm:ss", "H:mm:ss"},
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
    EXPECT_EQ(platform::DateTimeText(QDateTime(day, QTime(0, 0, 0, 999))), QStringLiteral("2008/11/30"));
    EXPECT_EQ(platform::DateTimeText(QDateTime(day, QTime(9, 5, 7))), QStringLiteral("2008/11/30 9:05:07"));
    EXPECT_EQ(platform::DateTimeText(QDateTime(day, QTime(0, 0, 1))), QStringLiteral("2008/11/30 0:00:01"));
    platform::ClearRegionalLocale();
}

TEST(RegionalTest, FileListCollationPutsHeadersFirstAndIgnoresCase)
{
    platform::SetRegionalLocale(QLocale(QStringLiteral("ja_JP")));
    EXPECT_LT(platform::CompareIgnoringCase(QStringLiteral("[ zz"), QStringLiteral("/aa")), 0);
    EXPECT_LT(platform::CompareIgnoringCase(QStringLiteral("/d/apple.txt"), QStringLiteral("/d/Banana.txt")), 0);
    EXPECT_LT(platform::CompareIgnoringCase(QStringLiteral("/d/Banana.txt"), QStringLiteral("/d/cherry.txt")), 0);
    EXPECT_EQ(platform::CompareIgnoringCase(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    EXPECT_NE(platform::CompareNames(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
    platform::ClearRegionalLocale();
}

bool WaitForFile(const QByteArray& path)
{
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
    ASSERT_TRUE(platform::StartProgram("touch", {path}));
    EXPECT_TRUE(WaitForFile(path));
}

TEST(ProcessStartTest, ReportsAProgramThatCannotBeStarted)
{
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
            EXPECT_EQ(kind, platform::BoxKind::Failure);
            shown << text;
        });
    const bool ok = platform::RunGuarded([] { throw platform::PlatformError(platform::NotAnIntegerText("1.5")); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown, QList<QString>{QStringLiteral("'1.5' is not a valid integer value.")});
}

}  // namespace
