// The built program run as a child process on the offscreen platform, as cron would run it:
// with the platform chosen, and with no display and no platform at all. The program is copied
// into a folder of the test's own, since it saves its result list beside itself. Never run
// with "/SE": that would ask the real system to power off.
#include "tests/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
        // Figures grouped with ',' whatever the machine's own locale is.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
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
            EXPECT_TRUE(ResultFiles(program).isEmpty());
        }
    }
}

TEST_F(ProgramTest, SlashSWithoutADisplaySavesTheResultListAndEnds)
{
    for (const Screen screen : {Screen::OffscreenChosen, Screen::None}) {
        SCOPED_TRACE(Name(screen));
        const QString program = Install(work_.filePath(QString::fromLatin1(Name(screen))));

        const Outcome outcome = Run(program, {tree_, QStringLiteral("/s")}, screen);

        EXPECT_FALSE(outcome.crashed);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.standardError.toStdString();
        EXPECT_FALSE(outcome.standardError.contains(QStringLiteral("Morvik:")))
            << outcome.standardError.toStdString();
        const QStringList saved = ResultFiles(program);
        ASSERT_EQ(saved.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{4}_\\d{6}\\.txt$"))
                        .match(saved[0]).hasMatch())
            << saved[0].toStdString();
        QFile file(QFileInfo(program).dir().filePath(saved[0]));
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

TEST_F(ProgramTest, SlashSThatCannotSaveSaysWhyAndFails)
{
    // A program folder so long that no file name fits beside the program: the kernel refuses
    // to create one there, even for root.
    QString folder = work_.filePath(QStringLiteral("long"));
    while (folder.size() < 4080)
        folder += QLatin1Char('/')
                  + QString(std::min<qsizetype>(200, 4079 - folder.size()), QLatin1Char('d'));
    ASSERT_EQ(folder.size(), 4080);
    const QString program = Install(folder);

    const Outcome outcome = Run(program, {tree_, QStringLiteral("/S")}, Screen::None);

    EXPECT_FALSE(outcome.crashed);
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.standardError.contains(QStringLiteral("を作成できません.")))
        << outcome.standardError.toStdString();
    EXPECT_TRUE(ResultFiles(program).isEmpty());
}

}  // namespace
