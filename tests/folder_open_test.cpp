// Opening a folder on a desktop that names Morvik itself the default application for folders
// (its entry offers it for folders): the file manager the desktop lists next is started, never
// Morvik again. The desktop is written as desktops write it: the entries, the MIME cache that
// update-desktop-database makes of them, and mimeapps.list; in private XDG folders, set up
// before anything asks GIO (which reads the XDG variables once).
#include "platform/MessageBox.h"
#include "platform/ProcessStart.h"
#include "tests/test_support.h"
#include "usr/AssociatedApp.h"
#include "usr/EntryLaunch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

using test_support::WriteFile;

std::optional<QTemporaryDir> g_root;

QByteArray FolderEntry(const QByteArray& name)
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true %f\nMimeType=inode/directory;\n";
}

class SelfDefaultDesktop : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_root.emplace();
        const QString root = g_root->path();
        const QString apps = root + QStringLiteral("/share/applications");
        QDir().mkpath(apps);
        QDir().mkpath(root + QStringLiteral("/config"));
        QFile::link(QStringLiteral("/usr/share/mime"), root + QStringLiteral("/share/mime"));
        WriteFile(apps + QStringLiteral("/io.github.morvik.Morvik.desktop"), FolderEntry("Morvik"));
        WriteFile(apps + QStringLiteral("/morvik-test-files.desktop"), FolderEntry("Files"));
        WriteFile(
            apps + QStringLiteral("/mimeinfo.cache"),
            "[MIME Cache]\ninode/directory=io.github.morvik.Morvik.desktop;morvik-test-files.desktop;\n");
        WriteFile(root + QStringLiteral("/config/mimeapps.list"),
                  "[Default Applications]\ninode/directory=io.github.morvik.Morvik.desktop\n");
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/share")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/share")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/config")));
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override { g_root.reset(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SelfDefaultDesktop);

TEST(FolderOpenTest, MorvikAsTheDefaultForFoldersIsPassedOverForTheNextFileManager)
{
    std::vector<QByteArray> launched;
    int programsStarted = 0;
    int boxes = 0;
    const usr::ScopedEntryLaunchOverride launch([&](const QByteArray& entry, const QList<QByteArray>&) {
        launched.push_back(entry);
        return true;
    });
    const platform::ScopedProgramStartOverride start([&](const QByteArray&, const QList<QByteArray>&) {
        ++programsStarted;
        return true;
    });
    const platform::ScopedMessageBoxOverride box(
        [&](platform::BoxKind, const QString&, const QString&) { ++boxes; });

    EXPECT_TRUE(usr::OpenFolderInFileManager(QFile::encodeName(g_root->path())));
    EXPECT_EQ(launched, std::vector<QByteArray>{"morvik-test-files.desktop"});
    EXPECT_EQ(programsStarted, 0);
    EXPECT_EQ(boxes, 0);
}

}  // namespace
