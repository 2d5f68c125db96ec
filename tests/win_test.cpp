// The Windows parts, run under Wine (scripts/test-windows.sh): paths between the program and
// the system, the directory search and both walks against what find says of a hostile tree
// made on the Linux side, the command line's folders, the encodings and reading of saved
// lists, and the watch on a folder.
#include "measure/CountFolder.h"
#include "measure/DirSearch.h"
#include "measure/FolderTree.h"
#include "measure/Walk.h"
#include "platform/DisplayName.h"
#include "platform/FolderWatch.h"
#include "platform/Regional.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"
#include "platform/WinText.h"
#include "report/Figures.h"
#include "report/ResultList.h"
#include "ui/CommandLine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Never asks a walk to stop, so the figures compared below come from walks that ran to their end.
// Each walk gets an object of its own.
struct GoOn final : measure::WalkControl {
    bool goOn() override { return true; }
};

TEST(WinPathTest, ProgramPathsBecomeLongSystemPathsAndBack)
{
    // Each row is one place in three forms: the program's, the long one handed to the system, and
    // the one a person reads. The long prefix matters for names such as "name. " and "...", since
    // without it Windows strips trailing dots and spaces and would reach another name. A bare
    // drive gains a backslash, because "C:" alone means the current folder on that drive.
    const struct {
        const char* program;
        const wchar_t* system;
        const wchar_t* native;
    } cases[] = {
        {"/C:/Users/a", L"\\\\?\\C:\\Users\\a", L"C:\\Users\\a"},
        {"/C:", L"\\\\?\\C:\\", L"C:\\"},
        {"/Z:/tmp/name. /x", L"\\\\?\\Z:\\tmp\\name. \\x", L"Z:\\tmp\\name. \\x"},
        {"/Z:/tmp/.../x", L"\\\\?\\Z:\\tmp\\...\\x", L"Z:\\tmp\\...\\x"},
        {"//server/share/a", L"\\\\?\\UNC\\server\\share\\a", L"\\\\server\\share\\a"},
    };
    // Both Windows forms must lead back to the same program path, so a path may arrive with or
    // without the long prefix.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::SystemPath(c.program), c.system) << c.program;
        EXPECT_EQ(platform::NativePath(c.program), c.native) << c.program;
        EXPECT_EQ(platform::ProgramPathFromNative(std::wstring_view(c.system)), QByteArray(c.program))
            << c.program;
        EXPECT_EQ(platform::ProgramPathFromNative(std::wstring_view(c.native)), QByteArray(c.program))
            << c.program;
    }
    // The program's root stands above the drives and has no counterpart in the system, so its
    // system path is empty.
    EXPECT_EQ(platform::SystemPath("/"), L"");
    // Dot names are resolved before the prefix goes on, since Windows takes a prefixed path
    // literally. Here a/./b is a/b, the first two ".." lead back to the drive, and the third has
    // nothing left to remove and stays there.
    EXPECT_EQ(platform::SystemPath("/C:/a/./b/../../.."), L"\\\\?\\C:\\");
    // Slashes of either kind separate names, and one at the end is dropped.
    EXPECT_EQ(platform::ProgramPathFromNative(std::wstring_view(L"C:/a\\b\\")), QByteArray("/C:/a/b"));
    // A relative path stays relative: it gets no leading slash.
    EXPECT_EQ(platform::ProgramPathFromNative(std::wstring_view(L"sub\\dir")), QByteArray("sub/dir"));
}

TEST(WinPathTest, EveryUtf16NameComesBackUnchanged)
{
    // Japanese, a pair beyond the basic plane, and a lone surrogate (which NTFS allows).
    const std::wstring names[] = {L"写真 2025.", std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)},
                                  std::wstring{L'x', wchar_t(0xDC01), L'y'}};
    // Strict UTF-8 has no form for a lone surrogate. Were it replaced on the way, the name that
    // came back would no longer open the file it was read from.
    for (const std::wstring& name : names)
        EXPECT_EQ(platform::WideFromUtf8(platform::Utf8FromWide(name)), name);
    // The round trip alone would pass with any reversible encoding; this pins the bytes to UTF-8,
    // U+5199 being E5 86 99.
    EXPECT_EQ(platform::Utf8FromWide(L"写"), "\xE5\x86\x99");
}

TEST(WinCommandLineTest, FoldersAreTakenInTheSystemsOwnWay)
{
    const QByteArray tree = qgetenv("MORVIK_WIN_TREE");
    if (tree.isEmpty())
        GTEST_SKIP() << "MORVIK_WIN_TREE names no tree (scripts/test-windows.sh makes one)";
    // The expected folder is worked out by the same path functions, then split so that the
    // relative case can start from the parent.
    const QByteArray program = platform::PathFromArgument(tree);
    const QByteArray parent = platform::FolderOf(program);
    const QByteArray name = platform::NameOf(program);

    // The second argument is the folder that relative paths start from; an absolute path needs
    // none. The switch counts in either case of letters: "/s" gives mode 1 here, "/SE" mode 2
    // below.
    const ui::CommandLineRequest absolute = ui::ReadCommandLine({tree, "/s"}, {});
    EXPECT_EQ(absolute.outcome, ui::CommandLineOutcome::Folder);
    EXPECT_EQ(absolute.folder, program);
    EXPECT_EQ(absolute.autoMode, 1);

    // The name, then "empty", then ".." must come out as the tree itself, with no dot names left
    // in the result.
    const ui::CommandLineRequest relative = ui::ReadCommandLine({name + "\\empty\\..", "/SE"}, parent);
    EXPECT_EQ(relative.folder, program);
    EXPECT_EQ(relative.autoMode, 2);

    EXPECT_EQ(ui::ReadCommandLine({tree + "\\no such folder"}, {}).outcome,
              ui::CommandLineOutcome::FolderMissing);
    // The folder is there, so the unknown switch alone decides the outcome.
    EXPECT_EQ(ui::ReadCommandLine({tree, "/X"}, {}).outcome, ui::CommandLineOutcome::BadSwitch);
}

// What scripts/test-windows.sh wrote of the tree with find: its rows (the folders that get
// one), each with its files, their lengths and their sizes on disk, and every file's path.
struct Expected {
    struct Row {
        int64_t files = 0;
        int64_t lengths = 0;
        int64_t disk = 0;
    };
    // Keyed by the folder's name directly below the tree. The map's order is also the sorted order
    // that the test of the rows compares with.
    std::map<std::string, Row> rows;
    std::vector<std::string> files;  // below the tree, '/' between names, sorted
};

// Splits a line at its tabs and keeps empty fields. A line without a tab comes back whole as one
// field, so the result has at least one element and the caller may read the first unchecked.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

class HostileTreeTest : public ::testing::Test {
protected:
    // Loads the expectations before each test. A skip or a fatal failure here keeps the test's
    // body from running, so the bodies can rely on a tree and at least one row.
    void SetUp() override
    {
        const QByteArray tree = qgetenv("MORVIK_WIN_TREE");
        const QByteArray expected = qgetenv("MORVIK_WIN_EXPECTED");
        if (tree.isEmpty() || expected.isEmpty())
            GTEST_SKIP() << "MORVIK_WIN_TREE and MORVIK_WIN_EXPECTED name no tree (scripts/test-windows.sh)";
        tree_ = platform::PathFromArgument(tree).toStdString();
        QByteArray bytes;
        ASSERT_EQ(platform::ReadWholeFile(platform::PathFromArgument(expected), bytes),
                  platform::ReadResult::Read);
        // A row line is "row", name, files, lengths, disk size; a file line is "file" and a path.
        // Other lines are passed over, among them the empty one that split gives after a final
        // line break.
        for (const QByteArray& line : bytes.split('\n')) {
            const std::vector<std::string> f = Fields(line.toStdString());
            if (f[0] == "row" && f.size() == 5)
                expected_.rows[f[1]] = {std::stoll(f[2]), std::stoll(f[3]), std::stoll(f[4])};
            else if (f[0] == "file" && f.size() == 2)
                expected_.files.push_back(f[1]);
        }
        // The walk's order need not be find's, so both lists are sorted before they are compared.
        std::sort(expected_.files.begin(), expected_.files.end());
        // Without rows the loops in the tests would check nothing and still pass.
        ASSERT_FALSE(expected_.rows.empty());
    }

    std::string tree_;
    Expected expected_;
};

TEST_F(HostileTreeTest, RowsAreTheFoldersThatAreNeitherHiddenNorLinks)
{
    std::vector<std::string> rows = measure::SubfolderNames(tree_);
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> expected;
    for (const auto& [name, row] : expected_.rows)
        expected.push_back(name);
    EXPECT_EQ(rows, expected);
}

TEST_F(HostileTreeTest, EachRowsCountIsFindsInBothMeasuresAndWithAnyNumberOfWalkers)
{
    // One pool serves all rows in turn, so a walker that carried something over from one count to
    // the next would show in a later row.
    for (const int walkers : {1, 4}) {
        measure::CountWalkers pool(walkers);
        for (const auto& [name, row] : expected_.rows) {
            GoOn control;
            const std::string path = tree_ + '/' + name;
            const measure::CountTotals totals = measure::CountFolder(path, control, &pool);
            EXPECT_EQ(totals.files, row.files) << name << " with " << walkers;
            EXPECT_EQ(totals.lengthBytes, row.lengths) << name << " with " << walkers;
            EXPECT_EQ(totals.diskBytes, row.disk) << name << " with " << walkers;
            // Right figures are not enough: the count must also report itself as whole.
            EXPECT_TRUE(totals.whole()) << name;
        }
    }
}

TEST_F(HostileTreeTest, KeptTreeHoldsEachRowsFiguresAsTheCountGivesThem)
{
    for (const auto& [name, row] : expected_.rows) {
        GoOn control;
        measure::CountWalkers pool(4);
        measure::TreeRecorder recorder(tree_ + '/' + name, int64_t{64} << 20);
        const measure::CountTotals totals =
            measure::CountFolder(tree_ + '/' + name, control, &pool, &recorder);
        // Taken only after the count has returned, when the recorder has been given everything.
        // The check for an empty tree has to stop the test, because node 0 is read next.
        const measure::FolderTree kept = recorder.finish();
        ASSERT_FALSE(kept.empty()) << name;
        // Node 0 is the counted folder itself, so its figures cover everything below it. They are
        // held against the count and against find's row.
        EXPECT_EQ(kept.node(0).figures.files, totals.files) << name;
        EXPECT_EQ(kept.node(0).figures.lengthBytes, row.lengths) << name;
        EXPECT_EQ(kept.node(0).figures.diskBytes, row.disk) << name;
    }
}

// Gathers what a walk reports, so that one sink can be used over several walks and compared once
// at the end.
class PathSink final : public measure::FileSink {
public:
    explicit PathSink(size_t treeLength) : treeLength_(treeLength) {}
    void fileFound(const measure::WalkedFile& file) override
    {
        // Cuts off the tree and the slash after it: with the tree "/Z:/t" of length 5, "/Z:/t/a/f"
        // is cut from 6 and leaves "a/f", the form of the expected paths.
        paths.emplace_back(file.path.substr(treeLength_ + 1));
        lengths += file.length;
    }
    void folderNotRead(std::string_view, bool, measure::Refusal) override { ++notRead; }
    void folderChanged(std::string_view) override { ++changed; }

    std::vector<std::string> paths;
    int64_t lengths = 0;
    int notRead = 0;
    int changed = 0;

private:
    size_t treeLength_;
};

TEST_F(HostileTreeTest, FileListWalkGivesEveryFileFindGivesWithItsPath)
{
    // The sink lives across all rows, as the expected file list covers the whole tree and not one
    // row.
    PathSink sink(tree_.size());
    int64_t lengths = 0;
    for (const auto& [name, row] : expected_.rows) {
        GoOn control;
        measure::Walk(tree_ + '/' + name, sink, control);
        lengths += row.lengths;
    }
    std::sort(sink.paths.begin(), sink.paths.end());
    // Comparing whole lists also catches a file given twice, which a set would hide.
    EXPECT_EQ(sink.paths, expected_.files);
    EXPECT_EQ(sink.lengths, lengths);
    EXPECT_EQ(sink.notRead, 0);
    EXPECT_EQ(sink.changed, 0);
}

TEST_F(HostileTreeTest, FolderThatIsGoneAddsNothingAndIsNoUnreadOne)
{
    GoOn control;
    // A missing folder is told apart from one that refuses to be read: nothing is added and none
    // is counted as unreadable, but the result is marked as changed during the count.
    const measure::CountTotals totals = measure::CountFolder(tree_ + "/no such folder", control);
    EXPECT_EQ(totals.files, 0);
    EXPECT_EQ(totals.diskBytes, 0);
    EXPECT_EQ(totals.unreadableFolders, 0);
    EXPECT_TRUE(totals.changedDuringCount);
}

// A list of these rows written by the unattended save, read back by the comparison's reader.
QByteArray ListText(const QByteArray& name)
{
    report::ReportRow row;
    row.caption = name;
    row.mark = 1;
    row.figures = report::RowFigures{5000, 2, true};
    row.path = "/C:/data/" + name;
    // A fixed time, so that the text depends on the name alone.
    const QDateTime now(QDate(2027, 1, 2), QTime(20, 1, 20));
    return report::JoinLinesCrLf(report::ResultListLines({row}, true, QStringLiteral("100"), now));
}

TEST(WinSavedListTest, WrittenInTheAnsiCodePageWhenEveryNameFitsElseInUtf8WithAMark)
{
    // The bytes expected below hold only in code page 932, so any other stops the test at once.
    ASSERT_EQ(GetACP(), 932u) << "run with LANG=ja_JP.UTF-8: Wine's Japanese code page";
    const QByteArray japanese = ListText("写真");
    const QByteArray ansi = platform::TextFileBytes(japanese);
    EXPECT_TRUE(ansi.contains("\x8e\xca\x90\x5e")) << "写真 in CP932";
    EXPECT_TRUE(ansi.contains("\r\n"));
    EXPECT_EQ(platform::TextFromFileBytes(ansi), japanese);

    const QByteArray hangul = ListText("\xED\x95\x9C\xEA\xB8\x80");  // no place in CP932
    const QByteArray marked = platform::TextFileBytes(hangul);
    // After the mark come the same UTF-8 bytes as before, unconverted.
    EXPECT_TRUE(marked.startsWith("\xEF\xBB\xBF" + hangul));
    EXPECT_EQ(platform::TextFromFileBytes(marked), hangul);

    // The reader gets the file's raw bytes, so it must tell the two encodings apart itself and
    // find the same figures in both.
    for (const QByteArray& written : {ansi, marked}) {
        const std::optional<report::ResultList> list = report::ParseResultList(written);
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->folders.size(), 1u);
        EXPECT_TRUE(list->onDisk);
        EXPECT_EQ(list->folders[0].files, 2);
        EXPECT_EQ(list->folders[0].bytes, 5000);
        EXPECT_TRUE(report::StartsAsResultList(written));
    }
}

// The list reader looks at a file's start, then reads on from the same opening; a file known
// too large is refused by its length before it is read.
TEST(WinSavedListTest, ReadInPartsFromOneOpening)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = platform::PathFromQt(dir.filePath(QStringLiteral("list.txt")));
    QByteArray text = ListText("a");
    // Each added line is 32 bytes, so 200 KiB (204,800 bytes) takes about 6,400 of them, well
    // above the 1,000 folders asked for below.
    while (text.size() < 200 * 1024)  // past the start the reader looks at first
        text += "*\ta\t5000\t4\t0\t0.00\t2\t/C:/data/a\r\n";
    ASSERT_EQ(platform::WriteWholeFile(path, text, platform::FileAccess::OwnerOnly),
              platform::WholeFileResult::Written);

    platform::FileReader file(path, platform::FileReader::Wait::No);
    ASSERT_TRUE(file.opened());
    EXPECT_EQ(file.knownSize(), text.size());
    QByteArray read;
    ASSERT_EQ(file.readUpTo(10, read), platform::ReadResult::Read);
    EXPECT_EQ(read, text.first(10));
    // The limit counts from the start of the file, not from where the last read ended: the result
    // holds the first 10 bytes as well. It is one more than the file has, and reaching the end
    // early still counts as read.
    ASSERT_EQ(file.readUpTo(text.size() + 1, read), platform::ReadResult::Read);
    EXPECT_EQ(read, text);

    const report::ReadResultList list = report::ReadResultListFile(path);
    ASSERT_TRUE(list.list.has_value()) << list.failure.toStdString();
    EXPECT_GT(list.list->folders.size(), 1000u);

    // A file that cannot be opened does not fail at construction; the reader says so through
    // opened() and again on each read.
    platform::FileReader missing(path + ".none", platform::FileReader::Wait::No);
    EXPECT_FALSE(missing.opened());
    EXPECT_EQ(missing.readUpTo(10, read), platform::ReadResult::CannotOpen);
}

// Names on Windows can hold the characters that reorder text as well: a report or a message
// shows them as '?', as on Linux; a name in the ANSI code page keeps its bytes.
TEST(WinDisplayNameTest, ControlsAndReorderingCharactersShowAsQuestionMarks)
{
    const QByteArray reversed = "a\xE2\x80\xAEtxt.exe\tb";  // U+202E, then a tab
    // This function works on bytes: the character's three bytes become three question marks and
    // the length stays the same. DisplayText, below, shows one for the whole character.
    EXPECT_EQ(platform::ControlsAsQuestionMarks(reversed), QByteArray("a???txt.exe?b"));
    // The literal is in two parts because a hex escape takes every hex digit that follows, and the
    // "e" of "exe" would become part of it.
    EXPECT_EQ(platform::DisplayText("\xE2\x80\xAE"
                                    "exe"),
              QStringLiteral("?exe"));
    // These bytes are not valid UTF-8, so they are read in the ANSI code page.
    EXPECT_EQ(platform::DisplayText("\x8e\xca\x90\x5e"), QStringLiteral("写真")) << "CP932";
}

// What a person reads of a path is in the system's form; the program's form stays in files.
TEST(WinDisplayNameTest, PathsReadAsTheSystemWritesThem)
{
    EXPECT_EQ(platform::PathText("/Z:/tmp/写真"), QStringLiteral("Z:\\tmp\\写真"));
    EXPECT_EQ(platform::PathText("/C:"), QStringLiteral("C:\\"));
    EXPECT_EQ(platform::PathText("/"), QStringLiteral("/")) << "the root that lists the drives";
    EXPECT_EQ(platform::PathText("a"), QStringLiteral("a")) << "a name alone";
    // Both rules at once: the path takes the system's form and the tab becomes a question mark.
    EXPECT_EQ(platform::NameForMessage("/C:/a\tb"), QStringLiteral("C:\\a?b"));
}

// The news of a folder made in the watched folder comes through the message processing; the
// root, which lists the drives, is no folder to watch.
TEST(WinFolderWatchTest, TellsOfASubfolderMadeAndWatchesNoRoot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int news = 0;
    platform::FolderWatch watch([&news] { ++news; });
    // The watch has to stand before the folder is made, or there would be no change left to tell
    // of.
    ASSERT_TRUE(watch.watch(platform::PathFromQt(folder.path())));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("新しい資料")));
    const QDeadlineTimer deadline(20'000);
    // The callback runs from the event processing, so the test must keep it going. It stops at the
    // first news, or after 20 seconds without any.
    while (news == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    // More than one notice for one new folder is allowed.
    EXPECT_GT(news, 0);
    EXPECT_FALSE(watch.watch("/"));
}

TEST(WinRegionalTest, FiguresFollowTheSystemsRegionalSettings)
{
    const report::FigureCells cells = report::FigureTexts(1234567890, 12345);
    // The separator is asked of the system and not written as a comma, so the test holds under any
    // regional setting. With a comma the text looked for is "1,234,".
    const QString thousands = platform::Regional().thousandsSeparator;
    EXPECT_TRUE(cells[0].contains(QStringLiteral("1") + thousands + QStringLiteral("234") + thousands))
        << cells[0].toStdString();
    // Only the sign of the comparison has a meaning here, not its size.
    EXPECT_EQ(platform::CompareNames(QStringLiteral("a"), QStringLiteral("b")) < 0, true);
    EXPECT_EQ(platform::CompareIgnoringCase(QStringLiteral("ABC"), QStringLiteral("abc")), 0);
}

}  // namespace
