// Result lists read back from their text and compared, without a window: the lists below are
// written as the program writes them under each locale.
#include "platform/Regional.h"
#include "report/Comparison.h"
#include "report/ResultList.h"
#include "tests/test_support.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kColumns = "Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath";
const QByteArray kChangeColumns =
    "Change\tFolder\tOldBytes\tNewBytes\tDiffBytes\tDiff%\tOldCount\tNewCount\tPath";

QByteArray ListText(const QByteArray& title, const QList<QByteArray>& rows)
{
    QByteArray text = title + "\r\n" + kColumns + "\r\n";
    for (const QByteArray& row : rows)
        text += row + "\r\n";
    return text;
}

// The small fixture: "grown" grew, "new" is new, "removed" went, "same" stayed.
const QByteArray kOlder =
    ListText("2026/12/01 9:00:00 【 ディスク上のサイズ 】",
             {"*\tgrown\t1000\t1\t0\t0.00\t2\t/data/grown", "*\tremoved\t700\t1\t0\t0.00\t1\t/data/removed",
              "*\tsame\t5000\t5\t0\t0.00\t3\t/data/same"});
const QByteArray kNewer = ListText("2026/12/16 9:00:00 【 ディスク上のサイズ 】",
                                   {"[ OK (100MB)]\tgrown\t3000\t3\t0\t0.00\t4\t/data/grown",
                                    "[Over(1,000MB)]\tnew\t2500\t2\t0\t0.00\t1\t/data/new",
                                    "*\tsame\t5000\t5\t0\t0.00\t3\t/data/same"});

report::ResultList Parsed(const QByteArray& text)
{
    std::optional<report::ResultList> list = report::ParseResultList(text);
    EXPECT_TRUE(list.has_value()) << text.toStdString();
    return list.value_or(report::ResultList{});
}

// What the Windows program saves: the same text in code page 932, or in UTF-8 after a
// byte-order mark where a name has no place in it. Both read as the UTF-8 list reads.
TEST(ResultListEncodings, ListsOfTheWindowsProgramReadAsTheSameList)
{
    const QByteArray utf8 = ListText("2027/01/02 20:01:20 【 ディスク上のサイズ 】",
                                     {"*\t写真\t12288\t12\t0\t0.00\t2\t/C:/Users/a/写真"});
    QStringEncoder toCp932("Shift_JIS");
    ASSERT_TRUE(toCp932.isValid());
    const QByteArray cp932 = toCp932.encode(QString::fromUtf8(utf8));
    ASSERT_FALSE(toCp932.hasError());
    ASSERT_NE(cp932, utf8);
    const report::ResultList expected = Parsed(utf8);
    for (const QByteArray& written : {cp932, QByteArray("\xEF\xBB\xBF") + utf8}) {
        EXPECT_TRUE(report::StartsAsResultList(written));
        const report::ResultList read = Parsed(written);
        EXPECT_EQ(read.title, expected.title);
        ASSERT_EQ(read.folders.size(), 1u);
        EXPECT_EQ(read.folders[0].folder, expected.folders[0].folder);
        EXPECT_EQ(read.folders[0].path, expected.folders[0].path);
        EXPECT_EQ(read.folders[0].bytes, 12288);
    }
}

class Comparison : public ::testing::Test {
protected:
    void SetUp() override { platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan)); }
    void TearDown() override { platform::ClearRegionalLocale(); }
};

TEST_F(Comparison, OneLinePerFolderLargestGrowthFirst)
{
    EXPECT_EQ(report::ComparisonLines(Parsed(kOlder), Parsed(kNewer)),
              (QList<QByteArray>{"前回: 2026/12/01 9:00:00 【 ディスク上のサイズ 】",
                                 "今回: 2026/12/16 9:00:00 【 ディスク上のサイズ 】", kChangeColumns,
                                 "追加\tnew\t\t2500\t+2500\t\t\t1\t/data/new",
                                 "+\tgrown\t1000\t3000\t+2000\t+200.0\t2\t4\t/data/grown",
                                 "=\tsame\t5000\t5000\t0\t0.0\t3\t3\t/data/same",
                                 "削除\tremoved\t700\t\t-700\t-100.0\t1\t\t/data/removed"}));
}

// Lists counted in different measures are compared all the same, under a warning line.
TEST_F(Comparison, DifferentMeasuresGiveAWarningLine)
{
    QByteArray older = kOlder;
    older.replace("ディスク上のサイズ", "ファイルサイズ");
    const QList<QByteArray> lines = report::ComparisonLines(Parsed(older), Parsed(kNewer));
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[2], "警告: 前回はファイルサイズ、今回はディスク上のサイズで集計した一覧です。"
                        "増減には測り方の違いも含まれます。");
    EXPECT_EQ(lines[3], kChangeColumns);
    EXPECT_EQ(lines[4], "追加\tnew\t\t2500\t+2500\t\t\t1\t/data/new");
    EXPECT_EQ(report::ComparisonLines(Parsed(kOlder), Parsed(kOlder))[2], kChangeColumns);
}

// Titles and figures as each locale writes them (the GB figure keeps its decimal separator,
// the others have lost their thousands separators), line ends as written or as an editor may
// save them, a byte-order mark, rows never counted, a list of no rows.
TEST_F(Comparison, ListsFromEveryLocaleAndMeasureAreReadBack)
{
    const struct {
        QByteArray text;
        bool onDisk;
        std::vector<report::ListedFolder> folders;
    } cases[] = {
        {ListText("2026/12/16 9:05:07 【 ディスク上のサイズ 】",
                  {"[Over(1,000MB)]\tbig\t1234567890\t1205633\t1177\t1.15\t12345\t/data/big"}),
         true,
         {{"big", "/data/big", 1234567890, 12345}}},
        {ListText("12/16/26 9:05:07 AM 【 ファイルサイズ 】",
                  {"*\tbig\t1234567890\t1205633\t1177\t1.15\t12345\t/data/big"}),
         false,
         {{"big", "/data/big", 1234567890, 12345}}},
        {ListText("16.12.26 09:05:07 【 ディスク上のサイズ 】",
                  {"[ OK (1.000MB)]\tbig\t1234567890\t1205633\t1177\t1,15\t12345\t/data/big",
                   "*\tnie gezählt\t\t\t\t\t\t/data/nie gezählt"}),
         true,
         {{"big", "/data/big", 1234567890, 12345}, {"nie gezählt", "/data/nie gezählt", {}, {}}}},
        {"2026/12/16 【 ファイルサイズ 】\nMark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath\n"
         "*\t\x83\x65?x\t0\t0\t0\t0.00\t0\t/\x83\x65?x\n\n",
         false,
         {{"\x83\x65?x", "/\x83\x65?x", 0, 0}}},
        {"\xEF\xBB\xBF" + ListText("2026/12/16 【 ディスク上のサイズ 】", {}), true, {}},
    };
    for (const auto& c : cases) {
        const report::ResultList list = Parsed(c.text);
        EXPECT_EQ(list.onDisk, c.onDisk);
        ASSERT_EQ(list.folders.size(), c.folders.size()) << c.text.toStdString();
        for (size_t i = 0; i < c.folders.size(); ++i) {
            EXPECT_EQ(list.folders[i].folder, c.folders[i].folder);
            EXPECT_EQ(list.folders[i].path, c.folders[i].path);
            EXPECT_EQ(list.folders[i].bytes, c.folders[i].bytes);
            EXPECT_EQ(list.folders[i].files, c.folders[i].files);
        }
        EXPECT_TRUE(report::StartsAsResultList(c.text.left(c.text.indexOf("Path") + 4)));
    }
}

TEST_F(Comparison, TextsThatAreNoResultListAreRefused)
{
    const QByteArray title = "2026/12/16 9:05:07 【 ディスク上のサイズ 】";
    const QByteArray row = "*\tbig\t1234\t1\t0\t0.00\t3\t/data/big";
    const QByteArray cases[] = {
        "",
        "just some text\r\n",
        title + "\r\n",
        ListText("2026/12/16 9:05:07", {row}),
        ListText("【 ディスク上のサイズ 】", {row}),
        title + "\r\nMark\tFolder\tBytes\tKB\tMB\tGB\tCount\r\n" + row + "\r\n",
        // A file list, which starts with a header line in brackets.
        "[ big (ディスク上のサイズ : 1,234 B  1 KB  0 MB  0.00 GB)( /data/big ) ]\r\n/data/big/a.txt\r\n",
        ListText(title, {"*\tbig\t1234\t1\t0\t0.00\t3"}),
        ListText(title, {row + "\textra"}),
        ListText(title, {"*\tbig\t1,234\t1\t0\t0.00\t3\t/data/big"}),
        ListText(title, {"*\tbig\t-1234\t1\t0\t0.00\t3\t/data/big"}),
        ListText(title, {"*\tbig\t99999999999999999999\t1\t0\t0.00\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t\t\t\t\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t\t3\t/data/big"}),
        ListText(title, {"ok\tbig\t1234\t1\t0\t0.00\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t0.00\t3\tdata/big"}),
        ListText(title, {"*\t\t1234\t1\t0\t0.00\t3\t/data/big"}),
        ListText(title, {row, "", row}),
        // Cut off: inside the last row, or before its line end.
        ListText(title, {row, row}).chopped(9),
        ListText(title, {row}).chopped(2),
        ListText(title, {row}).chopped(1),
        // A GB figure that is no figure.
        ListText(title, {"*\tbig\t1234\t1\t0\t0NaN\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t1e5\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t0.\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t.00\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t0.0.0\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t0 00\t3\t/data/big"}),
        // No decimal separator, or one that is neither '.' nor ',' (U+066B, a full stop of CJK).
        ListText(title, {"*\tbig\t1234\t1\t0\t0\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t0\xD9\xAB"
                         "00\t3\t/data/big"}),
        ListText(title, {"*\tbig\t1234\t1\t0\t0\u3002"
                         "00\t3\t/data/big"}),
    };
    for (const QByteArray& text : cases)
        EXPECT_FALSE(report::ParseResultList(text).has_value()) << text.toStdString();
    EXPECT_FALSE(report::StartsAsResultList(cases[5]));
    EXPECT_FALSE(report::StartsAsResultList(cases[6]));
}

// Per cent to one decimal, halves away from zero, with the regional decimal separator; no per
// cent without old bytes to measure against; folders not counted on one side come last. Rows
// of the same path (names whose control characters both became '?') pair up in order.
TEST_F(Comparison, FiguresOfEveryKindOfChange)
{
    const report::ResultList older =
        Parsed(ListText("2026/12/01 【 ディスク上のサイズ 】",
                        {"*\tthird\t3\t0\t0\t0.00\t1\t/d/third", "*\tempty\t0\t0\t0\t0.00\t0\t/d/empty",
                         "*\tuncounted\t\t\t\t\t\t/d/uncounted", "*\tlater\t\t\t\t\t\t/d/later",
                         "*\ttiny\t3000\t3\t0\t0.00\t1\t/d/tiny", "*\ta?b\t10\t0\t0\t0.00\t1\t/d/a?b",
                         "*\ta?b\t20\t0\t0\t0.00\t1\t/d/a?b"}));
    const report::ResultList newer =
        Parsed(ListText("2026/12/16 【 ディスク上のサイズ 】",
                        {"*\tthird\t4\t0\t0\t0.00\t1\t/d/third", "*\tempty\t10\t0\t0\t0.00\t1\t/d/empty",
                         "*\tuncounted\t9\t0\t0\t0.00\t1\t/d/uncounted", "*\tlater\t\t\t\t\t\t/d/later",
                         "*\ttiny\t2999\t3\t0\t0.00\t1\t/d/tiny", "*\ta?b\t11\t0\t0\t0.00\t1\t/d/a?b",
                         "*\ta?b\t20\t0\t0\t0.00\t1\t/d/a?b"}));
    const QList<QByteArray> rows = report::ComparisonLines(older, newer).mid(3);
    EXPECT_EQ(rows, (QList<QByteArray>{
                        "+\tempty\t0\t10\t+10\t\t0\t1\t/d/empty", "+\ta?b\t10\t11\t+1\t+10.0\t1\t1\t/d/a?b",
                        "+\tthird\t3\t4\t+1\t+33.3\t1\t1\t/d/third", "=\ta?b\t20\t20\t0\t0.0\t1\t1\t/d/a?b",
                        "-\ttiny\t3000\t2999\t-1\t0.0\t1\t1\t/d/tiny", "未集計\tlater\t\t\t\t\t\t\t/d/later",
                        "未集計\tuncounted\t\t9\t\t\t\t1\t/d/uncounted"}));

    platform::SetRegionalLocale(QLocale(QLocale::German, QLocale::Germany));
    const report::ResultList small =
        Parsed(ListText("x 【 ディスク上のサイズ 】", {"*\tg\t8\t0\t0\t0,00\t1\t/g"}));
    const report::ResultList grown =
        Parsed(ListText("y 【 ディスク上のサイズ 】", {"*\tg\t9223372036854775807\t0\t0\t0,00\t1\t/g"}));
    EXPECT_EQ(report::ComparisonLines(small, grown).last(),
              "+\tg\t8\t9223372036854775807\t+9223372036854775799\t+115292150460684697487,5\t1\t1\t/g");
}

// A crafted list cannot send escape sequences to the terminal nor turn text round on it: the
// title, names and paths come out with their control characters (C1 ones and those that
// reorder text too) as '?'.
TEST_F(Comparison, ControlCharactersComeOutAsQuestionMarks)
{
    const report::ResultList crafted =
        Parsed(ListText("\x1b]0;owned\x07\x1b[2J 【 ディスク上のサイズ 】",
                        {"*\tgrown\x1b[2J\t3000\t3\t0\t0.00\t4\t/data/grown\x1b]0;x\x07",
                         "*\tbell\x07\t1\t0\t0\t0.00\t1\t/\x7f",
                         // A right-to-left override and a C1 control sequence introducer.
                         "*\tgpj.\u202Eexe\t2\t0\t0\t0.00\t1\t/d/\u202Eexe\xc2\x9b"
                         "2J"}));
    QByteArray all;
    for (const QByteArray& line : report::ComparisonLines(Parsed(kOlder), crafted))
        all += line + '\n';
    EXPECT_TRUE(all.contains("今回: ?]0;owned??[2J 【")) << all.toStdString();
    EXPECT_TRUE(all.contains("\tgrown?[2J\t\t3000\t+3000\t\t\t4\t/data/grown?]0;x?\n")) << all.toStdString();
    EXPECT_TRUE(all.contains("\tbell?\t\t1\t+1\t\t\t1\t/?\n")) << all.toStdString();
    EXPECT_TRUE(all.contains("\tgpj.???exe\t\t2\t+2\t\t\t1\t/d/???exe??2J\n")) << all.toStdString();
    for (const char c : all)
        EXPECT_TRUE(c == '\t' || c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

// A count that saturated (its sum reached the largest figure it holds) is written with its
// every digit and the sign of a figure that is not the whole, and reads back as written.
TEST_F(Comparison, ASaturatedRowIsWrittenSoThatItReadsBack)
{
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    const report::ReportRow saturated{"huge", 0, report::RowFigures{kLargest, 3, false}, "/d/huge"};
    QByteArray text;
    for (const QByteArray& line : report::ResultListLines({saturated}, false, QStringLiteral("100"),
                                                          QDateTime(QDate(2026, 12, 16), QTime(9, 0))))
        text += line + "\r\n";
    const report::ResultList list = Parsed(text);
    ASSERT_EQ(list.folders.size(), 1u);
    EXPECT_EQ(list.folders[0].bytes, kLargest);
    EXPECT_TRUE(list.folders[0].unreadable);
}

// A row whose tree held folders that could not be read is written with the unreadable sign
// after its name; compared, its figures are lower bounds ("≥"), the change a bound ("≥", "≤")
// marked " ※", its direction claimed only where the bound settles it (a partial total of 0 is
// no shrink), and nothing known of the change between two bounds.
TEST_F(Comparison, RowsNotReadWholeCompareWithTheirFiguresAsLowerBounds)
{
    report::ReportRow unreadable{"locked", 0, report::RowFigures{0, 0, false}, "/d/locked"};
    report::ReportRow partly{"partly", 0, report::RowFigures{10, 1, false}, "/d/partly"};
    report::ReportRow whole{"whole", 0, report::RowFigures{10, 1, true}, "/d/whole"};
    const QList<QByteArray> written =
        report::ResultListLines({unreadable, partly, whole}, true, QStringLiteral("100"),
                                QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    ASSERT_EQ(written.size(), 5);
    EXPECT_EQ(written[2], "*\tlocked ※\t0\t0\t0\t0.00\t0\t/d/locked");
    EXPECT_EQ(written[4], "*\twhole\t10\t0\t0\t0.00\t1\t/d/whole");
    QByteArray text;
    for (const QByteArray& line : written)
        text += line + "\r\n";
    const report::ResultList now = Parsed(text);
    ASSERT_EQ(now.folders.size(), 3u);
    EXPECT_TRUE(now.folders[0].unreadable);
    EXPECT_FALSE(now.folders[2].unreadable);
    // The table is compared as this list, made from its numbers rather than read back.
    const report::ResultList table =
        report::ResultListOf({unreadable, partly, whole}, true, QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
    EXPECT_EQ(table.title, now.title);
    EXPECT_EQ(table.onDisk, now.onDisk);
    ASSERT_EQ(table.folders.size(), now.folders.size());
    for (size_t i = 0; i < table.folders.size(); ++i) {
        EXPECT_EQ(table.folders[i].folder, now.folders[i].folder);
        EXPECT_EQ(table.folders[i].path, now.folders[i].path);
        EXPECT_EQ(table.folders[i].bytes, now.folders[i].bytes);
        EXPECT_EQ(table.folders[i].files, now.folders[i].files);
        EXPECT_EQ(table.folders[i].unreadable, now.folders[i].unreadable);
    }

    const report::ResultList before = Parsed(
        ListText("2026/12/01 【 ディスク上のサイズ 】",
                 {"*\tlocked\t5000\t5\t0\t0.00\t3\t/d/locked", "*\tpartly ※\t8\t0\t0\t0.00\t1\t/d/partly",
                  "*\twhole\t8\t0\t0\t0.00\t1\t/d/whole", "*\tgone ※\t7\t0\t0\t0.00\t1\t/d/gone"}));
    EXPECT_EQ(report::ComparisonLines(before, now).mid(3),
              (QList<QByteArray>{"+\twhole\t8\t10\t+2\t+25.0\t1\t1\t/d/whole",
                                 "削除 ※\tgone ※\t≥7\t\t≤-7\t≤-100.0\t≥1\t\t/d/gone",
                                 "※\tlocked ※\t5000\t≥0\t≥-5000\t≥-100.0\t3\t≥0\t/d/locked",
                                 "※\tpartly ※\t≥8\t≥10\t\t\t≥1\t≥1\t/d/partly"}));
    const report::ResultList grown =
        Parsed(ListText("2026/12/01 【 ディスク上のサイズ 】", {"*\tlocked\t0\t0\t0\t0.00\t0\t/d/locked"}));
    EXPECT_TRUE(report::ComparisonLines(grown, now).contains("※\tlocked ※\t0\t≥0\t≥0\t\t0\t≥0\t/d/locked"))
        << "a bound of no growth tells no direction";
    const report::ResultList big =
        Parsed(ListText("2026/12/01 【 ディスク上のサイズ 】", {"*\tpartly\t1\t0\t0\t0.00\t1\t/d/partly"}));
    EXPECT_TRUE(
        report::ComparisonLines(big, now).contains("+ ※\tpartly ※\t1\t≥10\t≥+9\t≥+900.0\t1\t≥1\t/d/partly"))
        << "at least a growth";
}

// A file is read as a result list, or refused with a message that names it, without being read
// whole when its start already shows that it is none.
TEST_F(Comparison, FilesAreReadOrRefusedByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray list = folder + "/2026-1216_090507.txt";
    const QByteArray other = folder + "/other.txt";
    const QByteArray fifo = folder + "/fifo";
    test_support::WriteFile(list, kNewer);
    test_support::WriteFile(other, "2026/12/16\r\nnot a list\r\n");
    // Beyond the bound, refused unread whatever it holds (sparse: no disk taken).
    const QByteArray huge = folder + "/huge.txt";
    test_support::WriteFile(huge, kNewer);
    ASSERT_EQ(::truncate(huge.constData(), report::kMaxResultListBytes + 1), 0);
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    const report::ReadResultList read = report::ReadResultListFile(list);
    ASSERT_TRUE(read.list.has_value());
    EXPECT_EQ(read.list->folders.size(), 3u);
    EXPECT_TRUE(read.failure.isEmpty());

    const struct {
        QByteArray path;
        QString failure;
    } refused[] = {
        {other, QString::fromUtf8(other) + QStringLiteral(" は結果一覧ではありません")},
        {fifo, QString::fromUtf8(fifo) + QStringLiteral(" は結果一覧ではありません")},
        {"/dev/zero", QStringLiteral("/dev/zero は結果一覧ではありません")},
        {folder + "/missing.txt", QStringLiteral("ファイル %1/missing.txt は開けません").arg(dir.path())},
        {folder, QString::fromUtf8(folder) + QStringLiteral(": ストリームからの読み込みに失敗しました")},
        {huge, QString::fromUtf8(huge) + QStringLiteral(" は結果一覧としては大きすぎます（64 MB まで）")},
    };
    for (const auto& c : refused) {
        const report::ReadResultList r = report::ReadResultListFile(c.path);
        EXPECT_FALSE(r.list.has_value()) << c.path.toStdString();
        EXPECT_EQ(r.failure, c.failure);
    }
}

// Writes `text` on a thread of its own into the descriptor that `open` gives, then closes it.
// A reader that stops early makes the write fail (SIGPIPE is blocked on that thread).
class Writer {
public:
    Writer(std::function<int()> open, QByteArray text)
        : thread_([open = std::move(open), text = std::move(text)] {
              sigset_t pipe;
              sigemptyset(&pipe);
              sigaddset(&pipe, SIGPIPE);
              pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
              const int fd = open();
              for (qsizetype done = 0; fd >= 0 && done < text.size();) {
                  const ssize_t n =
                      ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
                  if (n <= 0)
                      break;
                  done += n;
              }
              ::close(fd);
          })
    {
    }
    ~Writer() { thread_.join(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

private:
    std::thread thread_;
};

// A list named on the command line may be a pipe (`<(cat list.txt)`) or a FIFO: it is read
// once, from one opening, and bounded as a file is.
TEST_F(Comparison, AListFromAPipeOrAFifoIsReadOnceAndBounded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.path()) + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QByteArray tooLarge = kNewer;
    while (tooLarge.size() <= report::kMaxResultListBytes)
        tooLarge += "*\tsame\t5000\t5\t0\t0.00\t3\t/data/same\r\n";
    for (const bool isFifo : {false, true}) {
        for (const bool large : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (isFifo ? "FIFO" : "pipe") << (large ? ", too large" : ""));
            int ends[2] = {-1, -1};
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            const QByteArray path = isFifo ? fifo : "/proc/self/fd/" + QByteArray::number(ends[0]);
            const int writeEnd = ends[1];
            std::optional<Writer> writer;
            writer.emplace([&] { return isFifo ? ::open(fifo.constData(), O_WRONLY | O_CLOEXEC) : writeEnd; },
                           large ? tooLarge : kNewer);
            if (isFifo)
                ::close(writeEnd);

            const report::ReadResultList read =
                report::ReadResultListFile(path, platform::FileReader::Wait::ForWriter);
            ::close(ends[0]);
            writer.reset();
            if (large) {
                EXPECT_FALSE(read.list.has_value());
                EXPECT_EQ(read.failure, QString::fromUtf8(path) +
                                            QStringLiteral(" は結果一覧としては大きすぎます（64 MB まで）"));
            } else {
                ASSERT_TRUE(read.list.has_value()) << read.failure.toStdString();
                EXPECT_EQ(read.list->folders.size(), 3u);
            }
        }
    }
}

}  // namespace
