// The built program run as a child process on the offscreen platform, as cron would run it:
// with the platform chosen, and with no display and no platform at all. The program is copied
// into a folder of the test's own, since it saves its result list beside itself. Never run
// with "/SE": that would ask the real system to power off.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum class Screen {
    OffscreenChosen,  // QT_QPA_PLATFORM=offscreen
    None,             // DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM all unset
};

const char* Name(Screen screen) { return screen == Screen::None ? "no display" : "offscreen"; }

struct Outcome {
    int exitCode = -1;
    bool crashed = false;
    QString standardError;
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

    static void WriteFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(data), data.size());
    }

    // A copy of the program and its ReadMe in `folder`; the copy's path.
    static QString Install(const QString& folder)
    {
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString program = folder + QStringLiteral("/Morvik");
        EXPECT_TRUE(QFile::copy(QStringLiteral(MORVIK_PROGRAM), program));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MORVIK_README), folder + QStringLiteral("/MorvikRM.txt")));
        return program;
    }

    Outcome Run(const QString& program, const QStringList& arguments, Screen screen)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (screen == Screen::OffscreenChosen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work_.path());
        process.start(program, arguments);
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
    };
    for (const Screen screen : {Screen::OffscreenChosen, Screen::None}) {
        for (const auto& c : cases) {
            QStringList arguments = c.arguments;
            arguments.replaceInStrings(QStringLiteral("<tree>"), tree_);
            SCOPED_TRACE(::testing::Message() << Name(screen) << ' '
                                              << arguments.join(' ').toStdString());
            const Outcome outcome = Run(program, arguments, screen);
            EXPECT_FALSE(outcome.crashed);
            EXPECT_NE(outcome.exitCode, 0);
            EXPECT_TRUE(outcome.standardError.contains(QString::fromUtf8(c.says)))
                << outcome.standardError.toStdString();
            EXPECT_TRUE(QDir(QFileInfo(program).path()).entryList({"*.txt"}, QDir::Files)
                            == QStringList{QStringLiteral("MorvikRM.txt")});
        }
    }
}

}  // namespace
