// Desktop entries launched for real through GIO, in a desktop of the test's own: private XDG
// folders whose entries run a recording script (never a real editor or file manager), which
// writes down the arguments and the one environment variable it was given.
#include "platform/MessageBox.h"
#include "tests/test_support.h"
#include "usr/AssociatedApp.h"
#include "usr/EntryLaunch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <glib.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using test_support::WriteFile;

// Writes "MORVIK_T=<value>" and then every argument, each ended by a NUL byte, to a file of
// its own; the file appears under its final name only once complete.
const char kRecorder[] =
    "#!/bin/sh\n"
    "out=\"$MORVIK_REC_DIR/$$\"\n"
    "{ printf '%s\\000' \"MORVIK_T=${MORVIK_T-}\"; for a in \"$@\"; do printf '%s\\000' \"$a\"; done; }"
    " > \"$out.part\" && mv \"$out.part\" \"$out.done\"\n";

QByteArray Entry(const QByteArray& exec, const QByteArray& mimeType)
{
    return "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec + "\n" +
           (mimeType.isEmpty() ? QByteArray() : "MimeType=" + mimeType + ";\n");
}

struct Desktop {
    QString root;
    QString records;  // MORVIK_REC_DIR
    QString work;     // the working directory: where a shell running "$(touch PWNED)" would write
};

std::optional<QTemporaryDir> g_root;
Desktop g_desktop;

// Set up once, before anything asks GIO (which reads the XDG variables once).
class LaunchEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_root.emplace();
        const QString root = g_root->path();
        const QString apps = test_support::UsePrivateDesktop(root);
        QDir().mkpath(root + QStringLiteral("/records"));
        QDir().mkpath(root + QStringLiteral("/work"));
        const QString recorder = root + QStringLiteral("/rec.sh");
        WriteFile(recorder, kRecorder, true);
        const QByteArray rec = QFile::encodeName(recorder);
        WriteFile(apps + QStringLiteral("/morvik-rec-editor.desktop"),
                  Entry("env MORVIK_T=1 " + rec + " --flag %f", "text/plain"));
        WriteFile(apps + QStringLiteral("/morvik-rec-files.desktop"), Entry(rec + " %f", "inode/directory"));
        WriteFile(apps + QStringLiteral("/morvik-rec-uris.desktop"), Entry(rec + " %U", {}));
        WriteFile(apps + QStringLiteral("/morvik-rec-nofuse.desktop"),
                  Entry(rec + " %U", {}) + "X-GIO-NoFuse=true\n");
        WriteFile(apps + QStringLiteral("/morvik-rec-terminal.desktop"),
                  Entry(rec + " --in-terminal %f", {}) + "Terminal=true\n");
        // The user's terminal as Debian names it: it records what it was asked to run.
        QDir().mkpath(root + QStringLiteral("/terminal"));
        WriteFile(root + QStringLiteral("/terminal/x-terminal-emulator"),
                  "#!/bin/sh\nPATH=/usr/bin:/bin\nexport PATH\nexec " + rec + " terminal \"$@\"\n", true);
        WriteFile(apps + QStringLiteral("/mimeapps.list"),
                  "[Default Applications]\ntext/plain=morvik-rec-editor.desktop\n"
                  "inode/directory=morvik-rec-files.desktop\n");

        qputenv("MORVIK_REC_DIR", QFile::encodeName(root + QStringLiteral("/records")));
        g_desktop = {root, root + QStringLiteral("/records"), root + QStringLiteral("/work")};
        if (::chdir(QFile::encodeName(g_desktop.work).constData()) != 0)
            qFatal("cannot enter the working directory");
    }
    void TearDown() override
    {
        if (::chdir("/") != 0)
            qFatal("cannot leave the working directory");
        // QTemporaryDir cannot remove names that are not UTF-8: the tree goes by its bytes.
        std::error_code ignored;
        fs::remove_all(QFile::encodeName(g_root->path()).toStdString(), ignored);
        g_root.reset();
    }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new LaunchEnvironment);

// The recording of the one launch that the call made, waited for (GIO may finish the start
// from the event loop). Each entry of the list is one NUL-ended field.
QList<QByteArray> RecordedLaunch()
{
    QDir records(g_desktop.records);
    QElapsedTimer waited;
    waited.start();
    while (records.entryList({QStringLiteral("*.done")}, QDir::Files).isEmpty() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    const QStringList done = records.entryList({QStringLiteral("*.done")}, QDir::Files);
    if (done.size() != 1) {
        ADD_FAILURE() << done.size() << " recordings";
        return {};
    }
    QFile file(records.filePath(done[0]));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    file.remove();
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes.split('\0');
}

// A folder whose name a shell would take apart or run: blanks, quotes, a command
// substitution, a command separator, a newline and Shift-JIS bytes.
QByteArray HostileFolder()
{
    QByteArray folder =
        QFile::encodeName(g_desktop.root) + "/a b \"q\" 'q' $(touch PWNED); x\n\x83\x76\x83\x8d";
    ::mkdir(folder.constData(), 0755);
    return folder;
}

bool NothingRan()
{
    return !QFile::exists(g_desktop.work + QStringLiteral("/PWNED")) &&
           !QFile::exists(g_desktop.root + QStringLiteral("/PWNED"));
}

class LaunchTest : public ::testing::Test {
protected:
    platform::ScopedMessageBoxOverride noBox_{[](platform::BoxKind, const QString&, const QString& text) {
        ADD_FAILURE() << "message: " << text.toStdString();
    }};
};

// "Exec=env MORVIK_T=1 rec.sh --flag %f": the wrapper sets the variable and the entry's own
// argument comes before the file, as the file manager would start it.
TEST_F(LaunchTest, TheDocumentsEntryRunsAsItsExecLineSays)
{
    const QByteArray document = QFile::encodeName(g_desktop.root) + "/list $(touch PWNED).txt";
    WriteFile(document, "a\r\n");
    ASSERT_TRUE(QFile::exists(QFile::decodeName(document)));

    EXPECT_EQ(usr::FindAssociatedExe(document), QByteArray("/usr/bin/env"));
    ASSERT_TRUE(usr::OpenWithAssociatedApp(document));
    EXPECT_EQ(RecordedLaunch(), (QList<QByteArray>{"MORVIK_T=1", "--flag", document}));
    EXPECT_TRUE(NothingRan());
}

// %f hands the folder's path as one argument; so does %U (GIO, like the file manager, gives a
// local file's path there), unless the entry asks for URIs (X-GIO-NoFuse): then one file://
// URI. No shell runs anything.
TEST_F(LaunchTest, AFolderArrivesAsOneArgumentWhateverItsName)
{
    const QByteArray folder = HostileFolder();

    ASSERT_TRUE(usr::OpenFolderInFileManager(folder));
    EXPECT_EQ(RecordedLaunch(), (QList<QByteArray>{"MORVIK_T=", folder}));

    ASSERT_TRUE(usr::LaunchDesktopEntry("morvik-rec-uris.desktop", {folder}));
    EXPECT_EQ(RecordedLaunch(), (QList<QByteArray>{"MORVIK_T=", folder}));

    ASSERT_TRUE(usr::LaunchDesktopEntry("morvik-rec-nofuse.desktop", {folder}));
    const QList<QByteArray> uri = RecordedLaunch();
    ASSERT_EQ(uri.size(), 2);
    EXPECT_TRUE(uri[1].startsWith("file:///")) << uri[1].constData();
    gchar* path = g_filename_from_uri(uri[1].constData(), nullptr, nullptr);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(QByteArray(path), folder);
    g_free(path);
    EXPECT_TRUE(NothingRan());
}

// An entry that runs in a terminal, where GIO knows none of the terminals in PATH: it runs in
// x-terminal-emulator, its field codes expanded as GIO expands them; with no such terminal it
// is not started, and it is known to need one.
TEST_F(LaunchTest, AnEntryForATerminalRunsInTheUsersTerminal)
{
    const QByteArray savedPath = qgetenv("PATH");
    const QByteArray document = HostileFolder() + "/notes.txt";
    test_support::WriteFile(document, QByteArray("x\n"));
    EXPECT_TRUE(usr::EntryNeedsTerminal("morvik-rec-terminal.desktop"));
    EXPECT_FALSE(usr::EntryNeedsTerminal("morvik-rec-editor.desktop"));

    qputenv("PATH", QFile::encodeName(g_desktop.root + QStringLiteral("/terminal")));
    const bool started = usr::LaunchDesktopEntry("morvik-rec-terminal.desktop", {document});
    qputenv("PATH", QFile::encodeName(g_desktop.root + QStringLiteral("/no-terminal")));
    const bool withoutTerminal = usr::LaunchDesktopEntry("morvik-rec-terminal.desktop", {document});
    qputenv("PATH", savedPath);

    ASSERT_TRUE(started);
    const QList<QByteArray> recorded = RecordedLaunch();
    ASSERT_EQ(recorded.size(), 6) << recorded.join(' ').toStdString();
    EXPECT_EQ(recorded.mid(1, 2), (QList<QByteArray>{"terminal", "-e"}));
    EXPECT_TRUE(recorded[3].endsWith("/rec.sh")) << recorded[3].toStdString();
    EXPECT_EQ(recorded.mid(4), (QList<QByteArray>{"--in-terminal", document}));
    EXPECT_FALSE(withoutTerminal);
    EXPECT_TRUE(NothingRan());
}

TEST_F(LaunchTest, AnUnknownEntryIsNotLaunched)
{
    EXPECT_FALSE(usr::LaunchDesktopEntry("morvik-no-such-entry.desktop", {"/tmp"}));
}

}  // namespace
