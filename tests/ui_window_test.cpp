// The main window driven as a user drives it: listing, count passes, orderings, totals, the
// size limit, the stop, and the handlers that run nested inside a pass's walks.
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/Regional.h"
#include "report/NumberText.h"
#include "report/ResultList.h"
#include "ui/CommandLine.h"
#include "ui/CountProgress.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/FolderLabel.h"
#include "ui/FolderTable.h"
#include "ui/MarkImages.h"
#include "ui/SharedFlags.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/UpDown.h"
#include "usr/BusyCursor.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using test_support::DiskBytes;
using test_support::MakeFolder;
using test_support::WriteFile;

// Types `text` into `widget` key by key, as a keyboard or an input method hands it over.
void Type(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// The figures one row must show after a count by file length: the sum of the lengths, and the
// number of files at every depth. Folders themselves add nothing to either.
struct Expected {
    int64_t bytes;
    int32_t files;
};

// Every count takes `walkers` walkers while this lives.
class ScopedWalkers {
public:
    explicit ScopedWalkers(const char* walkers) : before_(qgetenv("MORVIK_COUNT_WALKERS"))
    {
        qputenv("MORVIK_COUNT_WALKERS", walkers);
    }
    ~ScopedWalkers()
    {
        if (before_.isNull())
            qunsetenv("MORVIK_COUNT_WALKERS");
        else
            qputenv("MORVIK_COUNT_WALKERS", before_);
    }
    ScopedWalkers(const ScopedWalkers&) = delete;
    ScopedWalkers& operator=(const ScopedWalkers&) = delete;

private:
    QByteArray before_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed before the window is made, so the separators in the expected texts do not depend
        // on the machine. The window starts without a folder, and each test opens its own.
        platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        ASSERT_TRUE(dir_.isValid());
        root_ = QFile::encodeName(dir_.path());
        form_ = std::make_unique<TForm1>(QList<QByteArray>{});
        form_->show();
    }
    void TearDown() override
    {
        // The window goes first, while its folder and the locale are still in place.
        form_.reset();
        // QTemporaryDir cannot remove names that are not UTF-8; remove the tree by its bytes.
        std::error_code ignored;
        fs::remove_all(root_.toStdString(), ignored);
        platform::ClearRegionalLocale();
    }

    QByteArray Sub(const QByteArray& name) const { return root_ + '/' + name; }

    // Waits, processing messages, until the news of the folder has come and the table shows
    // `names`; false once the deadline has passed.
    bool NamesBecome(const QList<QByteArray>& names) const
    {
        return QTest::qWaitFor([&] { return Names() == names; }, kNewsDeadlineMs);
    }
    static constexpr int kNewsDeadlineMs = 20'000;

    // The lines the directory list shows below the current folder's.
    QStringList SubfolderLines() const
    {
        QStringList lines;
        for (int i = 0; i < form_->DirectoryListBox1->count(); ++i) {
            const QByteArray path = ui::DirectoryListBox::linePath(form_->DirectoryListBox1->item(i));
            if (path.startsWith(form_->currentFolder() + '/'))
                lines.append(form_->DirectoryListBox1->item(i)->text());
        }
        return lines;
    }

    // Subfolders named by `files`, each holding that many files of 1,000 bytes plus one nested
    // folder with one more file: every row has its own file count.
    std::map<QByteArray, Expected> MakeRows(const std::vector<std::pair<QByteArray, int>>& files)
    {
        // With a count of 2 a row holds 2 * 1000 + 24 = 2,024 bytes in 3 files. A name may be a
        // path such as "one/x" if its parent exists already; the map's key is then that whole
        // path, while the table shows only "x".
        std::map<QByteArray, Expected> expected;
        for (const auto& [name, count] : files) {
            MakeFolder(Sub(name));
            MakeFolder(Sub(name) + "/deep");
            for (int i = 0; i < count; ++i)
                WriteFile(Sub(name) + "/f" + QByteArray::number(i), 1000);
            WriteFile(Sub(name) + "/deep/g", 24);
            expected[name] = {1000LL * count + 24, count + 1};
        }
        return expected;
    }

    // The table is refilled within this call, so rows can be read right after it.
    void Open(const QByteArray& folder) { form_->DirectoryListBox1->setDirectory(folder); }

    // In the order shown, top to bottom, so comparing the result checks the ordering as well as
    // the names.
    QList<QByteArray> Names() const
    {
        QList<QByteArray> names;
        for (int i = 0; i < form_->ListView1->rowCount(); ++i)
            names.append(form_->ListView1->rowAt(i).name);
        return names;
    }

    // Looks the row up by its raw bytes. The result refers into the table, so a test that needs
    // the figures from before a pass copies the row first. For an unknown name the test is marked
    // as failed and an empty static row returned, which lets the caller's expression finish.
    const ui::FolderRow& Row(const QByteArray& name) const
    {
        for (int i = 0; i < form_->ListView1->rowCount(); ++i)
            if (form_->ListView1->rowAt(i).name == name)
                return form_->ListView1->rowAt(i);
        static const ui::FolderRow none;
        ADD_FAILURE() << "no row " << name.constData();
        return none;
    }

    void ExpectFigures(const ui::FolderRow& row, int64_t bytes, int32_t files)
    {
        EXPECT_EQ(form_->ListView1->folderModel()->shownCells(row), report::FigureTexts(bytes, files))
            << row.name.constData();
    }

    // The state between passes: both start buttons on, the stop button off, no busy cursor, no
    // stop left over and no pass running. Tests call it after every kind of early end, since each
    // has to restore the same things as a normal one.
    void ExpectIdle()
    {
        EXPECT_TRUE(form_->DiskSizBTN->isEnabled());
        EXPECT_TRUE(form_->FileSizBTN->isEnabled());
        EXPECT_FALSE(form_->Button2->isEnabled());
        EXPECT_FALSE(usr::BusyCursorShown());
        EXPECT_FALSE(form_->flags().StopRequested);
        EXPECT_FALSE(form_->countPassRunning());
    }

    // Replaces the selection by way of the selection model, without a mouse. The Rows flag extends
    // column 0 to the whole row, which selectedRows() needs to report it. Names that the table
    // does not have are passed over silently.
    void Select(const QList<QByteArray>& names)
    {
        form_->ListView1->clearSelection();
        for (int i = 0; i < form_->ListView1->rowCount(); ++i) {
            if (names.contains(form_->ListView1->rowAt(i).name))
                form_->ListView1->selectionModel()->select(form_->ListView1->folderModel()->index(i, 0),
                                                           QItemSelectionModel::Select |
                                                               QItemSelectionModel::Rows);
        }
    }

    // Collects the text of every message box in messages_, so a test can assert what was said, or
    // that nothing was. Declared first, it is destroyed last and covers the window's whole life.
    platform::ScopedMessageBoxOverride boxes_{
        [this](platform::BoxKind, const QString&, const QString& text) { messages_.append(text); }};
    QStringList messages_;
    QTemporaryDir dir_;
    QByteArray root_;
    std::unique_ptr<TForm1> form_;
};

// The window opens on the working directory, its table listing it, and a start button counts
// those rows at once.
TEST_F(WindowTest, OpensOnTheWorkingDirectoryListedWithItsSizeTextsAndIdleControls)
{
    const auto expected = MakeRows({{"b", 1}, {"a", 2}, {".hidden", 3}});
    form_.reset();
    {
        const test_support::ScopedWorkingDirectory here(root_);
        form_ = std::make_unique<TForm1>(QList<QByteArray>{});
    }
    form_->show();
    EXPECT_EQ(form_->currentFolder(), root_);
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "b"}));
    EXPECT_EQ(form_->size(), QSize(616, 327));
    EXPECT_EQ(form_->ListView1->width(), 614);
    for (int c = 0; c < ui::kColumnCount; ++c)
        EXPECT_EQ(form_->ListView1->header()->sectionSize(c), ui::kColumnWidths[static_cast<size_t>(c)]);
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("Morvik(フォルダーの容量チェッカー)"));
    EXPECT_FALSE(form_->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form_->minimumSize(), form_->maximumSize());
    ExpectIdle();
    EXPECT_TRUE(form_->Button3->isEnabled());
    EXPECT_TRUE(form_->RadioButton1->isChecked());
    EXPECT_TRUE(form_->RadioButton4->isChecked());
    EXPECT_FALSE(form_->CheckBox1->isChecked());
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("100"));
    EXPECT_EQ(form_->UpDown1->position(), 100);
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("フォルダ数：2"));
    EXPECT_EQ(form_->Label4->text(), QStringLiteral("(合計)"));
    EXPECT_EQ(form_->Label4->x(), form_->Label2->x() + form_->Label2->width() + 2);
    EXPECT_TRUE(form_->ListView1->nameSortMode());
    EXPECT_TRUE(form_->flags().FirstActivation);
    EXPECT_EQ(form_->flags().AutoMode, 0);

    const QList<QWidget*> tabOrder = {
        form_->DriveComboBox1, form_->DirectoryListBox1, form_->DiskSizBTN,   form_->Button2,
        form_->Button4,        form_->Button3,           form_->RadioButton1, form_->RadioButton2,
        form_->RadioButton3,   form_->RadioButton4,      form_->RadioButton5, form_->UpDown1,
        form_->Edit1,          form_->CheckBox1,         form_->ListView1,    form_->FileSizBTN};
    QList<QWidget*> chain;
    for (QWidget* w = tabOrder.first(); chain.size() < tabOrder.size(); w = w->nextInFocusChain()) {
        if (tabOrder.contains(w))
            chain.append(w);
    }
    EXPECT_EQ(chain, tabOrder);

    form_->FileSizBTN->click();
    for (const QByteArray& name : Names())
        ExpectFigures(Row(name), expected.at(name).bytes, expected.at(name).files);
    ExpectIdle();
}

TEST_F(WindowTest, ListsVisibleSubfoldersInNameOrderAndCountsEachByItsRawName)
{
    const QByteArray sjis("\x83\x65\x83\x58\x83\x67");
    const auto expected =
        MakeRows({{"b", 1}, {"A", 2}, {"a", 3}, {".hidden", 4}, {sjis, 5}, {"with blanks", 6}});
    WriteFile(Sub("loose file"), 10);

    Open(root_);
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "A", "b", "with blanks", sjis}));
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("フォルダ数：5"));
    EXPECT_EQ(form_->Label4->x(), form_->Label2->x() + form_->Label2->width() + 2);
    EXPECT_TRUE(form_->Button3->isEnabled());
    for (const QByteArray& name : Names()) {
        EXPECT_EQ(Row(name).mark, report::kMarkNone);
        EXPECT_EQ(form_->ListView1->folderModel()->shownCells(Row(name)), report::FigureCells{});
    }

    form_->FileSizBTN->click();
    for (const QByteArray& name : Names())
        ExpectFigures(Row(name), expected.at(name).bytes, expected.at(name).files);
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "A", "b", "with blanks", sjis}));
    EXPECT_FALSE(form_->flags().SizeMode);
    ExpectIdle();

    form_->DiskSizBTN->click();
    for (const QByteArray& name : Names())
        ExpectFigures(Row(name), DiskBytes(Sub(name)), expected.at(name).files);
    EXPECT_TRUE(form_->flags().SizeMode);
}

TEST_F(WindowTest, FolderWithoutSubfoldersAndTheRootAsDriveRoot)
{
    WriteFile(Sub("only a file"), 10);
    Open(root_);
    EXPECT_EQ(form_->ListView1->rowCount(), 0);
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("フォルダ数：0"));
    EXPECT_FALSE(form_->Button3->isEnabled());
    // A pass over no rows must still come back to the idle state.
    form_->DiskSizBTN->click();
    ExpectIdle();

    // The column is widened first so that the reset to its standard width, which comes with the
    // new drive, can be seen.
    form_->ListView1->header()->resizeSection(1, 300);
    form_->DriveComboBox1->setDrive("/");
    EXPECT_EQ(form_->currentFolder(), "/");
    EXPECT_EQ(form_->ListView1->header()->sectionSize(1), ui::kColumnWidths[1]);
    EXPECT_TRUE(Names().contains("tmp"));
    EXPECT_FALSE(Names().contains("."));
}

TEST_F(WindowTest, DirectoryListShowsTheLevelsThenTheSubfoldersAndOpensALine)
{
    // This also makes "top/deep", which is why that folder appears in the expected lines below.
    MakeRows({{"top", 0}});
    MakeRows({{"top/b", 1}, {"top/a", 2}, {"top/.h", 3}});
    Open(Sub("top"));
    QList<QByteArray> lines;
    for (int i = 0; i < form_->DirectoryListBox1->count(); ++i)
        lines.append(ui::DirectoryListBox::linePath(form_->DirectoryListBox1->item(i)));
    // The levels are built up step by step. For "/tmp/x" the split gives an empty part, "tmp" and
    // "x"; mid(1) drops the empty one, and the lines are "/", "/tmp" and "/tmp/x". The root is a
    // special case because it ends in a slash already.
    QList<QByteArray> expected = {"/"};
    for (const QByteArray& step : Sub("top").split('/').mid(1))
        expected.append(expected.last() == "/" ? "/" + step : expected.last() + "/" + step);
    // The hidden "top/.h" is missing from the list, and the others follow in name order whatever
    // order they were made in.
    expected += {Sub("top/a"), Sub("top/b"), Sub("top/deep")};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(form_->Label1->text(), QString::fromUtf8(Sub("top")));
    EXPECT_EQ(form_->DriveComboBox1->drive(), ui::MountPointOf(Sub("top"), ui::DataMountPoints()));

    // Enter on the line of "b" opens it; the window refills the table for it.
    form_->DirectoryListBox1->setCurrentRow(static_cast<int>(lines.indexOf(Sub("top/b"))));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form_->DirectoryListBox1, &enter);
    EXPECT_EQ(form_->currentFolder(), Sub("top/b"));
    EXPECT_EQ(Names(), QList<QByteArray>{"deep"});
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("フォルダ数：1"));
}

TEST_F(WindowTest, ShiftJisNamesReadAsJapaneseWhileTheirBytesOpenAndCount)
{
    const QByteArray sjis("\x83\x65\x83\x58\x83\x67");
    MakeRows({{sjis, 2}});
    MakeFolder(Sub(sjis) + "/inner");
    Open(Sub(sjis));
    EXPECT_TRUE(form_->Label1->text().endsWith(QStringLiteral("/テスト")))
        << form_->Label1->text().toStdString();
    EXPECT_EQ(form_->DirectoryListBox1->currentItem()->text(), QStringLiteral("テスト"));
    EXPECT_EQ(ui::DirectoryListBox::linePath(form_->DirectoryListBox1->currentItem()), Sub(sjis));

    Open(root_);
    EXPECT_EQ(Row(sjis).display, QStringLiteral("テスト"));
    form_->FileSizBTN->click();
    EXPECT_EQ(form_->ListView1->folderModel()->shownCells(Row(sjis))[report::kFilesCell].trimmed(),
              QStringLiteral("3"));
}

// A folder chosen that cannot be read (gone since it was listed, here: root reads every folder
// that is there) gets a warning with its empty table, not an empty table alone passing for a
// folder without subfolders.
TEST_F(WindowTest, AChosenFolderThatCannotBeReadGetsAWarning)
{
    MakeRows({{"a", 1}});
    Open(root_);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    const QByteArray gone = Sub("a");
    Open(gone);
    EXPECT_TRUE(messages_.isEmpty()) << "a readable folder without subfolders says nothing";
    Open(root_);
    ASSERT_TRUE(QDir(QString::fromUtf8(gone)).removeRecursively());
    Open(gone);
    EXPECT_EQ(form_->ListView1->rowCount(), 0);
    EXPECT_EQ(messages_, QStringList{ui::FolderUnreadableText(gone, false)});
}

// A row whose tree held folders that could not be read shows a sign and says how many; its
// figures are as counted. (The count itself is the walk's test, run as an unprivileged user.)
TEST_F(WindowTest, ARowWithUnreadableFoldersCarriesASignAndATooltip)
{
    MakeRows({{"locked", 1}, {"plain", 1}});
    Open(root_);
    ui::FolderTableModel* rows = form_->ListView1->folderModel();
    form_->FileSizBTN->click();
    const int locked = rows->positionOf(Row("locked").id);
    measure::CountTotals partial = Row("locked").count->totals;
    partial.unreadableFolders = 2;
    rows->setCount(locked, report::kMarkNone, partial);
    const int plain = rows->positionOf(Row("plain").id);
    EXPECT_EQ(rows->index(locked, 0).data().toString(), QStringLiteral("locked ※"));
    EXPECT_EQ(rows->index(locked, 0).data(Qt::ToolTipRole).toString(), report::PartialTip(partial));
    EXPECT_TRUE(report::PartialTip(partial).contains(QStringLiteral("2 個")));
    EXPECT_TRUE(
        rows->index(locked, 0).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("2 個")))
        << "heard as well as seen";
    EXPECT_EQ(rows->index(plain, 0).data().toString(), QStringLiteral("plain"));
    EXPECT_FALSE(rows->index(plain, 0).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(Row("locked").display, QStringLiteral("locked")) << "the name itself is unchanged";

    // Below the limit, what was read says nothing of the whole: no "OK", on screen or spoken;
    // what was read already over it is "Over".
    form_->CheckBox1->setChecked(true);
    EXPECT_EQ(Row("locked").mark, report::kMarkNone);
    EXPECT_EQ(Row("plain").mark, report::kMarkOk);
    EXPECT_TRUE(rows->index(locked, 0)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("locked ※ ")));
    partial.lengthBytes = 100 * report::kBytesPerMb + 1;
    rows->setCount(locked, report::kMarkNone, partial);
    form_->CheckBox1Click();
    EXPECT_EQ(Row("locked").mark, report::kMarkOver);
    EXPECT_TRUE(rows->index(locked, 0)
                    .data(Qt::AccessibleTextRole)
                    .toString()
                    .startsWith(QStringLiteral("Over locked ※ ")));
    form_->CheckBox1->setChecked(false);

    // The next pass counts it readable again (root reads everything): the sign goes.
    form_->FileSizBTN->click();
    EXPECT_EQ(rows->index(rows->positionOf(Row("locked").id), 0).data().toString(), QStringLiteral("locked"));
}

TEST_F(WindowTest, EnterPressesAFocusedButton)
{
    MakeRows({{"a", 1}});
    Open(root_);
    form_->DiskSizBTN->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form_->DiskSizBTN, &enter);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form_->DiskSizBTN, &release);
    EXPECT_FALSE(form_->ListView1->folderModel()->shownCells(Row("a"))[report::kBytesCell].isEmpty());
    EXPECT_TRUE(form_->flags().SizeMode);
    ExpectIdle();
}

TEST_F(WindowTest, TypingFindsADirectoryLineByItsNameWithoutOpeningIt)
{
    MakeRows({{"top", 0}});
    MakeRows({{"top/xalpha", 0}, {"top/xbeta", 0}, {"top/xbravo", 0}});
    Open(Sub("top"));
    // The keys add up to a prefix: "x" fits all three names, "xb" two of them, and "xbr" only
    // "xbravo". Taken singly, the last key "r" would not find it.
    for (const auto& [key, text] :
         {std::pair{Qt::Key_X, "x"}, std::pair{Qt::Key_B, "b"}, std::pair{Qt::Key_R, "r"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
        QApplication::sendEvent(form_->DirectoryListBox1, &press);
    }
    EXPECT_EQ(form_->DirectoryListBox1->currentItem()->text(), QStringLiteral("xbravo"));
    EXPECT_EQ(form_->currentFolder(), Sub("top"));
}

// F5 anywhere in the window, and Enter or a double click on the current folder's own line,
// list the current folder again at once, whatever news of it is still on its way.
TEST_F(WindowTest, TheCurrentFolderIsListedAgainOnF5AndOnItsOwnLine)
{
    MakeRows({{"a", 1}});
    Open(root_);
    EXPECT_EQ(Names(), QList<QByteArray>{"a"});
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    auto currentLine = [this] {
        for (int i = 0; i < form_->DirectoryListBox1->count(); ++i)
            if (ui::DirectoryListBox::linePath(form_->DirectoryListBox1->item(i)) == root_)
                return form_->DirectoryListBox1->item(i);
        return static_cast<QListWidgetItem*>(nullptr);
    };

    MakeRows({{"b", 1}});
    QApplication::sendEvent(form_->Edit1, &f5);
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "b"}));

    MakeRows({{"c", 1}});
    form_->DirectoryListBox1->setCurrentItem(currentLine());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form_->DirectoryListBox1, &enter);
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "b", "c"}));

    MakeRows({{"d", 1}});
    emit form_->DirectoryListBox1->itemDoubleClicked(currentLine());
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "b", "c", "d"}));
    EXPECT_EQ(form_->currentFolder(), root_);
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("フォルダ数：4"));
}

TEST_F(WindowTest, LimitMarksFollowThePassTheCheckBoxAndTheUpDown)
{
    MakeFolder(Sub("exact"));
    WriteFile(Sub("exact") + "/f", 104857600, true);
    MakeFolder(Sub("over"));
    WriteFile(Sub("over") + "/f", 104857601, true);
    MakeFolder(Sub("later"));
    Open(root_);

    form_->CheckBox1->setChecked(true);
    form_->FileSizBTN->click();
    EXPECT_EQ(Row("exact").mark, report::kMarkOk);
    EXPECT_EQ(Row("over").mark, report::kMarkOver);
    EXPECT_EQ(Row("later").mark, report::kMarkOk);

    form_->CheckBox1->setChecked(false);
    for (const QByteArray& name : Names())
        EXPECT_EQ(Row(name).mark, report::kMarkNone);

    form_->Edit1->setText(QStringLiteral("0"));
    form_->CheckBox1->setChecked(true);
    EXPECT_EQ(Row("later").mark, report::kMarkOk);
    EXPECT_EQ(Row("exact").mark, report::kMarkOver);

    // A step re-marks first against the old limit, then, through the buddy's new text,
    // against the new one.
    form_->Edit1->setText(QStringLiteral("100"));
    form_->ListView1->folderModel()->setMark(form_->ListView1->folderModel()->positionOf(Row("over").id),
                                             report::kMarkNone);
    int markWhileChanging = -1;
    QString textWhileChanging;
    QObject::connect(form_->UpDown1, &ui::UpDown::changing, form_.get(), [&](bool&) {
        markWhileChanging = Row("over").mark;
        textWhileChanging = form_->Edit1->text();
    });
    form_->UpDown1->upButton()->click();
    EXPECT_EQ(textWhileChanging, QStringLiteral("100"));
    EXPECT_EQ(markWhileChanging, report::kMarkOver);
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("101"));
    EXPECT_EQ(form_->UpDown1->position(), 101);
    EXPECT_EQ(Row("over").mark, report::kMarkOk);
    EXPECT_FALSE(usr::BusyCursorShown());

    // Typed text that is no number is refused; the range has no wrap.
    form_->Edit1->selectAll();
    Type(form_->Edit1, QStringLiteral("abc"));
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("101"));
    EXPECT_EQ(form_->UpDown1->position(), 101);
    form_->UpDown1->setPosition(10000);
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("10,000"));
    form_->UpDown1->upButton()->click();
    EXPECT_EQ(form_->UpDown1->position(), 10000);
}

// Whatever is typed, key by key, the edit shows the limit in force: a number beyond the range
// becomes its end as it is typed, what is no number is refused, an emptied edit shows the limit
// in grey and gets its text back when left. The marks and the result list's mark text follow.
TEST_F(WindowTest, TheLimitEditNeverShowsALimitThatIsNotInForce)
{
    constexpr int64_t kMiB = 1 << 20;
    MakeFolder(Sub("m1500"));
    WriteFile(Sub("m1500") + "/f", 1500 * kMiB, true);
    MakeFolder(Sub("m3000"));
    WriteFile(Sub("m3000") + "/f", 3000 * kMiB, true);
    Open(root_);
    form_->CheckBox1->setChecked(true);
    form_->FileSizBTN->click();

    const struct {
        QString typed;  // over the whole text
        QString shown;  // the edit's text as typed
        int limit;
        QString settled;  // the edit's text once left
    } cases[] = {
        {QStringLiteral("２０００"), QStringLiteral("２０００"), 2000, QStringLiteral("2,000")},
        {QStringLiteral("２，５００"), QStringLiteral("２，５００"), 2500, QStringLiteral("2,500")},
        {QStringLiteral("20000"), QStringLiteral("10,000"), 10000, QStringLiteral("10,000")},
        {QStringLiteral("-5"), QStringLiteral("5"), 5, QStringLiteral("5")},
        {QStringLiteral("1000"), QStringLiteral("1000"), 1000, QStringLiteral("1000")},
        {QStringLiteral("abc"), QStringLiteral("1000"), 1000, QStringLiteral("1000")},
        {QStringLiteral("12.5"), QStringLiteral("125"), 125, QStringLiteral("125")},
        {QStringLiteral("99999999999999999999"), QStringLiteral("10,000"), 10000, QStringLiteral("10,000")},
        {QStringLiteral("\b"), QString(), 10000, QStringLiteral("10,000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        form_->Edit1->selectAll();
        if (c.typed == QStringLiteral("\b"))
            QTest::keyClick(form_->Edit1, Qt::Key_Backspace);
        else
            Type(form_->Edit1, c.typed);
        EXPECT_EQ(form_->Edit1->text(), c.shown);
        EXPECT_EQ(form_->UpDown1->position(), c.limit);
        if (c.shown.isEmpty()) {
            EXPECT_EQ(form_->Edit1->placeholderText(), ui::UpDownText(c.limit));
        } else {
            EXPECT_EQ(ui::ParseUpDownText(form_->Edit1->text()), c.limit);
        }
        EXPECT_EQ(Row("m1500").mark, 1500 > c.limit ? report::kMarkOver : report::kMarkOk);

        QTest::keyClick(form_->Edit1, Qt::Key_Return);
        EXPECT_EQ(form_->Edit1->text(), c.settled);
        EXPECT_EQ(form_->UpDown1->position(), c.limit);
        EXPECT_EQ(form_->UpDown1->limitText(), c.settled);
        EXPECT_EQ(Row("m1500").mark, 1500 > c.limit ? report::kMarkOver : report::kMarkOk);
        EXPECT_EQ(Row("m3000").mark, 3000 > c.limit ? report::kMarkOver : report::kMarkOk);
    }
}

TEST_F(WindowTest, SizeOrderingsCompareKbFiguresAndPutUncountedRowsAtTheEnd)
{
    for (const char* name : {"k1536", "k2047", "k2560", "never", "zero"})
        MakeFolder(Sub(name));
    Open(root_);
    ui::FolderTableModel* rows = form_->ListView1->folderModel();
    const std::pair<const char*, int64_t> figures[] = {
        {"k1536", 1536}, {"k2047", 2047}, {"k2560", 2560}, {"zero", 0}};
    for (const auto& [name, bytes] : figures)
        rows->setCount(rows->positionOf(Row(name).id), 0,
                       measure::CountTotals{.diskBytes = bytes, .lengthBytes = bytes, .files = 1});

    auto namesAt = [&](int from, int to) {
        QList<QByteArray> part = Names().mid(from, to - from);
        std::sort(part.begin(), part.end());
        return part;
    };
    form_->RadioButton2->click();
    EXPECT_FALSE(form_->ListView1->nameSortMode());
    EXPECT_EQ(Names().first(), "k2560");
    EXPECT_EQ(namesAt(1, 3), (QList<QByteArray>{"k1536", "k2047"}));
    EXPECT_EQ(Names().mid(3), (QList<QByteArray>{"zero", "never"}));

    form_->RadioButton3->click();
    EXPECT_EQ(Names().mid(0, 2), (QList<QByteArray>{"never", "zero"}));
    EXPECT_EQ(namesAt(2, 4), (QList<QByteArray>{"k1536", "k2047"}));
    EXPECT_EQ(Names().last(), "k2560");

    form_->RadioButton1->click();
    EXPECT_EQ(Names(), (QList<QByteArray>{"k1536", "k2047", "k2560", "never", "zero"}));

    // A refill under a size ordering leaves every row equal; the next pass sorts by size.
    form_->RadioButton2->click();
    Open(root_ + "/.");
    Open(root_);
    EXPECT_EQ(rows->rowCount(), 5);
    WriteFile(Sub("k2560") + "/f", 2560);
    form_->FileSizBTN->click();
    EXPECT_EQ(Names().first(), "k2560");
}

// The arrow keys on the up-down step the limit as its buttons do: up and right raise it.
TEST_F(WindowTest, ArrowKeysOnTheUpDownStepTheLimit)
{
    // The limit starts at 100 and each step builds on the one before. Below 1,000 no separator is
    // written, so the edit's text equals the plain number.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Up, 101}, {Qt::Key_Right, 102}, {Qt::Key_Down, 101}, {Qt::Key_Left, 100}};
    for (const auto& [key, position] : steps) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(form_->UpDown1, &press);
        EXPECT_EQ(form_->UpDown1->position(), position) << key;
        EXPECT_EQ(form_->Edit1->text(), QString::number(position));
    }
}

// A choice in the drive box opens that drive's mount point, and the table lists its folders.
TEST_F(WindowTest, ChoosingADriveOpensItsMountPoint)
{
    MakeRows({{"inner", 0}});
    Open(Sub("inner"));
    const int root = form_->DriveComboBox1->findData(QByteArray("/"));
    ASSERT_GE(root, 0);
    // Qt sends activated only for a choice by the user, not when the index is set by code, so the
    // test emits it itself.
    emit form_->DriveComboBox1->activated(root);
    EXPECT_EQ(form_->currentFolder(), "/");
    EXPECT_TRUE(Names().contains("tmp"));
}

// A change of the system's regional settings, announced to the window, makes every figure
// shown again in the new ones: the cells, the selection total, the limit field; the orderings,
// totals, marks and the result list go on working from the numbers, and the list reads back.
TEST_F(WindowTest, ALocaleChangeReformsEveryFigureAndBreaksNothing)
{
    MakeFolder(Sub("big"));
    WriteFile(Sub("big") + "/f", 1234567, true);
    MakeFolder(Sub("small"));
    WriteFile(Sub("small") + "/f", 2048, true);
    Open(root_);
    form_->UpDown1->setPosition(1000);
    form_->CheckBox1->setChecked(true);
    form_->FileSizBTN->click();
    Select({"big", "small"});
    form_->ListView1Click();
    EXPECT_EQ(form_->ListView1->folderModel()->shownCells(Row("big"))[report::kBytesCell].trimmed(),
              QStringLiteral("1,234,567"));
    EXPECT_TRUE(form_->Label4->text().contains(QStringLiteral("1,236,615 B")));
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("1,000"));

    platform::PinSystemLocale(QLocale(QLocale::German, QLocale::Germany));
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(form_.get(), &change);

    ui::FolderTableModel* rows = form_->ListView1->folderModel();
    const int big = rows->positionOf(Row("big").id);
    EXPECT_EQ(rows->index(big, 1).data().toString().trimmed(), QStringLiteral("1.234.567"));
    EXPECT_EQ(rows->index(big, 4).data().toString().trimmed(), QStringLiteral("0,00"));
    EXPECT_TRUE(form_->Label4->text().contains(QStringLiteral("1.236.615 B")))
        << form_->Label4->text().toStdString();
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("1.000"));
    EXPECT_EQ(form_->UpDown1->position(), 1000);

    form_->RadioButton3->click();
    EXPECT_EQ(Names(), (QList<QByteArray>{"small", "big"}));
    form_->ListView1Click();
    EXPECT_TRUE(form_->Label4->text().contains(QStringLiteral("[  0,00 GB]")));
    form_->UpDown1->setPosition(0);
    EXPECT_EQ(Row("big").mark, report::kMarkOver);
    form_->Button4Click();
    const QList<ui::TForm2*> viewers = form_->findChildren<ui::TForm2*>();
    ASSERT_EQ(viewers.size(), 1);
    const QByteArray list = viewers[0]->textBytes();
    EXPECT_TRUE(list.contains("[ OK (0MB)]") == false);
    EXPECT_TRUE(list.contains("[Over(0MB)]\tsmall\t2048\t2\t0\t0,00\t1\t")) << list.toStdString();
    EXPECT_TRUE(list.contains("[Over(0MB)]\tbig\t1234567\t1206\t1\t0,00\t1\t")) << list.toStdString();
    const std::optional<report::ResultList> read = report::ParseResultList(list);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->folders[1].bytes, 1234567);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

// A style whose item text is the box of the text itself, as Windows' own style gives it, or
// none, leaves figures that fit at the design's widths, not a thousand pixels wide.
TEST_F(WindowTest, FigureColumnsKeepTheDesignsWidthsWhateverBoxTheStyleGivesTheText)
{
    class ItemTextBox : public QProxyStyle {
    public:
        explicit ItemTextBox(bool none) : none_(none) {}
        QRect subElementRect(SubElement element, const QStyleOption* option,
                             const QWidget* widget) const override
        {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (element != SE_ItemViewItemText || item == nullptr)
                return QProxyStyle::subElementRect(element, option, widget);
            if (none_)
                return {};
            const int textWidth = item->fontMetrics.horizontalAdvance(item->text) + 4;
            return {item->rect.topLeft(), QSize(textWidth, item->rect.height())};
        }

    private:
        const bool none_;
    };
    MakeFolder(Sub("small"));
    WriteFile(Sub("small") + "/f", 10);
    for (const bool none : {false, true}) {
        ItemTextBox style(none);
        form_->ListView1->setStyle(&style);
        Open(root_);
        form_->FileSizBTN->click();
        const QHeaderView* header = form_->ListView1->header();
        for (int c = 1; c < ui::kColumnCount; ++c)
            EXPECT_EQ(header->sectionSize(c), ui::kColumnWidths[static_cast<size_t>(c)]) << c << " " << none;
        form_->ListView1->setStyle(nullptr);
    }
}

// A 7.5 TiB folder's figures are shown whole: each figure column grows from the design's width to
// its widest figure, the window keeps its size and the table scrolls sideways; the next change
// of folder gives the design's widths back.
TEST_F(WindowTest, FigureColumnsGrowToTheirWidestFigure)
{
    constexpr int64_t kHuge = int64_t{15} << 39;
    MakeFolder(Sub("huge"));
    WriteFile(Sub("huge") + "/sparse", kHuge, true);
    // Small figures before and after the huge one: those seen to fit must not hide a wider one.
    for (const char* small : {"a_small", "small"}) {
        MakeFolder(Sub(small));
        WriteFile(Sub(small) + "/f", 10);
    }
    Open(root_);
    const QSize windowSize = form_->size();
    form_->FileSizBTN->click();

    ui::FolderTableModel* rows = form_->ListView1->folderModel();
    const QHeaderView* header = form_->ListView1->header();
    const int huge = rows->positionOf(Row("huge").id);
    ASSERT_EQ(rows->index(huge, 1).data().toString(), QStringLiteral("8,246,337,208,320"));
    // As the table draws a figure: within the style's margins, cut at the left when too wide.
    const int margin = form_->ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1;
    const QFontMetrics metrics(form_->ListView1->font());
    for (int c = 1; c < ui::kColumnCount; ++c) {
        const QString figure = rows->index(huge, c).data().toString();
        EXPECT_GE(header->sectionSize(c), ui::kColumnWidths[static_cast<size_t>(c)]) << c;
        EXPECT_EQ(metrics.elidedText(figure, Qt::ElideLeft, header->sectionSize(c) - 2 * margin), figure)
            << c;
    }
    EXPECT_GT(header->sectionSize(1), ui::kColumnWidths[1]);
    EXPECT_EQ(header->sectionSize(5), ui::kColumnWidths[5]);
    EXPECT_EQ(form_->size(), windowSize);
    int columns = 0;
    for (int c = 0; c < ui::kColumnCount; ++c)
        columns += header->sectionSize(c);
    if (columns > form_->ListView1->viewport()->width()) {
        EXPECT_GT(form_->ListView1->horizontalScrollBar()->maximum(), 0);
    }

    form_->DirectoryListBox1Change();
    for (int c = 0; c < ui::kColumnCount; ++c)
        EXPECT_EQ(header->sectionSize(c), ui::kColumnWidths[static_cast<size_t>(c)]);
    // Back at the design's widths, the figures are measured again.
    form_->FileSizBTN->click();
    EXPECT_GT(header->sectionSize(1), ui::kColumnWidths[1]);
}

// KB figures wider than their field (1.5 TiB is 1,610,612,736 KB) order by their numbers.
TEST_F(WindowTest, SizeOrderingsCompareKbFiguresAsNumbersBeyondTheField)
{
    constexpr int64_t kGiB = 1LL << 30;
    const std::pair<const char*, int64_t> sizes[] = {
        {"a200g", 200 * kGiB}, {"b1536g", 1536 * kGiB}, {"c900g", 900 * kGiB}};
    for (const auto& [name, bytes] : sizes) {
        MakeFolder(Sub(name));
        WriteFile(Sub(name) + "/sparse", bytes, true);
    }
    Open(root_);
    form_->FileSizBTN->click();
    ASSERT_EQ(form_->ListView1->folderModel()->shownCells(Row("b1536g"))[report::kKbCell],
              QStringLiteral("1,610,612,736"));

    form_->RadioButton2->click();
    EXPECT_EQ(Names(), (QList<QByteArray>{"b1536g", "c900g", "a200g"}));
    form_->RadioButton3->click();
    EXPECT_EQ(Names(), (QList<QByteArray>{"a200g", "c900g", "b1536g"}));
}

TEST_F(WindowTest, SelectionTotalsUnderJapaneseAndGermanSeparators)
{
    MakeFolder(Sub("small"));
    for (int i = 0; i < 3; ++i)
        WriteFile(Sub("small") + "/f" + QByteArray::number(i), 512);
    MakeFolder(Sub("large"));
    // The first file is 11 bytes short of 128 MiB, and the eleven files of one byte fill it up
    // exactly. With the three files of 512 bytes the total is 134,217,728 + 1,536 = 134,219,264
    // bytes in 12 + 3 = 15 files.
    WriteFile(Sub("large") + "/f0", 134217728 - 11, true);
    for (int i = 1; i < 12; ++i)
        WriteFile(Sub("large") + "/f" + QByteArray::number(i), 1, true);
    MakeFolder(Sub("uncounted"));
    Open(root_);

    // A click with nothing selected writes a total of zeros, not the text "(合計)" that the window
    // starts with.
    form_->ListView1->clearSelection();
    form_->ListView1Click();
    EXPECT_EQ(
        form_->Label4->text(),
        QStringLiteral(" 選択合計:[              0 B][          0 KB][      0 MB][  0.00 GB][       0 個]"));

    const struct {
        QLocale locale;
        const char* text;
    } cases[] = {
        {QLocale(QLocale::Japanese, QLocale::Japan),
         " 選択合計:[    134,219,264 B][    131,074 KB][    128 MB][  0.13 GB][      15 個]"},
        {QLocale(QLocale::German, QLocale::Germany),
         " 選択合計:[    134.219.264 B][    131.074 KB][    128 MB][  0,13 GB][      15 個]"},
    };
    for (const auto& c : cases) {
        // The locale is set before the pass, so that the cells are written with the separators
        // they are read back with. German changes the decimal sign of the GB figure as well.
        platform::SetRegionalLocale(c.locale);
        form_->FileSizBTN->click();
        Select({"small", "large", "uncounted"});
        form_->ListView1Click();
        EXPECT_EQ(form_->Label4->text(), QString::fromUtf8(c.text));
        // The re-check reads the same cells back.
        form_->CheckBox1->setChecked(true);
        // 128 MB against the limit of 100 MB.
        EXPECT_EQ(Row("large").mark, report::kMarkOver);
        form_->CheckBox1->setChecked(false);
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
    }
}

TEST_F(WindowTest, StopDuringTheThirdRowKeepsTheRestAsItWas)
{
    MakeRows({{"r1", 1}, {"r2", 2}, {"r3", 3}, {"r4", 4}});
    Open(root_);
    form_->FileSizBTN->click();
    const std::vector<ui::FolderRow> first = {Row("r1"), Row("r2"), Row("r3"), Row("r4")};

    int clicks = 0;
    platform::ScopedPumpOverride pump([&] {
        EXPECT_TRUE(form_->Button2->isEnabled());
        EXPECT_FALSE(form_->DiskSizBTN->isEnabled());
        EXPECT_TRUE(usr::BusyCursorShown());
        const bool inThirdRow = form_->ListView1->folderModel()->shownCells(Row("r2"))[0] !=
                                    form_->ListView1->folderModel()->shownCells(first[1])[0] &&
                                clicks == 0;
        if (inThirdRow) {
            ++clicks;
            form_->Button2->click();
        }
    });
    WriteFile(Sub("r1") + "/extra", 5000);
    WriteFile(Sub("r2") + "/extra", 5000);
    WriteFile(Sub("r3") + "/extra", 5000);
    form_->CheckBox1->setChecked(true);
    form_->DiskSizBTN->click();

    EXPECT_EQ(clicks, 1);
    ExpectFigures(Row("r1"), DiskBytes(Sub("r1")), 3);
    ExpectFigures(Row("r2"), DiskBytes(Sub("r2")), 4);
    // The rows the stop left keep the count of the pass in file lengths, shown in the measure on
    // disk it also found, as an earlier pass's: no mark, the sign, the reason in the tooltip and
    // in what a screen reader says.
    ui::FolderTableModel* rows = form_->ListView1->folderModel();
    for (const QByteArray name : {"r3", "r4"}) {
        const int at = rows->positionOf(Row(name).id);
        const ui::FolderRow& before = first[name == QByteArray("r3") ? 2 : 3];
        EXPECT_EQ(Row(name).count->totals, before.count->totals);
        EXPECT_EQ(rows->shownFigures(Row(name))->bytes, before.count->totals.diskBytes);
        EXPECT_FALSE(rows->isCurrent(Row(name)));
        EXPECT_FALSE(rows->currentFigures(at).has_value());
        EXPECT_EQ(Row(name).mark, report::kMarkNone);
        EXPECT_EQ(rows->index(at, 0).data().toString(), QString::fromUtf8(name) + QStringLiteral("（前回）"));
        const QString tip = rows->index(at, 1).data(Qt::ToolTipRole).toString();
        EXPECT_TRUE(tip.startsWith(QStringLiteral("前回の集計（ディスク上のサイズ、"))) << tip.toStdString();
        EXPECT_TRUE(tip.endsWith(QStringLiteral("：今回の集計では数えていません")));
        EXPECT_TRUE(rows->index(at, 0).data(Qt::AccessibleTextRole).toString().contains(tip));
        EXPECT_TRUE(rows->index(at, 1)
                        .data(Qt::AccessibleTextRole)
                        .toString()
                        .endsWith(QStringLiteral("（前回の集計）")));
    }
    EXPECT_TRUE(rows->isCurrent(Row("r1")));
    EXPECT_EQ(Row("r1").mark, report::kMarkOk);
    EXPECT_FALSE(rows->index(rows->positionOf(Row("r1").id), 1).data(Qt::ToolTipRole).isValid());
    // The ordering puts them with the rows never counted, the total leaves them out and says so.
    form_->RadioButton2->click();
    EXPECT_EQ(Names().mid(2), (QList<QByteArray>{"r3", "r4"}));
    Select({"r1", "r3"});
    form_->ListView1Click();
    EXPECT_TRUE(form_->Label4->text().startsWith(
        QStringLiteral(" 選択合計:[%1 B]").arg(report::GroupedNumberText(DiskBytes(Sub("r1")), 0, 15, 0))));
    EXPECT_TRUE(form_->Label4->text().endsWith(QStringLiteral("個] ※")));
    EXPECT_TRUE(form_->Label4->toolTip().contains(QStringLiteral("前回の集計のフォルダ 1 個")));
    form_->CheckBox1->setChecked(false);
    form_->CheckBox1->setChecked(true);
    EXPECT_EQ(Row("r3").mark, report::kMarkNone);
    ExpectIdle();

    form_->FileSizBTN->click();
    ExpectFigures(Row("r3"), 3000 + 24 + 5000, 5);
}

// Subfolders made and removed while the table shows and while a pass runs: rows come and go
// with them, every other row keeps its identity and figures, a row made during a pass waits
// uncounted (and says so) for the next pass, and that pass counts the tree as it is then.
TEST_F(WindowTest, TheTableFollowsItsFolderWhileItShowsAndWhileAPassRuns)
{
    auto expected = MakeRows({{"a", 1}, {"b", 2}, {"c", 3}});
    Open(root_);
    form_->FileSizBTN->click();
    const ui::FolderRow a = Row("a");
    Select({"a", "b"});
    ui::FolderTableModel* rows = form_->ListView1->folderModel();

    expected.merge(MakeRows({{"new", 4}}));
    fs::remove_all(Sub("b").toStdString());
    WriteFile(Sub("a file"), 10);
    ASSERT_TRUE(NamesBecome({"a", "c", "new"}));
    EXPECT_EQ(Row("a").id, a.id);
    EXPECT_EQ(Row("a").count->totals, a.count->totals);
    EXPECT_TRUE(rows->isCurrent(Row("a")));
    EXPECT_EQ(rows->shownCells(Row("new")), report::FigureCells{});
    const QModelIndex fresh = rows->index(rows->positionOf(Row("new").id), 0);
    EXPECT_EQ(fresh.data().toString(), QStringLiteral("new（新規）"));
    const QString tip = fresh.data(Qt::ToolTipRole).toString();
    EXPECT_EQ(tip, QStringLiteral("新しいフォルダ：一覧の後に作られ、まだ数えていません"));
    EXPECT_TRUE(fresh.data(Qt::AccessibleTextRole).toString().contains(tip));
    EXPECT_EQ(form_->Label2->text(), QStringLiteral("フォルダ数：3"));
    EXPECT_EQ(SubfolderLines(),
              (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("new")}));
    // The selected row that went is out of the selection's total.
    EXPECT_TRUE(form_->Label4->text().startsWith(
        QStringLiteral(" 選択合計:[%1 B]").arg(report::GroupedNumberText(expected.at("a").bytes, 0, 15, 0))))
        << form_->Label4->text().toStdString();

    // During the walk of the first row, "d" is made and "c" removed, and the news comes in.
    bool changed = false;
    {
        platform::ScopedPumpOverride pump([&] {
            if (changed)
                return;
            changed = true;
            expected.merge(MakeRows({{"d", 5}}));
            fs::remove_all(Sub("c").toStdString());
            EXPECT_TRUE(NamesBecome({"a", "d", "new"}));
            EXPECT_TRUE(form_->countPassRunning());
        });
        form_->FileSizBTN->click();
    }
    EXPECT_TRUE(changed);
    ExpectIdle();
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "d", "new"}));
    for (const QByteArray name : {"a", "new"}) {
        EXPECT_TRUE(rows->isCurrent(Row(name))) << name.constData();
        ExpectFigures(Row(name), expected.at(name).bytes, expected.at(name).files);
    }
    EXPECT_EQ(rows->index(rows->positionOf(Row("new").id), 0).data().toString(), QStringLiteral("new"));
    EXPECT_FALSE(Row("d").count.has_value());
    EXPECT_TRUE(Row("d").appeared);

    form_->FileSizBTN->click();
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "d", "new"}));
    for (const QByteArray& name : Names()) {
        EXPECT_TRUE(rows->isCurrent(Row(name))) << name.constData();
        ExpectFigures(Row(name), expected.at(name).bytes, expected.at(name).files);
    }
}

// A row whose folder is gone when the pass comes to count it, the news of it not in yet, is
// marked so: no figures of its own (its earlier ones stay, as an earlier pass's), no mark;
// the news then takes the row away. A pass that starts before news has come counts the folder
// as it is all the same.
TEST_F(WindowTest, ARowWhoseFolderWentBeforeItsCountIsMarkedSoAndAPassCountsWhatIsThere)
{
    const ScopedWalkers oneWalker("1");  // the rows are walked in their order
    auto expected = MakeRows({{"a", 1}, {"b", 2}, {"c", 3}});
    Open(root_);
    form_->CheckBox1->setChecked(true);  // a count of nothing would be within the limit
    form_->FileSizBTN->click();
    const ui::FolderRow before = Row("b");
    ui::FolderTableModel* rows = form_->ListView1->folderModel();
    {
        // No message is processed: the news waits.
        bool removed = false;
        platform::ScopedPumpOverride pump([&] {
            if (!removed)
                fs::remove_all(Sub("b").toStdString());
            removed = true;
        });
        form_->FileSizBTN->click();
    }
    const ui::FolderRow& b = Row("b");
    EXPECT_TRUE(b.gone);
    EXPECT_EQ(b.mark, report::kMarkNone);
    EXPECT_FALSE(rows->isCurrent(b));
    EXPECT_EQ(b.count->totals, before.count->totals);
    const QModelIndex name = rows->index(rows->positionOf(b.id), 0);
    EXPECT_EQ(name.data().toString(), QStringLiteral("b（前回）（見つかりません）"));
    const QString tip = QStringLiteral("フォルダが見つかりません：数える前に削除されたか移されました");
    EXPECT_TRUE(name.data(Qt::ToolTipRole).toString().endsWith(tip));
    EXPECT_TRUE(name.data(Qt::AccessibleTextRole).toString().endsWith(tip));
    EXPECT_EQ(Row("c").mark, report::kMarkOk);
    ExpectFigures(Row("c"), expected.at("c").bytes, expected.at("c").files);
    ASSERT_TRUE(NamesBecome({"a", "c"}));

    {
        const platform::ScopedPumpOverride newsWaits([] {});
        expected.merge(MakeRows({{"e", 4}}));
        fs::remove_all(Sub("c").toStdString());
        form_->FileSizBTN->click();
    }
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "e"}));
    for (const QByteArray& name : Names()) {
        EXPECT_TRUE(rows->isCurrent(Row(name))) << name.constData();
        ExpectFigures(Row(name), expected.at(name).bytes, expected.at(name).files);
    }
}

TEST_F(WindowTest, AChangeOfFolderInsideAPassEndsItWithTheNewRowsUncounted)
{
    MakeFolder(Sub("one"));
    MakeFolder(Sub("two"));
    MakeRows({{"one/x", 1}, {"one/y", 2}, {"one/z", 3}});
    MakeRows({{"two/p", 4}, {"two/q", 5}});
    Open(Sub("one"));

    int pumps = 0;
    {
        platform::ScopedPumpOverride pump([&] {
            if (++pumps == 1 && !form_->ListView1->folderModel()->shownCells(Row("x"))[0].isEmpty())
                form_->DirectoryListBox1->setDirectory(Sub("two"));
            else if (pumps == 1)
                pumps = 0;
        });
        form_->FileSizBTN->click();
    }
    EXPECT_EQ(form_->currentFolder(), Sub("two"));
    EXPECT_EQ(Names(), (QList<QByteArray>{"p", "q"}));
    for (const QByteArray& name : Names())
        EXPECT_EQ(form_->ListView1->folderModel()->shownCells(Row(name)), report::FigureCells{});
    ExpectIdle();

    form_->FileSizBTN->click();
    ExpectFigures(Row("p"), 4024, 5);
    ExpectFigures(Row("q"), 5024, 6);
}

// The refill comes in the message processing of the second row's first entry: that walk ends
// there, no later row is walked, and nothing is written to the new rows.
TEST_F(WindowTest, ARefillEndsThePassWithinTheMessageProcessingThatMadeIt)
{
    MakeFolder(Sub("one"));
    MakeFolder(Sub("two"));
    MakeRows({{"one/x", 1}, {"one/y", 4}, {"one/z", 3}});
    MakeRows({{"two/p", 4}, {"two/q", 5}});
    Open(Sub("one"));

    bool refilled = false;
    int pumpsAfter = 0;
    {
        platform::ScopedPumpOverride pump([&] {
            if (refilled) {
                ++pumpsAfter;
            } else if (!form_->ListView1->folderModel()->shownCells(Row("x"))[0].isEmpty()) {
                refilled = true;
                form_->DirectoryListBox1->setDirectory(Sub("two"));
            }
        });
        form_->FileSizBTN->click();
    }
    EXPECT_TRUE(refilled);
    EXPECT_EQ(pumpsAfter, 0);
    EXPECT_EQ(Names(), (QList<QByteArray>{"p", "q"}));
    for (const QByteArray& name : Names())
        EXPECT_EQ(form_->ListView1->folderModel()->shownCells(Row(name)), report::FigureCells{});
    ExpectIdle();
}

TEST_F(WindowTest, OrderingsInsideAPassMoveRowsButEachKeepsItsOwnFigures)
{
    const auto expected = MakeRows({{"a", 9}, {"b", 1}, {"c", 7}, {"d", 3}, {"e", 5}});
    Open(root_);
    // The four orderings to click: larger first, smaller first, by name, and larger first again.
    // The last one decides the order in which the rows must end.
    QRadioButton* const sequence[] = {form_->RadioButton2, form_->RadioButton3, form_->RadioButton1,
                                      form_->RadioButton2};
    int pumps = 0;
    {
        platform::ScopedPumpOverride pump([&] {
            // One click at every fourth call: calls 4, 8, 12 and 16 give steps 0 to 3, and later
            // calls do nothing. That is why at least 16 calls are asked for below.
            const int step = pumps++ / 4;
            if (pumps % 4 == 0 && step < 4)
                sequence[step]->click();
        });
        form_->FileSizBTN->click();
    }
    EXPECT_GE(pumps, 16);
    for (const QByteArray& name : Names())
        ExpectFigures(Row(name), expected.at(name).bytes, expected.at(name).files);
    // By size, from 9 files down to 1. The rows moved while they were being counted, so figures
    // written by position instead of by row would show up here.
    EXPECT_EQ(Names(), (QList<QByteArray>{"a", "c", "e", "d", "b"}));
    ExpectIdle();
}

TEST_F(WindowTest, CloseDuringAPassEndsItAndClosesBackInTheMainLoop)
{
    MakeRows({{"a", 1}, {"b", 1}, {"c", 1}});
    Open(root_);
    bool closedInside = true;
    {
        platform::ScopedPumpOverride pump([&] {
            if (!form_->ListView1->folderModel()->shownCells(Row("a"))[0].isEmpty() && closedInside) {
                closedInside = form_->close();
                EXPECT_TRUE(form_->isVisible());
            }
        });
        form_->FileSizBTN->click();
    }
    EXPECT_FALSE(closedInside);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(form_->ListView1->folderModel()->shownCells(Row("a"))[0].isEmpty());
    EXPECT_TRUE(form_->ListView1->folderModel()->shownCells(Row("c"))[0].isEmpty());
    ExpectIdle();
    QApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
}

// The entries of a folder of /proc/self: the process's threads ("task") or descriptors ("fd").
int ProcEntries(const char* folder)
{
    // Reading "fd" takes a descriptor of its own, which is counted too. Tests therefore compare
    // two such counts and do not rely on a single one.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(std::string("/proc/self/") + folder))
        ++entries;
    return entries;
}

// A stop, a refill and a close that come while eight walkers count a row end the count at
// once: the pass ends within the same message processing, and once it is over no walker
// thread is left and no descriptor of the row open.
TEST_F(WindowTest, AStopARefillOrACloseEndsAMultiWalkerCountWithNoThreadOrDescriptorLeft)
{
    const ScopedWalkers eightWalkers("8");
    MakeFolder(Sub("big"));
    // The caller examines these after it has handed the subfolders on: the row is still being
    // counted then, whatever the other walkers have done of the rest by that time.
    for (int i = 0; i < 10; ++i)
        WriteFile(Sub("big") + "/top" + QByteArray::number(i), 10);
    for (int folder = 0; folder < 40; ++folder) {
        const QByteArray sub = Sub("big") + "/s" + QByteArray::number(folder);
        MakeFolder(sub);
        for (int i = 0; i < 100; ++i)
            WriteFile(sub + "/f" + QByteArray::number(i), 10);
    }
    MakeFolder(Sub("other"));
    const std::function<void()> actions[] = {
        [&] { form_->Button2->click(); },
        [&] { Open(Sub("other")); },
        [&] { EXPECT_FALSE(form_->close()); },
    };
    const int threadsBefore = ProcEntries("task");  // no pass has run yet
    for (const auto& act : actions) {
        Open(root_);
        const int descriptorsBefore = ProcEntries("fd");
        bool acted = false;
        int pumpsAfter = 0;
        {
            // At the first entry after the other seven walkers have started: they have the
            // row's subfolders.
            platform::ScopedPumpOverride pump([&] {
                if (acted) {
                    ++pumpsAfter;
                } else if (ProcEntries("task") == threadsBefore + 7) {
                    acted = true;
                    act();
                }
            });
            form_->FileSizBTN->click();
        }
        EXPECT_TRUE(acted);
        EXPECT_EQ(pumpsAfter, 0);
        // A walker that has been joined can stay listed for a moment while the kernel ends it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ProcEntries("task") == threadsBefore; }, kNewsDeadlineMs))
            << ProcEntries("task") << " threads, " << threadsBefore << " before";
        EXPECT_EQ(ProcEntries("fd"), descriptorsBefore);
        if (form_->currentFolder() == root_) {
            EXPECT_TRUE(form_->ListView1->folderModel()->shownCells(Row("big"))[0].isEmpty());
        }
        ExpectIdle();
    }
    QApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(WindowTest, StartButtonDuringTheShutdownCountdownCancelsIt)
{
    MakeRows({{"a", 1}});
    Open(root_);
    form_->flags().ShutdownPending = true;
    form_->flags().AutoMode = 2;
    form_->DiskSizBTN->setText(test_support::kCancelCaption);
    form_->FileSizBTN->setText(QStringLiteral("(残 12 秒)"));

    form_->FileSizBTN->click();
    EXPECT_FALSE(form_->flags().ShutdownPending);
    EXPECT_EQ(form_->flags().AutoMode, 0);
    EXPECT_EQ(form_->DiskSizBTN->text(), test_support::kDiskCaption);
    EXPECT_EQ(form_->FileSizBTN->text(), test_support::kFileCaption);
    EXPECT_TRUE(form_->ListView1->folderModel()->shownCells(Row("a"))[0].isEmpty());
    ExpectIdle();

    form_->FileSizBTN->click();
    ExpectFigures(Row("a"), 1024, 2);
}

TEST_F(WindowTest, FolderOpenIsOfferedAfterThePointerCrossedTheTable)
{
    // The rows are one path of the pointer, in order. Crossing the table shows the entry, the stop
    // button and the drive box leave it shown, and the other places hide it until the table is
    // crossed again. Moving or dropping a row changes what the later ones test.
    const struct {
        QWidget* over;
        bool visibleAfter;
    } moves[] = {
        {form_->ListView1->viewport(), true},
        {form_->Button2, true},
        {form_->DriveComboBox1, true},
        {form_->DiskSizBTN, false},
        {form_->ListView1->viewport(), true},
        {form_->DirectoryListBox1->viewport(), false},
        {form_->Edit1, false},
        {form_.get(), false},
    };
    for (const auto& m : moves) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), m.over->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m.over, &move);
        EXPECT_EQ(form_->FolderOpen1->isVisible(), m.visibleAfter) << m.over->metaObject()->className();
    }
    EXPECT_TRUE(form_->ReadMe1->isVisible());

    // A right click over any control opens the window's own menu in place of the control's.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(2, 2),
                                 form_->Edit1->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(form_->Edit1, &rightClick);
    EXPECT_TRUE(form_->PopupMenu1->isVisible());
    form_->PopupMenu1->close();
}

// The progress line, pulled apart: the row's place, the number of rows, its name and its files.
struct ProgressSeen {
    int place = 0;
    // The defaults stand for a title that could not be read: place 0 is no row, and -1 files
    // differs from a real count of 0.
    int count = 0;
    QString name;
    int files = -1;
};

ProgressSeen ReadProgress(const QString& caption, const QString& title)
{
    // Applied to what follows the caption. The name may contain blanks of its own, because the
    // match takes as much as it can and gives back only the last two blanks and the number. Only
    // commas are allowed in the number, which fits the Japanese locale of the fixture.
    static const QRegularExpression form(QStringLiteral("^  \\[(\\d+)/(\\d+)\\] (.*)  ([\\d,]+) ファイル$"));
    ProgressSeen seen;
    const QRegularExpressionMatch match = form.match(title.mid(caption.size()));
    if (!title.startsWith(caption) || !match.hasMatch()) {
        ADD_FAILURE() << "not a progress line: " << title.toStdString();
        return seen;
    }
    seen.place = match.captured(1).toInt();
    seen.count = match.captured(2).toInt();
    seen.name = match.captured(3);
    // The separators go before the conversion, which would otherwise give 0 for "12,345".
    seen.files = match.captured(4).remove(QLatin1Char(',')).toInt();
    return seen;
}

TEST(ProgressLineTest, GroupsTheFileCountAsTheTableDoes)
{
    const QString caption = QStringLiteral("Morvik(フォルダーの容量チェッカー)");
    const struct {
        QLocale locale;
        int32_t files;
        const char* line;
    } cases[] = {
        {QLocale(QLocale::Japanese, QLocale::Japan), 12345,
         "Morvik(フォルダーの容量チェッカー)  [3/17] many  12,345 ファイル"},
        {QLocale(QLocale::German, QLocale::Germany), 12345,
         "Morvik(フォルダーの容量チェッカー)  [3/17] many  12.345 ファイル"},
        {QLocale(QLocale::Japanese, QLocale::Japan), 0,
         "Morvik(フォルダーの容量チェッカー)  [3/17] many  0 ファイル"},
    };
    for (const auto& c : cases) {
        platform::SetRegionalLocale(c.locale);
        EXPECT_EQ(ui::ProgressLine(caption, 3, 17, QStringLiteral("many"), c.files),
                  QString::fromUtf8(c.line));
    }
    // This test has no fixture to clear the locale after it.
    platform::ClearRegionalLocale();
}

// Every entry may show the progress (the clock moves 100 ms at each look). The title names the
// row under way with the files counted so far, and gets the caption back after a normal end, a
// stop, a change of folder and a close. A name's control characters are shown as '?'.
TEST_F(WindowTest, TheTitleFollowsThePassAndGetsItsCaptionBackHoweverItEnds)
{
    const QString caption = form_->windowTitle();
    MakeFolder(Sub("one"));
    MakeFolder(Sub("two"));
    MakeRows({{"one/a", 2}, {"one/b\x1b[2J", 3}});
    MakeRows({{"two/p", 1}});
    enum class End { Normal, Stop, Refill, Close };
    for (const End end : {End::Normal, End::Stop, End::Refill, End::Close}) {
        const int how = static_cast<int>(end);
        Open(Sub("one"));
        long long now = 0;
        const platform::ScopedMonotonicOverride clock([&] { return now += 100; });
        std::vector<ProgressSeen> seen;
        bool endedEarly = false;
        {
            platform::ScopedPumpOverride pump([&] {
                seen.push_back(ReadProgress(caption, form_->windowTitle()));
                if (endedEarly || seen.back().place != 2)
                    return;
                endedEarly = end != End::Normal;
                if (end == End::Stop)
                    form_->Button2->click();
                else if (end == End::Refill)
                    form_->DirectoryListBox1->setDirectory(Sub("two"));
                else if (end == End::Close)
                    form_->close();
            });
            form_->FileSizBTN->click();
        }
        EXPECT_EQ(form_->windowTitle(), caption) << how;
        ExpectIdle();
        ASSERT_FALSE(seen.empty()) << how;
        EXPECT_EQ(seen.front().place, 1) << how;
        EXPECT_EQ(seen.front().files, 0) << how;
        int lastFiles[3] = {-1, -1, -1};
        for (const ProgressSeen& s : seen) {
            EXPECT_EQ(s.count, 2) << how;
            EXPECT_EQ(s.name, s.place == 1 ? QStringLiteral("a") : QStringLiteral("b?[2J")) << how;
            EXPECT_GE(s.files, lastFiles[s.place]) << how;
            lastFiles[s.place] = s.files;
        }
        // Shown before each entry is looked at, the last file of a row is counted after.
        EXPECT_GE(lastFiles[1], 2) << how;
        EXPECT_LE(lastFiles[1], 3) << how;
        if (end == End::Normal) {
            EXPECT_GE(lastFiles[2], 3);
            EXPECT_LE(lastFiles[2], 4);
        } else {
            // Ended at its first showing: walkers may have counted the row ahead meanwhile.
            EXPECT_GE(lastFiles[2], 0) << how;
            EXPECT_LE(lastFiles[2], 4) << how;
        }
    }
    QApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(form_->windowTitle(), caption);
}

TEST_F(WindowTest, TheTitleIsNotShownAgainBeforeItsIntervalHasPassed)
{
    // One walker, the window's own thread: with more, the turns the window takes depend on how
    // much of the rows the others walk, and may all fall in the first row.
    const QByteArray walkersBefore = qgetenv("MORVIK_COUNT_WALKERS");
    qputenv("MORVIK_COUNT_WALKERS", "1");
    const auto restore = qScopeGuard([&walkersBefore] {
        if (walkersBefore.isNull())
            qunsetenv("MORVIK_COUNT_WALKERS");
        else
            qputenv("MORVIK_COUNT_WALKERS", walkersBefore);
    });
    const QString caption = form_->windowTitle();
    MakeRows({{"a", 3}, {"b", 3}});
    Open(root_);
    const platform::ScopedMonotonicOverride clock([] { return 5000LL; });
    QStringList titles;
    {
        platform::ScopedPumpOverride pump([&] { titles.append(form_->windowTitle()); });
        form_->FileSizBTN->click();
    }
    EXPECT_GT(titles.size(), 10);
    EXPECT_EQ(titles.count(caption + QStringLiteral("  [1/2] a  0 ファイル")), titles.size());
    EXPECT_EQ(form_->windowTitle(), caption);
}

// Rows far below the table's fold come into view as they are walked, framed as the current row,
// while the one row the user selected stays the only one selected.
TEST_F(WindowTest, TheRowUnderWayIsScrolledIntoViewAndFramedWhileTheSelectionStays)
{
    std::vector<std::pair<QByteArray, int>> rows;
    rows.reserve(30);
    for (int i = 0; i < 30; ++i)
        rows.push_back({QByteArray("r") + QByteArray::number(i).rightJustified(2, '0'), 1});
    MakeRows(rows);
    Open(root_);
    Select({"r00"});
    ui::FolderTable* table = form_->ListView1;
    const auto selectedRows = [table] {
        QList<int> selected;
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            selected.append(index.row());
        return selected;
    };
    long long now = 0;
    // Each look at the clock moves it on, so the display is due every time and never lags behind
    // the row being walked.
    const platform::ScopedMonotonicOverride clock([&] { return now += 100; });
    QList<int> currentRows;
    {
        platform::ScopedPumpOverride pump([&] {
            const QModelIndex current = table->currentIndex();
            // An ASSERT in a lambda leaves only that call; the pass goes on.
            ASSERT_TRUE(current.isValid());
            EXPECT_TRUE(form_->windowTitle().contains(QLatin1Char(' ') + table->rowAt(current.row()).display +
                                                      QStringLiteral("  ")));
            EXPECT_TRUE(table->viewport()->rect().contains(table->visualRect(current)))
                << table->rowAt(current.row()).name.constData();
            EXPECT_TRUE(table->currentRowFramed());
            EXPECT_EQ(selectedRows(), QList<int>{0});
            // Added only when the row changes, so the list is the path of the current row. That it
            // equals 0 to 29 shows each row visited once, in order, with no jump back.
            if (currentRows.isEmpty() || currentRows.back() != current.row())
                currentRows.append(current.row());
        });
        form_->DiskSizBTN->click();
    }
    QList<int> everyRow;
    for (int i = 0; i < 30; ++i)
        everyRow.append(i);
    EXPECT_EQ(currentRows, everyRow);
    EXPECT_FALSE(table->currentRowFramed());
    EXPECT_EQ(selectedRows(), QList<int>{0});
}

// ---------------------------------------------------------------------------------------------
// The table at a glance: selection totals, the view after a pass, header orderings, names

QString TotalText(int64_t bytes, int64_t files)
{
    // The cells are B, KB, MB, GB and the file count, in that order, already padded to their
    // fields.
    const report::FigureCells t = report::FigureTexts(bytes, files);
    return QStringLiteral(" 選択合計:[%1 B][%2 KB][%3 MB][%4 GB][%5 個]").arg(t[0], t[1], t[2], t[3], t[4]);
}

void PressKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

TEST_F(WindowTest, TheSelectionTotalFollowsKeysAndCtrlAAndGoesWithARefill)
{
    const std::map<QByteArray, Expected> expected = MakeRows({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    Open(root_);
    form_->FileSizBTN->click();
    ui::FolderTable* table = form_->ListView1;
    table->setFocus();
    // Makes row a both current and selected, so that it is the fixed end from which the two
    // Shift+Down extend the selection to c.
    table->selectionModel()->setCurrentIndex(table->folderModel()->index(0, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(form_->Label4->text(), TotalText(expected.at("a").bytes, expected.at("a").files));
    PressKey(table, Qt::Key_Down, Qt::ShiftModifier);
    PressKey(table, Qt::Key_Down, Qt::ShiftModifier);
    const auto sum = [&](const QList<QByteArray>& names) {
        int64_t bytes = 0;
        int64_t files = 0;
        for (const QByteArray& name : names) {
            bytes += expected.at(name).bytes;
            files += expected.at(name).files;
        }
        return TotalText(bytes, files);
    };
    // 1,024 + 2,024 + 3,024 = 6,072 bytes in 2 + 3 + 4 = 9 files.
    EXPECT_EQ(form_->Label4->text(), sum({"a", "b", "c"}));
    PressKey(table, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form_->Label4->text(), sum({"a", "b", "c", "d"}));

    // A count pass writes figures into selected rows: the total takes them.
    Select({"b"});
    // Puts a folder of 5,024 bytes in 6 files below b, which then comes to 7,048 bytes in 9 files.
    // The row stays selected through the pass, and the total must follow without a click.
    MakeRows({{"b/more", 5}});
    form_->FileSizBTN->click();
    EXPECT_EQ(form_->Label4->text(), TotalText(expected.at("b").bytes + 5024, expected.at("b").files + 6));

    // F5 and a change of folder leave no total of rows that are gone.
    PressKey(table, Qt::Key_F5);
    EXPECT_EQ(form_->Label4->text(), QStringLiteral("(合計)"));
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
    Select({"a"});
    Open(Sub("a"));
    EXPECT_EQ(form_->Label4->text(), QStringLiteral("(合計)"));
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

// The colour at the middle of a row's name cell, right of its text.
QRgb RowColour(ui::FolderTable* table, int row)
{
    // Renders the table as it would be painted. The sampled point lies four pixels in from the
    // cell's right edge, which is clear of the text only for short names such as those used here.
    const QImage picture = table->viewport()->grab().toImage();
    const QRect cell = table->visualRect(table->folderModel()->index(row, 0));
    return picture.pixel(cell.right() - 4, cell.center().y());
}

TEST_F(WindowTest, SelectedRowsStayVisiblySelectedWhenTheTableLosesTheFocus)
{
    MakeRows({{"a", 1}, {"b", 1}});
    Open(root_);
    ui::FolderTable* table = form_->ListView1;
    Select({"a"});
    // Takes the focus away from the table. The selected row has to differ from its neighbour all
    // the same.
    form_->RadioButton5->setFocus();
    EXPECT_NE(RowColour(table, 0), RowColour(table, 1));
}

TEST_F(WindowTest, AfterAPassTheViewShowsWhatItShowedOrTheTopWhenTheRowsMoved)
{
    std::vector<std::pair<QByteArray, int>> rows;
    rows.reserve(30);
    // File counts of 0, 1 and 2 in turn give many rows of equal size, whose order must stay put
    // from pass to pass.
    for (int i = 0; i < 30; ++i)
        rows.push_back({QByteArray("r") + QByteArray::number(i).rightJustified(2, '0'), i % 3});
    MakeRows(rows);
    Open(root_);
    ui::FolderTable* table = form_->ListView1;
    const auto topRow = [table] { return table->rowAt(table->indexAt(QPoint(0, 0)).row()).name; };

    table->scrollTo(table->folderModel()->index(12, 0), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(topRow(), "r12");
    form_->DiskSizBTN->click();  // name order: no row moves
    EXPECT_EQ(topRow(), "r12");

    form_->RadioButton2->click();
    table->scrollTo(table->folderModel()->index(12, 0), QAbstractItemView::PositionAtTop);
    // Read and not named, because it depends on how equal rows are ordered.
    const QByteArray before = topRow();
    form_->FileSizBTN->click();  // the same figures: no row moves
    EXPECT_EQ(topRow(), before);

    // r20 grows from 2,024 to 11,048 bytes, while no other row has more than 2,024. Now that rows
    // move, the old place in the table means nothing, and the view goes to the top.
    MakeRows({{"r20/grown", 9}});
    table->scrollTo(table->folderModel()->index(12, 0), QAbstractItemView::PositionAtTop);
    form_->FileSizBTN->click();  // r20 is now the largest and leads
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    EXPECT_EQ(topRow(), "r20");
}

TEST_F(WindowTest, HeaderClicksOrderByNameOrSizeInStepWithTheButtons)
{
    MakeRows({{"a", 2}, {"b", 5}, {"c", 1}});
    Open(root_);
    form_->FileSizBTN->click();
    QHeaderView* header = form_->ListView1->header();
    const auto click = [header](int section) {
        // Ten pixels into the section keeps clear of its edge, where a press would start a change
        // of width.
        const QPoint at(header->sectionViewportPosition(section) + 10, header->height() / 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &event);
        }
    };
    // The steps depend on each other. A size column starts with the larger first, a second click
    // on it turns the order round, and another size column starts with the larger first again. The
    // name column does not turn round. Section 5 leaves order and sign as they were.
    const struct {
        int section;
        QRadioButton* checked;
        QList<QByteArray> names;
        int signSection;
        Qt::SortOrder sign;
    } steps[] = {
        {3, form_->RadioButton2, {"b", "a", "c"}, 3, Qt::DescendingOrder},
        {3, form_->RadioButton3, {"c", "a", "b"}, 3, Qt::AscendingOrder},
        {1,
         form_->RadioButton2,
         {"b", "a", "c"},
         1,
         Qt::DescendingOrder},  // another column starts larger first
        {1, form_->RadioButton3, {"c", "a", "b"}, 1, Qt::AscendingOrder},
        {1, form_->RadioButton2, {"b", "a", "c"}, 1, Qt::DescendingOrder},
        {5, form_->RadioButton2, {"b", "a", "c"}, 1, Qt::DescendingOrder},  // the file count orders nothing
        {0, form_->RadioButton1, {"a", "b", "c"}, 0, Qt::AscendingOrder},
        {0, form_->RadioButton1, {"a", "b", "c"}, 0, Qt::AscendingOrder},
    };
    for (const auto& step : steps) {
        click(step.section);
        EXPECT_TRUE(step.checked->isChecked()) << step.section;
        EXPECT_EQ(Names(), step.names) << step.section;
        EXPECT_EQ(header->sortIndicatorSection(), step.signSection);
        EXPECT_EQ(header->sortIndicatorOrder(), step.sign);
    }
    // The buttons move the sign as well, onto the size column clicked last.
    form_->RadioButton3->click();
    EXPECT_EQ(header->sortIndicatorSection(), 1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

// Every interface under `root`, depth first.
void CollectAccessible(QAccessibleInterface* root, QList<QAccessibleInterface*>& all)
{
    all.append(root);
    // An interface stands in the list before its children, and a child that is null is passed
    // over.
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i))
            CollectAccessible(child, all);
    }
}

TEST_F(WindowTest, EveryControlIsNamedAndRowsSpeakTheirMarksAndShares)
{
    // The limit is 0 MB: the row of 1,000 bytes is over it, the empty one within it.
    MakeFolder(Sub("empty"));
    MakeFolder(Sub("full"));
    WriteFile(Sub("full") + "/f", 1000);
    MakeFolder(Sub("half"));
    WriteFile(Sub("half") + "/f", 500);
    Open(root_);
    form_->UpDown1->setPosition(0);
    form_->CheckBox1->setChecked(true);
    form_->FileSizBTN->click();

    QList<QWidget*> controls;
    for (QWidget* w : form_->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        if (w->isVisible() &&
            (parent == form_.get() || qobject_cast<QGroupBox*>(parent) || parent == form_->UpDown1))
            controls.append(w);
    }
    EXPECT_GE(controls.size(), 25);
    for (QWidget* w : controls) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty()) << w->metaObject()->className();
    }

    QList<QAccessibleInterface*> all;
    CollectAccessible(QAccessible::queryAccessibleInterface(form_->ListView1), all);
    QStringList texts;
    for (QAccessibleInterface* face : all)
        texts.append(face->text(QAccessible::Name));
    for (const char* said : {"OK empty", "Over full", "Over half", "1,000 (67%)", "500 (33%)"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(said))) << said << "\n" << texts.join('|').toStdString();
}

TEST(ShareTest, PercentOfTheLargestRow)
{
    // -1 means that there is no share to show: the row or the largest was not counted, or the
    // largest is 0. Halves round up, so 1 of 200 is 0.5% and gives 1, and 88.9% gives 89. The last
    // case needs far more than 32 bits.
    const struct {
        int64_t bytes, largest;
        int percent;
    } cases[] = {
        {-1, 100, -1}, {5, -1, -1},   {0, 0, -1},      {0, 100, 0},
        {1, 200, 1},   {50, 100, 50}, {100, 100, 100}, {8'000'000'000'000LL, 9'000'000'000'000LL, 89}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::SharePercent(c.bytes, c.largest), c.percent) << c.bytes << "/" << c.largest;
}

// The bar lies behind the figures: the left end of the Bytes cell is tinted for the largest row
// and not for a row that was never counted, and the digits stand out from the bar in a light and a
// dark palette alike.
TEST_F(WindowTest, ACountedRowShowsItsShareBarBehindItsFigures)
{
    MakeRows({{"a", 3}});
    // This folder has no file, so the pass gives it 0 bytes and a share of 0%, which draws no bar.
    MakeFolder(Sub("b"));
    Open(root_);
    form_->FileSizBTN->click();
    ui::FolderTable* table = form_->ListView1;
    // A selected row would be painted in the highlight colour and hide the difference looked for.
    table->clearSelection();
    QPalette dark = table->palette();
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    for (const QPalette& palette : {table->palette(), dark}) {
        table->setPalette(palette);
        const QImage picture = table->viewport()->grab().toImage();
        // Reads the colour `dx` pixels right of a cell's left edge at half its height. Figures
        // stand at the right, so near the left edge the bar or the bare background shows.
        const auto colourAt = [&](int row, int column, int dx) {
            const QRect cell = table->visualRect(table->folderModel()->index(row, column));
            return QColor(picture.pixel(cell.left() + dx, cell.center().y()));
        };
        const QColor base = palette.color(QPalette::Base);
        EXPECT_NE(colourAt(0, 1, 3), base);
        EXPECT_NE(colourAt(0, 5, 10), base);
        EXPECT_EQ(colourAt(1, 1, 3), base);
        // Grey levels run from 0 to 255. In the dark palette the text is at 240, so the bar has to
        // be below 120.
        EXPECT_GT(std::abs(qGray(colourAt(0, 1, 3).rgb()) - qGray(palette.color(QPalette::Text).rgb())), 120);
    }
}

// No frame line runs through the first button of a captioned box (a line across the box's width
// in the rows of the button, right of its text), and every button's caption has room to its edges.
TEST_F(WindowTest, NoFrameLineCrossesAButtonAndCaptionsClearTheirEdges)
{
    const struct {
        QGroupBox* box;
        QRadioButton* first;
    } boxes[] = {{form_->GroupBox1, form_->RadioButton1}, {form_->GroupBox2, form_->RadioButton4}};
    for (const auto& b : boxes) {
        const QImage picture = b.box->grab().toImage();
        const QRgb background = b.box->palette().color(QPalette::Window).rgb();
        const QRect button = b.first->geometry();
        // Where the button's text ends. From here to its right edge nothing should be painted, and
        // that is the stretch searched for a line. The ASSERT below keeps the stretch from being
        // empty, in which case every row would count as a line.
        const int textEnd = button.left() + 18 + b.first->fontMetrics().horizontalAdvance(b.first->text());
        ASSERT_LT(textEnd, button.right() - 2) << b.box->title().toStdString();
        for (int y = button.top(); y <= button.bottom(); ++y) {
            // Stays true only if all pixels of the row have one colour and that is not the
            // background. A single other pixel clears it, so traces of text or of the button do
            // not count.
            bool line = true;
            for (int x = textEnd; x < button.right() && line; ++x)
                line = picture.pixel(x, y) == picture.pixel(textEnd, y) && picture.pixel(x, y) != background;
            EXPECT_FALSE(line) << b.box->title().toStdString() << " row " << y;
        }
    }
    // The label's text must end within the box, with a pixel left at the border.
    EXPECT_LE(form_->Label3->x() + form_->Label3->fontMetrics().horizontalAdvance(form_->Label3->text()),
              form_->GroupBox3->width() - 1);
    for (QPushButton* button : form_->findChildren<QPushButton*>())
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width())
            << button->text().toStdString();
}

TEST(QtTranslationTest, QtsOwnTextsSpeakJapanese)
{
    QTranslator translator;
    ASSERT_TRUE(ui::LoadQtJapanese(translator));
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    // An installed translator holds for the whole process, so it is taken out again before later
    // tests run.
    QCoreApplication::removeTranslator(&translator);
}

}  // namespace
