/*
 * Builds a small desktop in a temporary folder and puts process-wide hooks in place, so that tests
 * can check what would have been started, launched or shown. A global test environment makes the
 * folder, sets the XDG variables and PATH, then installs hooks that report a failure when they are
 * reached. A test that expects such calls makes a Recorder, whose own hooks append to its lists.
 * PATH and the paths in g_desktop are shared by the whole process, so tests change PATH through a
 * scoped object that puts it back.
 */
#include "tests/reports_env.h"

#include "platform/ProcessStart.h"
#include "tests/test_support.h"
#include "usr/EntryLaunch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace reports_test {
namespace {

// PATH as it was before the fixture's folder was put in front; ScopedNoApps goes back to it.
QByteArray g_originalPath;
Desktop g_desktop;

using test_support::WriteFile;

// The program name serves as both Name and Exec, without a folder, so the program has to be found
// through PATH. %f stands for a single file.
QByteArray DesktopEntry(const QByteArray& program, const QByteArray& mimeType)
{
    return "[Desktop Entry]\nType=Application\nName=" + program + "\nExec=" + program +
           " %f\nMimeType=" + mimeType + ";\n";
}

// Builds the fixture under `root` and points GIO and PATH at it. Must run before anything
// asks GIO, which reads the XDG variables once.
void MakeDesktop(const QString& root)
{
    const QString apps = root + QStringLiteral("/test apps");
    const QString share = root + QStringLiteral("/share");
    QDir().mkpath(apps);
    QDir().mkpath(share + QStringLiteral("/applications"));
    QDir().mkpath(root + QStringLiteral("/home"));
    QDir().mkpath(root + QStringLiteral("/config"));
    // The content types come from the system's MIME database; the applications do not.
    QFile::link(QStringLiteral("/usr/share/mime"), share + QStringLiteral("/mime"));

    WriteFile(apps + QStringLiteral("/morvik-test-editor"), "#!/bin/sh\nexit 0\n", true);
    WriteFile(apps + QStringLiteral("/morvik-test-files"), "#!/bin/sh\nexit 0\n", true);
    WriteFile(share + QStringLiteral("/applications/morvik-test-editor.desktop"),
              DesktopEntry("morvik-test-editor", "text/plain"));
    WriteFile(share + QStringLiteral("/applications/morvik-test-files.desktop"),
              DesktopEntry("morvik-test-files", "inode/directory"));
    WriteFile(share + QStringLiteral("/applications/mimeapps.list"),
              "[Default Applications]\ntext/plain=morvik-test-editor.desktop\n"
              "inode/directory=morvik-test-files.desktop\n");

    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(share));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/config")));
    // A desktop named here could bring in its own mimeapps list ahead of the one written above.
    qunsetenv("XDG_CURRENT_DESKTOP");
    // Read before PATH is changed, or ScopedNoApps would still find the fixture's programs.
    g_originalPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(apps) + ":" + g_originalPath);
    g_desktop.editor = QFile::encodeName(apps + QStringLiteral("/morvik-test-editor"));
    g_desktop.fileManager = QFile::encodeName(apps + QStringLiteral("/morvik-test-files"));
    g_desktop.editorEntry = "morvik-test-editor.desktop";
    g_desktop.fileManagerEntry = "morvik-test-files.desktop";
}

}  // namespace

const Desktop& TheDesktop() { return g_desktop; }

// Saves the PATH in force now rather than assuming the fixture's, so nested objects unwind
// correctly.
ScopedNoApps::ScopedNoApps() : saved_(qgetenv("PATH")) { qputenv("PATH", g_originalPath); }
ScopedNoApps::~ScopedNoApps() { qputenv("PATH", saved_); }

struct Recorder::Seams {
    platform::ScopedProgramStartOverride start;
    usr::ScopedEntryLaunchOverride launch;
    platform::ScopedMessageBoxOverride box;
};

// The hooks capture `this` and write into its lists, which is why a Recorder cannot be copied.
// startResult is captured by value, as the hooks outlive the constructor call.
Recorder::Recorder(bool startResult)
    : seams_(new Seams{platform::ScopedProgramStartOverride(
                           [this, startResult](const QByteArray& program, const QList<QByteArray>& args) {
                               starts.push_back({program, args});
                               return startResult;
                           }),
                       usr::ScopedEntryLaunchOverride(
                           [this, startResult](const QByteArray& entry, const QList<QByteArray>& files) {
                               starts.push_back({entry, files});
                               return startResult;
                           }),
                       platform::ScopedMessageBoxOverride(
                           [this](platform::BoxKind kind, const QString&, const QString& text) {
                               boxes.push_back({kind, text});
                           })})
{
}

// Runs before the lists are destroyed, so no hook is left that points at them.
Recorder::~Recorder() { delete seams_; }

namespace {

// Set up once before the first test of the binary, ahead of any use of GIO.
class ReportsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        root_.emplace();
        // Going on would build the fixture under an invalid path, so the whole run stops here.
        if (!root_->isValid())
            qFatal("no temporary folder for the test desktop");
        MakeDesktop(root_->path());
        noRealStart_.emplace([](const QByteArray& program, const QList<QByteArray>&) {
            ADD_FAILURE() << "a real program start was reached: " << program.constData();
            return false;
        });
        noRealLaunch_.emplace([](const QByteArray& entry, const QList<QByteArray>&) {
            ADD_FAILURE() << "a real desktop entry launch was reached: " << entry.constData();
            return false;
        });
        noRealBox_.emplace([](platform::BoxKind, const QString&, const QString& text) {
            ADD_FAILURE() << "an unexpected message box: " << text.toStdString();
        });
    }

    void TearDown() override
    {
        // The hooks go in the reverse order of their making, and the folder last.
        noRealBox_.reset();
        noRealLaunch_.reset();
        noRealStart_.reset();
        root_.reset();
    }

private:
    std::optional<QTemporaryDir> root_;
    std::optional<platform::ScopedProgramStartOverride> noRealStart_;
    std::optional<usr::ScopedEntryLaunchOverride> noRealLaunch_;
    std::optional<platform::ScopedMessageBoxOverride> noRealBox_;
};

// Registered during static initialisation, before the tests are run. GoogleTest owns and deletes
// the object; the variable exists just to make the call happen.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ReportsEnvironment);

}  // namespace
}  // namespace reports_test
