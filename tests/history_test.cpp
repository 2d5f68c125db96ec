// Saved result lists joined into sizes over time, without a window: the lists below are
// written as the program writes them under each locale.
#include "platform/Regional.h"
#include "report/History.h"
#include "tests/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ListText(const QByteArray& title, const QList<QByteArray>& rows)
{
    QByteArray text = title + "\r\n" + report::ResultListColumnLine() + "\r\n";
    for (const QByteArray& row : rows)
        text += row + "\r\n";
    return text;
}

const QByteArray kDisk = " 【 ディスク上のサイズ 】";
const QByteArray kFile = " 【 ファイルサイズ 】";

const QByteArray kMixedMeasures =
    "警告: "
    "ディスク上のサイズとファイルサイズで集計した一覧が混ざっています。推移には測り方の違いも含まれます。";

struct ListFile {
    QByteArray name;
    QByteArray text;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    }
    void TearDown() override { platform::ClearRegionalLocale(); }

    QByteArray Path(const QByteArray& name) const { return QFile::encodeName(dir_.path()) + "/" + name; }
    // The files in a folder of their own under the test's folder; its path.
    QByteArray Folder(const QByteArray& name, const std::vector<ListFile>& files) const
    {
        QByteArray folder = Path(name);
        test_support::MakeFolder(folder);
        for (const ListFile& f : files)
            test_support::WriteFile(folder + "/" + f.name, f.text);
        return folder;
    }

    QTemporaryDir dir_;
};

// Three to five lists as nights of counting leave them, read from their folder or named one
// by one in any order: columns by the lists' own dates, rows largest in the newest list first.
TEST_F(HistoryTest, ListsJoinedByFolderOverTime)
{
    const struct {
        const char* what;
        std::vector<ListFile> files;
        bool named;  // the files named one by one, in the order given, instead of their folder
        QList<QByteArray> lines;
    } cases[] = {
        {"a folder appears, one goes, one is not counted, one is not read whole",
         {{"2026-1201_030000.txt",
           ListText("2026/12/01 3:00:00" + kDisk,
                    {"*\ta\t100\t0\t0\t0.00\t1\t/d/a", "*\tgone\t50\t0\t0\t0.00\t1\t/d/gone",
                     "*\tb\t10\t0\t0\t0.00\t1\t/d/b"})},
          {"2026-1208_030000.txt",
           ListText("2026/12/08 3:00:00" + kDisk, {"*\ta\t200\t0\t0\t0.00\t1\t/d/a", "*\tb\t\t\t\t\t\t/d/b",
                                                   "*\tgone ※\t60\t0\t0\t0.00\t1\t/d/gone"})},
          {"2026-1216_030000.txt",
           ListText("2026/12/16 3:00:00" + kDisk,
                    {"*\ta\t300\t0\t0\t0.00\t1\t/d/a", "*\tb\t30\t0\t0\t0.00\t1\t/d/b",
                     "[Over(0MB)]\tnew\t400\t0\t0\t0.00\t1\t/d/new"})},
          {"notes.txt", "not a list\r\n"}},
         false,
         {"推移: 結果一覧 3 件（2026-12-01 03:00:00 〜 2026-12-16 03:00:00）",
          "Folder\tPath\t2026-12-01 03:00:00\t2026-12-08 03:00:00\t2026-12-16 03:00:00",
          "new\t/d/new\t\t\t400", "a\t/d/a\t100\t200\t300", "b\t/d/b\t10\t\t30", "gone\t/d/gone\t50\t≥60\t"}},
        {"measures mixed and the top folder renamed, named newest first",
         {{"late.txt", ListText("2026/12/03" + kFile, {"*\ta\t7\t0\t0\t0.00\t1\t/data2/a"})},
          {"early.txt", ListText("2026/12/02 23:59:59" + kDisk, {"*\ta\t5\t0\t0\t0.00\t1\t/data/a"})}},
         true,
         {"推移: 結果一覧 2 件（2026-12-02 23:59:59 〜 2026-12-03 00:00:00）", kMixedMeasures,
          "警告: 集計したフォルダが一覧によって違います: /data、/data2",
          "Folder\tPath\t2026-12-02 23:59:59\t2026-12-03 00:00:00", "a\t/data2/a\t\t7", "a\t/data/a\t5\t"}},
        {"Shift-JIS names, German and Japanese figures and dates, a name changed in the newest",
         {{"2026-1210_090000.txt",
           ListText(
               "10.12.26 09:00:00" + kDisk,
               {"[ OK (1.000MB)]\t\x83\x65\x83\x58\x83\x67\t1234567890\t1205633\t1177\t1,15\t3\t/d/\x83\x65",
                "*\tx\t2048\t2\t0\t0,00\t1\t/d/x"})},
          {"2026-1211_090000.txt",
           ListText(
               "2026/12/11 9:00:00" + kDisk,
               {"[ OK (1,000MB)]\t\x83\x65\x83\x58\x83\x67\t1234567999\t1205633\t1177\t1.15\t3\t/d/\x83\x65",
                "*\ty\t4096\t4\t0\t0.00\t1\t/d/x"})}},
         false,
         {"推移: 結果一覧 2 件（2026-12-10 09:00:00 〜 2026-12-11 09:00:00）",
          "Folder\tPath\t2026-12-10 09:00:00\t2026-12-11 09:00:00",
          "\x83\x65\x83\x58\x83\x67\t/d/\x83\x65\t1234567890\t1234567999", "y\t/d/x\t2048\t4096"}},
    };
    for (const auto& c : cases) {
        const QByteArray folder = Folder(QByteArray::number(&c - cases), c.files);
        QList<QByteArray> arguments{folder};
        if (c.named) {
            arguments.clear();
            for (const ListFile& f : c.files)
                arguments.append(folder + "/" + f.name);
        }
        const report::HistoryRead read = report::ReadHistory(arguments);
        EXPECT_TRUE(read.failure.isEmpty()) << c.what << ": " << read.failure.toStdString();
        EXPECT_EQ(report::HistoryLines(read.history), c.lines) << c.what;
    }
}

// A title's date written under one region is read back under another; where no format reads
// it, the saved list's file name tells the time.
TEST_F(HistoryTest, DatesReadFromTitlesOfEveryRegionOrFromTheFileName)
{
    const QDateTime when(QDate(2026, 12, 16), QTime(21, 5, 7));
    for (const QLocale& writer :
         {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::Japanese, QLocale::Japan), QLocale::c()}) {
        platform::SetRegionalLocale(writer);
        const QByteArray title = platform::DateTimeText(when).toUtf8() + kDisk;
        platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        EXPECT_EQ(report::ListDateTime(title, "list.txt"), when) << title.toStdString();
    }
    EXPECT_EQ(report::ListDateTime("いつか" + kDisk, "2026-1216_210507_2.txt"), when);
    EXPECT_FALSE(report::ListDateTime("いつか" + kDisk, "list.txt").isValid());
}

// What is not a whole result list, or names none, is refused with a message naming it.
TEST_F(HistoryTest, BadInputIsRefusedWithAMessage)
{
    const QByteArray list = ListText("2026/12/16 9:00:00" + kDisk, {"*\ta\t1\t0\t0\t0.00\t1\t/d/a"});
    const QByteArray good = Path("good.txt");
    test_support::WriteFile(good, list);
    const QByteArray truncated = Path("2026-1216_090000.txt");
    test_support::WriteFile(truncated, list.chopped(5));
    const QByteArray huge = Path("huge.txt");
    test_support::WriteFile(huge, list);
    ASSERT_EQ(::truncate(huge.constData(), qsizetype{100} * 1000 * 1000), 0);
    const QByteArray fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray empty = Folder("empty", {});
    // Only files of a saved list's name that are nothing like one: passed over, noted.
    const QByteArray others = Folder("others", {{"2026-1201_000000.txt", "notes\r\n"}});
    ASSERT_EQ(::mkfifo(others + "/2026-1202_000000.txt", 0600), 0);
    // A folder named as a list, which cannot be read as a file.
    const QByteArray unreadable = Folder("unreadable", {});
    test_support::MakeFolder(unreadable + "/2026-1203_000000.txt");
    const QString tmp = dir_.path();

    const struct {
        QList<QByteArray> paths;
        QString failure;
        qsizetype notes;
    } cases[] = {
        {{good, truncated}, tmp + QStringLiteral("/2026-1216_090000.txt は結果一覧ではありません"), 0},
        {{good, huge}, tmp + QStringLiteral("/huge.txt は結果一覧としては大きすぎます（64 MB まで）"), 0},
        {{fifo}, tmp + QStringLiteral("/fifo は結果一覧ではありません"), 0},
        {{Path("missing.txt")}, QStringLiteral("ファイル %1/missing.txt は開けません").arg(tmp), 0},
        {{empty}, QStringLiteral("フォルダ %1/empty に結果一覧がありません").arg(tmp), 0},
        {{good, others}, QStringLiteral("フォルダ %1/others に結果一覧がありません").arg(tmp), 2},
        {{unreadable},
         tmp + QStringLiteral("/unreadable/2026-1203_000000.txt: ストリームからの読み込みに失敗しました"),
         0},
    };
    for (const auto& c : cases) {
        const report::HistoryRead read = report::ReadHistory(c.paths);
        EXPECT_EQ(read.failure, c.failure);
        EXPECT_EQ(read.notes.size(), c.notes) << c.failure.toStdString();
    }
    EXPECT_EQ(report::ReadHistory({others, good}).notes,
              (QList<QString>{
                  tmp + QStringLiteral("/others/2026-1201_000000.txt は結果一覧ではないため飛ばしました"),
                  tmp + QStringLiteral("/others/2026-1202_000000.txt は結果一覧ではないため飛ばしました")}));
}

}  // namespace
