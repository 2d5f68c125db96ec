#include "platform/Clock.h"
#include "platform/MessagePump.h"
#include "platform/SystemPaths.h"
#include "platform/SystemShutdown.h"
#include "platform/WholeFile.h"
#include "tests/captions.h"
#include "ui/Countdown.h"
#include "ui/SharedFlags.h"

#include <QDir>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

using test_support::kCancelCaption;
using test_support::kDiskCaption;
using test_support::kFileCaption;

// A main window's stand-in with the two start buttons, disabled as a count pass leaves them;
// a fake clock that the message processing moves on; a recorder in place of the shutdown.
class CountdownTest : public ::testing::Test {
protected:
    CountdownTest()
        : disk_(new QPushButton(kDiskCaption, &window_)),
          file_(new QPushButton(kFileCaption, &window_)),
          clock_([this] { return now_; }),
          pump_([this] { Pass(); }),
          previousShutdown_(platform::InstallShutdown([this] {
              ++shutdowns_;
              return true;
          }))
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(disk_);
        layout->addWidget(file_);
        disk_->setEnabled(false);
        file_->setEnabled(false);
        flags_.AutoMode = 2;
    }
    ~CountdownTest() override { platform::InstallShutdown(std::move(previousShutdown_)); }

    // One processing of messages: note what the buttons show, let `onPass` act as a handler
    // would, then move the clock on by the next step (500 ms once the steps run out).
    void Pass()
    {
        ++passes_;
        fileCaptions_ << file_->text();
        if (onPass)
            onPass(passes_);
        now_ = now_.addMSecs(steps_.isEmpty() ? 500 : steps_.takeFirst());
    }

    ui::SharedFlags flags_;
    QWidget window_;
    QPushButton* disk_;
    QPushButton* file_;
    QDateTime now_ = QDateTime(QDate(2024, 3, 1), QTime(23, 59, 50));
    QList<int> steps_;
    std::function<void(int)> onPass;
    int passes_ = 0;
    int shutdowns_ = 0;
    QStringList fileCaptions_;
    platform::ScopedClockOverride clock_;
    platform::ScopedPumpOverride pump_;
    std::function<bool()> previousShutdown_;
};

TEST_F(CountdownTest, LeftAloneCountsDownAndRequestsOneShutdownAfterTheDeadline)
{
    steps_ = {0};  // the clock has not moved on by the first pass
    const QDateTime start = now_;
    onPass = [&](int pass) {
        if (pass == 1) {
            EXPECT_EQ(disk_->text(), kCancelCaption);
            EXPECT_TRUE(disk_->isEnabled());
            EXPECT_TRUE(file_->isEnabled());
            EXPECT_EQ(window_.focusWidget(), disk_);
            EXPECT_TRUE(flags_.ShutdownPending);
        }
        EXPECT_EQ(shutdowns_, 0);
    };

    EXPECT_EQ(ui::RunShutdownCountdown(&window_, disk_, file_, flags_), ui::CountdownEnd::ShutdownRequested);

    EXPECT_EQ(shutdowns_, 1);
    EXPECT_GT(now_, start.addSecs(20));
    EXPECT_LE(now_, start.addMSecs(20500));
    QStringList expected{kFileCaption, QStringLiteral("(残 20 秒)")};
    for (int s = 19; s >= 0; --s)
        expected << QStringLiteral("(残 %1 秒)").arg(s) << QStringLiteral("(残 %1 秒)").arg(s);
    EXPECT_EQ(fileCaptions_, expected);
    EXPECT_TRUE(flags_.ShutdownPending);
    EXPECT_EQ(flags_.AutoMode, 2);
}

TEST_F(CountdownTest, CancelFromInsideTheMessageProcessingRequestsNoShutdown)
{
    // What a start button's handler does while the countdown runs.
    onPass = [&](int pass) {
        if (pass != 3)
            return;
        flags_.ShutdownPending = false;
        disk_->setText(kDiskCaption);
        file_->setText(kFileCaption);
        flags_.AutoMode = 0;
    };

    EXPECT_EQ(ui::RunShutdownCountdown(&window_, disk_, file_, flags_), ui::CountdownEnd::Cancelled);

    EXPECT_EQ(passes_, 3);
    EXPECT_EQ(shutdowns_, 0);
    EXPECT_EQ(disk_->text(), kDiskCaption);
    EXPECT_EQ(file_->text(), kFileCaption);
    EXPECT_TRUE(disk_->isEnabled());
    EXPECT_TRUE(file_->isEnabled());
}

TEST(CountdownCaption, ShowsWholeSecondsNeverBelowZero)
{
    const struct {
        qint64 msecs;
        const char* caption;
    } cases[] = {{20000, "(残 20 秒)"}, {19999, "(残 19 秒)"}, {1000, "(残 1 秒)"},
                 {999, "(残 0 秒)"},    {0, "(残 0 秒)"},      {-5, "(残 0 秒)"}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::CountdownCaption(c.msecs), QString::fromUtf8(c.caption)) << c.msecs;
}

// The program's own shutdown gives way to a recorder only while MORVIK_SHUTDOWN_RECORD names a
// file; every request then lands there and none in the real one.
TEST(ProgramShutdownTest, RecordedInTheNamedFileInsteadOfMadeOnlyWhileOneIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("record.txt"));
    int made = 0;
    const auto real = [&made] {
        ++made;
        return true;
    };
    std::function<bool()> previous = platform::InstallShutdown({});

    qputenv("MORVIK_SHUTDOWN_RECORD", QDir::toNativeSeparators(file).toUtf8());
    platform::InstallProgramShutdown(real);
    EXPECT_EQ(platform::ShutdownRecordFile(), platform::PathFromQt(file));
    EXPECT_TRUE(platform::RequestSystemShutdown());
    EXPECT_TRUE(platform::RequestSystemShutdown());
    QByteArray recorded;
    EXPECT_EQ(platform::ReadWholeFile(platform::PathFromQt(file), recorded), platform::ReadResult::Read);
    EXPECT_EQ(recorded, "shutdown requested\nshutdown requested\n");
    EXPECT_EQ(made, 0);

    qunsetenv("MORVIK_SHUTDOWN_RECORD");
    platform::InstallProgramShutdown(real);
    EXPECT_TRUE(platform::ShutdownRecordFile().isEmpty());
    EXPECT_TRUE(platform::RequestSystemShutdown());
    EXPECT_EQ(made, 1);
    platform::InstallShutdown(std::move(previous));
}

}  // namespace
