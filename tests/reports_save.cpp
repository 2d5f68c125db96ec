// Where the program's files go: beside a portable copy, in the user's folders for an installed
// one or where the program's folder cannot be written.
#include "tests/user_folders.h"
#include "usr/ProgramFolder.h"
#include "usr/SaveFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using usr::SavedFile;

// The user's folders point into a scratch folder for the test's length.
class SaveFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner));
    }

    // A program folder of the test's own, with the ReadMe where `readMe` says.
    enum class ReadMe { Beside, Installed, None };
    QString MakeProgramFolder(ReadMe readMe)
    {
        const QString prefix = scratch.filePath(QStringLiteral("prefix%1").arg(static_cast<int>(readMe)));
        QString bin = prefix + QStringLiteral("/bin");
        const QString docs = prefix + QStringLiteral("/share/doc/morvik");
        EXPECT_TRUE(QDir().mkpath(bin));
        EXPECT_TRUE(QDir().mkpath(docs));
        if (readMe != ReadMe::None)
            Touch((readMe == ReadMe::Beside ? bin : docs) + QStringLiteral("/MorvikRM.txt"));
        return bin;
    }

    static void Touch(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }

    QByteArray Documents() const { return QFile::encodeName(home + QStringLiteral("/Documents/Morvik")); }
    QByteArray Cache() const
    {
        return QFile::encodeName(home + QStringLiteral("/.cache/") + QCoreApplication::applicationName());
    }

    QTemporaryDir scratch;
    QString home = scratch.filePath(QStringLiteral("home"));
    QString runtime = scratch.filePath(QStringLiteral("runtime"));
    test_support::ScopedUserFolders userFolders{home, runtime};
};

TEST_F(SaveFolderTest, PortableCopyWritesBesideItselfAndCreatesNothingElse)
{
    for (const ReadMe readMe : {ReadMe::Beside, ReadMe::None}) {
        const QString bin = MakeProgramFolder(readMe);
        usr::ScopedProgramFolderOverride folder(bin);
        EXPECT_FALSE(usr::IsInstalledCopy());
        EXPECT_EQ(usr::SaveFolder(SavedFile::ResultList), QFile::encodeName(bin));
        EXPECT_EQ(usr::SaveFolder(SavedFile::HandedFile), QFile::encodeName(bin));
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(Documents())));
    }
}

// An installed copy uses the user's folders even where it could write beside itself (root).
TEST_F(SaveFolderTest, InstalledCopyUsesDocumentsAndRuntimeOrCacheFolders)
{
    usr::ScopedProgramFolderOverride folder(MakeProgramFolder(ReadMe::Installed));
    EXPECT_TRUE(usr::IsInstalledCopy());
    EXPECT_EQ(usr::SaveFolder(SavedFile::ResultList), Documents());
    EXPECT_TRUE(QFileInfo(QFile::decodeName(Documents())).isDir());
    EXPECT_EQ(usr::SaveFolder(SavedFile::HandedFile), QFile::encodeName(runtime));

    {
        test_support::ScopedUserFolders noRuntime(home);
        EXPECT_EQ(usr::SaveFolder(SavedFile::HandedFile), Cache());
        EXPECT_TRUE(QFileInfo(QFile::decodeName(Cache())).isDir());
    }

    // A runtime folder that others may enter is not the user's own.
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
    EXPECT_EQ(usr::SaveFolder(SavedFile::HandedFile), Cache());
}

// A folder that cannot be written: one that is gone (root may write in any that exists).
TEST_F(SaveFolderTest, UnwritableProgramFolderUsesTheUserFolders)
{
    usr::ScopedProgramFolderOverride folder(scratch.filePath(QStringLiteral("gone")));
    EXPECT_EQ(usr::SaveFolder(SavedFile::ResultList), Documents());
    EXPECT_EQ(usr::SaveFolder(SavedFile::HandedFile), QFile::encodeName(runtime));
}

// The documents folder cannot be made: its path is still given, for the failure to name.
TEST_F(SaveFolderTest, FallbackThatCannotBeMadeIsStillNamed)
{
    Touch(home + QStringLiteral("/Documents"));
    usr::ScopedProgramFolderOverride folder(MakeProgramFolder(ReadMe::Installed));
    EXPECT_EQ(usr::SaveFolder(SavedFile::ResultList), Documents());
    EXPECT_FALSE(QFileInfo(QFile::decodeName(Documents())).isDir());
}

}  // namespace
