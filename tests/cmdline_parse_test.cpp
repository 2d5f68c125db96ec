/*
 * Checks how parameters become a request and what text goes with a refusal, all inside the test
 * process. Each fixture test builds a small real tree, since the outcome depends on what exists on
 * disk, and passes the tree's root to ui::ReadCommandLine as the working directory instead of
 * changing the process's own. A table drives the main test: parameters are expanded, read, then
 * compared by outcome, folder, mode and message. The remaining tests pin the message texts
 * themselves, which the table only compares with the functions that make them.
 */
#include "measure/CountFolder.h"
#include "platform/DisplayName.h"
#include "ui/CommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ui::CommandLineOutcome;

// A folder with a subfolder, a file, a link to the subfolder and a folder whose name is not
// UTF-8. Parameters written "<root>..." stand for the fixture's absolute path.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no case is judged against
        // a half-built tree.
        ASSERT_TRUE(dir_.isValid());
        // Made canonical once, because root_ serves both as the working directory passed in and as
        // the prefix of every expected relative folder.
        root_ = QFile::encodeName(QFileInfo(dir_.path()).canonicalFilePath());
        ASSERT_EQ(::mkdir(Path("sub").constData(), 0755), 0);
        ASSERT_EQ(::mkdir(Path("\xff\xfe").constData(), 0755), 0);
        // The target is relative to the link's own folder, so it resolves whatever directory the
        // tests run from.
        ASSERT_EQ(::symlink("sub", Path("link").constData()), 0);
        const int fd = ::open(Path("file.txt").constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    QByteArray Path(const QByteArray& name) const { return root_ + '/' + name; }

    // Takes the list by value, so the const table stays as written: "<root>/sub" loses its 6
    // leading characters and becomes root_ + "/sub", while "sub" passes through.
    QList<QByteArray> Resolve(QList<QByteArray> parameters) const
    {
        for (QByteArray& p : parameters) {
            if (p.startsWith("<root>"))
                p = root_ + p.mid(6);
        }
        return parameters;
    }

    // Removes the tree when the fixture is destroyed; each test gets a fresh one.
    QTemporaryDir dir_;
    QByteArray root_;
};

struct ParseCase {
    QList<QByteArray> parameters;
    CommandLineOutcome outcome;
    QByteArray folder;  // relative to the fixture; "" none; starting with '/' as it stands
    // 0 without a switch and on every refusal, 1 for /s, 2 for /se, in either letter case.
    int autoMode;
};

TEST_F(CommandLineTest, ReadsFolderAndSwitch)
{
    // Rows with two faults fix the precedence: a missing folder wins over a bad switch, which wins
    // over an extra parameter. An empty second parameter counts as no switch, yet an empty third
    // is still extra. Refusals after the folder was found keep it in the result. "link" stays the
    // link's path, not its target's.
    const ParseCase cases[] = {
        {{}, CommandLineOutcome::NoParameter, "", 0},
        {{"sub"}, CommandLineOutcome::Folder, "sub", 0},
        {{"<root>/sub"}, CommandLineOutcome::Folder, "sub", 0},
        {{"sub", ""}, CommandLineOutcome::Folder, "sub", 0},
        {{"/"}, CommandLineOutcome::Folder, "/", 0},
        {{"./sub//", "/S"}, CommandLineOutcome::Folder, "sub", 1},
        {{"sub/../sub"}, CommandLineOutcome::Folder, "sub", 0},
        {{"link"}, CommandLineOutcome::Folder, "link", 0},
        {{"\xff\xfe", "/se"}, CommandLineOutcome::Folder, "\xff\xfe", 2},
        {{"sub", "/s"}, CommandLineOutcome::Folder, "sub", 1},
        {{"sub", "/S"}, CommandLineOutcome::Folder, "sub", 1},
        {{"sub", "/se"}, CommandLineOutcome::Folder, "sub", 2},
        {{"sub", "/SE"}, CommandLineOutcome::Folder, "sub", 2},
        {{"sub", "/sE"}, CommandLineOutcome::Folder, "sub", 2},
        {{"sub", "/Se"}, CommandLineOutcome::Folder, "sub", 2},
        {{"sub", "/S", "/SX"}, CommandLineOutcome::ExtraParameter, "sub", 0},
        {{"sub", "/SE", "anything"}, CommandLineOutcome::ExtraParameter, "sub", 0},
        {{"sub", "/s", ""}, CommandLineOutcome::ExtraParameter, "sub", 0},
        {{"sub", "/SX", "/S"}, CommandLineOutcome::BadSwitch, "sub", 0},
        {{"missing", "/S", "x"}, CommandLineOutcome::FolderMissing, "", 0},
        {{"sub", "/SX"}, CommandLineOutcome::BadSwitch, "sub", 0},
        {{"sub", "/S2"}, CommandLineOutcome::BadSwitch, "sub", 0},
        {{"sub", "/S "}, CommandLineOutcome::BadSwitch, "sub", 0},
        {{"sub", "S"}, CommandLineOutcome::BadSwitch, "sub", 0},
        {{"sub", "/\xc5\xbf"}, CommandLineOutcome::BadSwitch, "sub", 0},  // long s: not ASCII
        {{"missing", "/S"}, CommandLineOutcome::FolderMissing, "", 0},
        {{"file.txt", "/SX"}, CommandLineOutcome::FolderMissing, "", 0},
        {{"", "/S"}, CommandLineOutcome::FolderMissing, "", 0},
        {{"/S"}, CommandLineOutcome::FolderMissing, "", 0},
    };
    for (const ParseCase& c : cases) {
        const QList<QByteArray> parameters = Resolve(c.parameters);
        SCOPED_TRACE(parameters.join(' ').toStdString());
        const ui::CommandLineRequest r = ui::ReadCommandLine(parameters, root_);
        EXPECT_EQ(r.outcome, c.outcome);
        // The empty case must be tested first: Path("") would give root_ plus a slash, not an
        // empty folder.
        const QByteArray folder = c.folder.isEmpty() || c.folder.startsWith('/') ? c.folder : Path(c.folder);
        EXPECT_EQ(r.folder, folder);
        EXPECT_EQ(r.autoMode, c.autoMode);
        switch (c.outcome) {
        case CommandLineOutcome::FolderMissing:
            // at(0) is in range because every FolderMissing row has a first parameter; the message
            // quotes it as given, not as a resolved path.
            EXPECT_EQ(r.message, ui::FolderMissingText(parameters.at(0)));
            break;
        case CommandLineOutcome::BadSwitch:
            EXPECT_EQ(r.message, ui::BadSwitchText());
            break;
        case CommandLineOutcome::ExtraParameter:
            EXPECT_EQ(r.message, ui::ExtraParameterText());
            break;
        // NoParameter and Folder carry no message.
        default:
            EXPECT_TRUE(r.message.isEmpty());
        }
    }
}

TEST_F(CommandLineTest, RelativeFolderWithoutWorkingDirectoryIsMissing)
{
    // "sub" exists in the tree, but an empty working directory leaves nothing to resolve it
    // against; the absolute path on the next line needs none.
    EXPECT_EQ(ui::ReadCommandLine({"sub", "/S"}, QByteArray()).outcome, CommandLineOutcome::FolderMissing);
    EXPECT_EQ(ui::ReadCommandLine({Path("sub"), "/S"}, QByteArray()).autoMode, 1);
}

// MORVIK_COUNT_WALKERS: unset, empty, "auto" or 1 to the most; anything else is named in a message.
TEST(CommandLineTexts, AWrongNumberOfWalkersIsNamed)
{
    // Named variables keep the bytes alive while the loops below hold pointers into them.
    const QByteArray most = QByteArray::number(measure::kMostWalkers);
    const QByteArray beyond = QByteArray::number(measure::kMostWalkers + 1);
    // The cast gives every element the type const char*; a bare nullptr would stop the list's type
    // from being deduced.
    for (const char* fine : {static_cast<const char*>(nullptr), "", "auto", "1", most.constData()})
        EXPECT_TRUE(ui::CountWalkersProblem(fine).isEmpty()) << (fine ? fine : "unset");
    for (const char* wrong : {"0", beyond.constData(), "8 ", "AUTO", "-1", "2x", "\x1b[2J"}) {
        // The expected text passes the value through NameForMessage too, so the row with an escape
        // character compares its displayable form.
        EXPECT_EQ(
            ui::CountWalkersProblem(wrong),
            QStringLiteral("環境変数 MORVIK_COUNT_WALKERS の値\r\n\r\n[ %1 ]\r\n\r\n"
                           "は使えません。指定できるのは 1 から %2 までの数 (集計に使うスレッドの数) と "
                           "auto (自動) だけです。終了します。")
                .arg(platform::NameForMessage(wrong))
                .arg(measure::kMostWalkers))
            << wrong;
    }
}

TEST(CommandLineTexts, AreTheProgramsOwn)
{
    EXPECT_EQ(ui::FolderMissingText("C:\\x y"),
              QStringLiteral("指定されたフォルダ\r\n\r\n[ C:\\x y ]\r\n\r\nが存在しません。終了します。"));
    EXPECT_EQ(ui::BadSwitchText(),
              QStringLiteral("第二パラメータに指定できるのは、\r\n\r\n   /s (起動後自動検索指定) と "
                             "/se (検索終了後シャットダウン)\r\n\r\nのどちらかだけです。終了します。"));
}

}  // namespace
