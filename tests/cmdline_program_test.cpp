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
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work_.path());
        if (inChild)
            process.setChildProcessModifier(inChild);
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
    } cases[] = {
        {"read-only folder", 0555, RLIM_INFINITY, "を作成できません."},
        {"full disk", 0755, 16, "ストリームへの書き込みに失敗しました."},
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
        if (c.folderMode == 0555) {
            EXPECT_TRUE(outcome.standardError.contains(folder + QStringLiteral("/Documents/Morvik/")))
                << "names the place tried: " << outcome.standardError.toStdString();
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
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
