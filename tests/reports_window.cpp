// The reports, "Folder Open" and the ReadMe driven from the main window as a user drives them,
// with the clock, the program folder, program starts and message boxes behind their seams.
#include "chart/HistoryChartView.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/MessagePump.h"
#include "platform/PlatformError.h"
#include "platform/Regional.h"
#include "report/ResultList.h"
#include "tests/reports_env.h"
#include "tests/test_support.h"
#include "tests/user_folders.h"
#include "ui/DirectoryListBox.h"
#include "ui/FolderTable.h"
#include "ui/HistoryWindow.h"
#include "ui/LineView.h"
#include "ui/SharedFlags.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/UpDown.h"
#include "usr/BusyCursor.h"
#include "usr/ProgramFolder.h"
#include "usr/TimeStamp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QtCharts/QChart>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::BoxKind;
using reports_test::Box;
using reports_test::Recorder;
using reports_test::Start;
using reports_test::TheDesktop;

namespace {

namespace fs = std::filesystem;

// 2020-01-02 09:05:06 and 00:00:00 in the pinned zone (JST, UTC+9).
constexpr time_t kMorning = 1577923506;
// Exactly 32,706 seconds (9 h 5 min 6 s) before kMorning. A file time at midnight matters because
// the file list then writes the date without a time.
constexpr time_t kMidnight = 1577890800;

using test_support::DiskBytes;
using test_support::MakeFolder;

// A file of `size` bytes ('x'), or without data blocks when `sparse`, last written at `modified`.
void MakeFile(const QByteArray& path, int64_t size, time_t modified = kMorning, bool sparse = false)
{
    // The file is written first, since writing sets the modification time and would undo the one
    // given here.
    test_support::WriteFile(path, size, sparse);
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    // A failed assertion leaves just this helper; the calling test goes on with its next line.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
}

// The marker keeps a file that cannot be opened distinct from one that is empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The lines of a viewer's text, checking on the way that every line, the last included,
// ends with CR LF and that no CR or LF stands alone.
QList<QByteArray> CrLfLines(const QByteArray& text)
{
    // Equal counts of CR, LF and the pair mean that no CR or LF stands outside a pair. Splitting
    // "a\r\nb\r\n" at LF gives "a\r", "b\r" and an empty tail; the tail is removed and one byte is
    // cut from each line.
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(text.count('\r'), text.count("\r\n"));
    EXPECT_EQ(text.count('\n'), text.count("\r\n"));
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines)
        line.chop(1);
    return lines;
}

// The hour has one digit and the milliseconds are not zero, so tests can see that titles write
// 9:05:07 while file names write 090507.
const QDateTime kTitleTime(QDate(2008, 11, 30), QTime(9, 5, 7, 480));

// Holds a real main window with everything around it pinned: time zone, locale, clock, program
// folder, program starts and message boxes. A test builds a tree under Sub(), calls Open() to list
// it, presses buttons and examines the viewers that appear. The folder must be filled before
// Open(), or be listed again after a change. NextCase() lets a table of cases reuse the one window
// with fresh folders and flags, but it does not reset the clock or the recorder.
class ReportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Everything below builds under this folder, so setup stops here if it could not be made.
        ASSERT_TRUE(tree_.isValid());
        oldTz_ = qgetenv("TZ");
        // Kept apart from the value because an unset TZ and an empty one read the same through
        // qgetenv, yet must be restored differently.
        hadTz_ = qEnvironmentVariableIsSet("TZ");
        // Zone and locale are set before the window is built, so nothing in it can pick up those
        // of the machine. tzset makes the C library take up the changed variable.
        qputenv("TZ", "JST-9");
        ::tzset();
        platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        root_ = QFile::encodeName(tree_.path());
        form_ = std::make_unique<TForm1>(QList<QByteArray>{});
        form2_ = ui::MakeForm2();
        form_->setForm2(form2_.get());
        form_->show();
        // Comes last because it sets the window's flags and clicks its buttons, so form_ must
        // already exist.
        NextCase();
    }

    void TearDown() override
    {
        // The override goes before the temporary folder it names, which lives on in programDirs_
        // until the fixture itself is destroyed.
        programFolder_.reset();
        form2_.reset();
        form_.reset();
        // QTemporaryDir cannot remove names that are not UTF-8; remove the tree by its bytes.
        std::error_code ignored;
        // With the error_code overload a removal that fails does not throw a filesystem error, so
        // the locale and the time zone below are still restored.
        fs::remove_all(root_.toStdString(), ignored);
        platform::ClearRegionalLocale();
        if (hadTz_)
            qputenv("TZ", oldTz_);
        else
            qunsetenv("TZ");
        ::tzset();
    }

    // The folder the current case builds its tree in.
    QByteArray Sub(const QByteArray& name) const { return base_ + '/' + name; }

    // A new case in the same window: no viewers, a tree folder and a program folder of its
    // own, the flags as the program starts with them.
    void NextCase()
    {
        // Deleting a viewer also takes it out of the window's children, so the next count of
        // viewers starts from zero.
        qDeleteAll(Viewers());
        base_ = root_ + "/case" + QByteArray::number(++cases_);
        MakeFolder(base_);
        // Earlier program folders are kept rather than replaced, so paths handed out in an earlier
        // case remain valid for the whole test.
        programDirs_.emplace_back(std::make_unique<QTemporaryDir>());
        // emplace destroys the previous override before it makes the new one, so the two never
        // overlap.
        programFolder_.emplace(programDirs_.back()->path());
        form_->flags().SizeMode = true;
        form_->flags().AutoMode = 0;
        // Clicks instead of plain assignments, so the handlers run as they do for a user.
        // RadioButton1 puts the table in name order, and RadioButton4 makes file lists without
        // size and time.
        form_->RadioButton1->click();
        form_->RadioButton4->click();
    }

    void Open(const QByteArray& folder) { form_->DirectoryListBox1->setDirectory(folder); }

    // Replaces the selection with the rows of these names. Names that are not in the table are
    // ignored, and the order of the argument has no effect, because the rows are visited in table
    // order.
    void Select(const QList<QByteArray>& names)
    {
        ui::FolderTable* table = form_->ListView1;
        table->clearSelection();
        for (int i = 0; i < table->rowCount(); ++i) {
            if (names.contains(table->rowAt(i).name))
                table->selectionModel()->select(table->folderModel()->index(i, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    QList<QByteArray> TableNames() const
    {
        QList<QByteArray> names;
        for (int i = 0; i < form_->ListView1->rowCount(); ++i)
            names.append(form_->ListView1->rowAt(i).name);
        return names;
    }

    // Direct children, so viewers owned by something deeper are not counted. Callers delete what
    // this returns, so form2_, which the fixture owns, must not become a child of the window.
    QList<ui::TForm2*> Viewers() const
    {
        return form_->findChildren<ui::TForm2*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Clicks a report's button: the one viewer it opens, after no message and with the
    // cursor back to normal; null when it opened none.
    const ui::TForm2* Report(QPushButton* button)
    {
        qDeleteAll(Viewers());
        button->click();
        // recorder_ gathers boxes for the whole test, so a message left over from an earlier step
        // fails this check too.
        EXPECT_TRUE(recorder_.boxes.empty());
        EXPECT_FALSE(usr::BusyCursorShown());
        if (Viewers().size() != 1) {
            ADD_FAILURE() << Viewers().size() << " viewers";
            return nullptr;
        }
        return Viewers().last();
    }

    // Sets the limit that the result list judges counted folders by, in megabytes. Switched off,
    // or before a count, the mark is a plain "*".
    void SetLimit(bool on, int megabytes)
    {
        form_->UpDown1->setPosition(megabytes);
        form_->CheckBox1->setChecked(on);
    }

    // The last folder is that of the current case. Inside the fixture this name hides
    // usr::ProgramFolder and gives text instead of bytes.
    QString ProgramFolder() const { return programDirs_.back()->path(); }
    QString Program(const QString& name) const { return ProgramFolder() + QLatin1Char('/') + name; }

    QTemporaryDir tree_;
    std::vector<std::unique_ptr<QTemporaryDir>> programDirs_;
    std::optional<usr::ScopedProgramFolderOverride> programFolder_;
    // Every reading of the clock is one second later than the one before.
    QDateTime nextTime_ = kTitleTime;
    // Reads nextTime_ through this, so a test can set the clock back by assigning to it. The
    // member is declared earlier and therefore outlives the override.
    platform::ScopedClockOverride clock_{[this] {
        QDateTime now = nextTime_;
        nextTime_ = nextTime_.addSecs(1);
        return now;
    }};
    // Catches starts and boxes for the whole test. A test that wants the counts of a single step
    // makes its own Recorder, which receives them while it is alive.
    Recorder recorder_;
    QByteArray root_;
    QByteArray base_;
    int cases_ = 0;
    QByteArray oldTz_;
    bool hadTz_ = false;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ui::TForm2> form2_;
};

// ---------------------------------------------------------------------------------------------
// The result list

class ResultListWindow : public ReportWindow {
protected:
    // big: 1,234,567 bytes, over a 1 MB limit; docs: 2,048 bytes in one file.
    void MakeTwoFolders()
    {
        MakeFolder(Sub("big"));
        MakeFile(Sub("big/data"), 1234567);
        MakeFolder(Sub("docs"));
        MakeFile(Sub("docs/a"), 2048);
        // Opened last, so that the table is filled from folders that already exist.
        Open(base_);
    }

    // Makes the result list through its button and returns its lines without their ends: the
    // title, the column names, then one row for each folder. No viewer gives an empty list, which
    // then fails the caller's comparison.
    QList<QByteArray> MakeList()
    {
        const ui::TForm2* viewer = Report(form_->Button4);
        if (viewer == nullptr)
            return {};
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("フォルダ・サイズ・チェック一覧"));
        return CrLfLines(viewer->textBytes());
    }
};

// Eight fields separated by tabs. Tests that split a row rely on their positions: 0 is the mark, 1
// the folder, 2 the bytes, 6 the file count and 7 the path.
const QByteArray kColumns = "Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath";

TEST_F(ResultListWindow, BeforeAnyCountAndAfterACountInEachMeasure)
{
    MakeTwoFolders();
    const QByteArray big = Sub("big");
    const QByteArray docs = Sub("docs");
    const struct {
        bool fileCount;
        bool limitOn;
        int limit;
        QList<QByteArray> lines;
    } cases[] = {
        {false,
         true,
         1,
         {"2008/11/30 9:05:07 【 ディスク上のサイズ 】", kColumns, "*\tbig\t\t\t\t\t\t" + big,
          "*\tdocs\t\t\t\t\t\t" + docs}},
        {true,
         true,
         1,
         {"2008/11/30 9:05:07 【 ファイルサイズ 】", kColumns,
          "[Over(1MB)]\tbig\t1234567\t1206\t1\t0.00\t1\t" + big,
          "[ OK (1MB)]\tdocs\t2048\t2\t0\t0.00\t1\t" + docs}},
        {true,
         true,
         1000,
         {"2008/11/30 9:05:07 【 ファイルサイズ 】", kColumns,
          "[ OK (1,000MB)]\tbig\t1234567\t1206\t1\t0.00\t1\t" + big,
          "[ OK (1,000MB)]\tdocs\t2048\t2\t0\t0.00\t1\t" + docs}},
        {true,
         false,
         1,
         {"2008/11/30 9:05:07 【 ファイルサイズ 】", kColumns, "*\tbig\t1234567\t1206\t1\t0.00\t1\t" + big,
          "*\tdocs\t2048\t2\t0\t0.00\t1\t" + docs}},
    };
    for (const auto& c : cases) {
        SetLimit(c.limitOn, c.limit);
        if (c.fileCount)
            form_->FileSizBTN->click();
        nextTime_ = kTitleTime;  // the pass took the time of its start
        EXPECT_EQ(MakeList(), c.lines);
        nextTime_ = kTitleTime;
    }

    // The on-disk measure gives what du counts.
    SetLimit(true, 1);
    form_->DiskSizBTN->click();
    nextTime_ = kTitleTime;
    const QList<QByteArray> lines = MakeList();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "2008/11/30 9:05:07 【 ディスク上のサイズ 】");
    const QList<QByteArray> bigFields = lines[2].split('\t');
    ASSERT_EQ(bigFields.size(), 8);
    EXPECT_EQ(bigFields[0], "[Over(1MB)]");
    EXPECT_EQ(bigFields[2], QByteArray::number(DiskBytes(big)));
    EXPECT_EQ(bigFields[6], "1");
    EXPECT_EQ(lines[3].split('\t').value(2), QByteArray::number(DiskBytes(docs)));
}

TEST_F(ResultListWindow, FollowsTheTablesCurrentOrder)
{
    MakeFolder(Sub("a"));
    MakeFile(Sub("a/f"), 10240);
    MakeFolder(Sub("b"));
    MakeFile(Sub("b/f"), 307200);
    MakeFolder(Sub("c"));
    MakeFile(Sub("c/f"), 102400);
    Open(base_);
    form_->FileSizBTN->click();
    // The sizes are chosen so that the three orders differ: a has 10 KB, b 300 KB and c 100 KB.
    // That gives b, c, a from the largest, a, c, b from the smallest, and a, b, c by name.
    const struct {
        QRadioButton* order;
        QList<QByteArray> folders;
    } cases[] = {
        {form_->RadioButton2, {"b", "c", "a"}},
        {form_->RadioButton3, {"a", "c", "b"}},
        {form_->RadioButton1, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        c.order->click();
        const QList<QByteArray> lines = MakeList();
        QList<QByteArray> folders;
        // The first two lines are the title and the column names; folders begin at index 2.
        for (qsizetype i = 2; i < lines.size(); ++i)
            folders.append(lines[i].split('\t')[1]);
        EXPECT_EQ(folders, c.folders);
    }
}

TEST_F(ResultListWindow, UnderTheRootEachPathIsTheRootAndTheName)
{
    // The root ends in its own separator, so the join must give "/usr" and not "//usr". The list
    // is made without a count, which keeps the test from walking the whole machine.
    Open("/");
    ASSERT_GT(form_->ListView1->rowCount(), 0);
    const QList<QByteArray> lines = MakeList();
    ASSERT_EQ(lines.size(), form_->ListView1->rowCount() + 2);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        ASSERT_EQ(fields.size(), 8);
        EXPECT_EQ(fields[7], "/" + fields[1]);
    }
}

// An unattended mode saves each list under the time of its save (read after the title's);
// mode 1 only the first one.
TEST_F(ResultListWindow, UnattendedModesSaveTheViewersBytes)
{
    // The title and the save each read the clock once. The first list takes 9:05:07 for its title
    // and 9:05:08 for its file, the second takes :09 and :10, hence 090508 and 090510. Mode 1
    // drops to 0 after its one save, and mode 2 stays.
    const struct {
        int mode;
        QStringList saved;  // by the first and the second list
        int modeAfter;
    } cases[] = {
        {0, {QString(), QString()}, 0},
        {1, {QStringLiteral("2008-1130_090508.txt"), QString()}, 0},
        {2, {QStringLiteral("2008-1130_090508.txt"), QStringLiteral("2008-1130_090510.txt")}, 2},
    };
    for (const auto& c : cases) {
        // The fresh program folder is what allows the check below to demand exactly the files
        // saved in this case.
        NextCase();
        nextTime_ = kTitleTime;
        MakeTwoFolders();
        form_->flags().AutoMode = c.mode;
        for (const QString& name : c.saved) {
            // Called directly instead of clicked, because the return value is the path of the
            // saved file, or an empty string when nothing was saved.
            const QString saved = form_->Button4Click();
            ui::TForm2* viewer = Viewers().last();
            EXPECT_EQ(saved, name.isEmpty() ? QString() : Program(name));
            // The viewer that was saved is also marked as plain text.
            EXPECT_EQ(viewer->plainText(), !name.isEmpty());
            if (!name.isEmpty()) {
                EXPECT_EQ(ReadFile(saved), viewer->textBytes());
            }
            EXPECT_TRUE(viewer->isVisible());
        }
        EXPECT_EQ(form_->flags().AutoMode, c.modeAfter);
        QStringList expected = c.saved;
        // Empty entries mean that no file was saved. What remains is in order of time, which is
        // also the name order in which entryList returns the files.
        expected.removeAll(QString());
        EXPECT_EQ(QDir(ProgramFolder()).entryList(QDir::Files), expected) << c.mode;
    }
}

// Shift+F10 and the Menu key open the pop-up menu of the focused control, "Folder Open" in it
// when the table has the focus and a selected row, wherever the pointer last was; the viewer's
// menu opens from the keyboard too.
TEST_F(ResultListWindow, TheKeyboardOpensThePopUpMenuOfTheFocusedControl)
{
    MakeTwoFolders();
    const struct {
        bool onTable;
        bool selected;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool folderOpen;
    } cases[] = {
        {true, true, Qt::Key_F10, Qt::ShiftModifier, true},
        {true, true, Qt::Key_Menu, Qt::NoModifier, true},
        {true, false, Qt::Key_F10, Qt::ShiftModifier, false},
        {false, true, Qt::Key_F10, Qt::ShiftModifier, false},
        {false, true, Qt::Key_Menu, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        Select(c.selected ? QList<QByteArray>{"docs"} : QList<QByteArray>{});
        // The pointer last over the other place than the focus.
        if (c.onTable)
            form_->DirectoryListBox1MouseMove();
        else
            form_->ListView1MouseMove();
        QWidget* focused = c.onTable ? static_cast<QWidget*>(form_->ListView1) : form_->Button4;
        focused->setFocus();
        QTest::keyClick(focused, c.key, c.modifiers);
        EXPECT_EQ(QApplication::activePopupWidget(), form_->PopupMenu1) << c.onTable << c.key;
        EXPECT_EQ(form_->FolderOpen1->isVisible(), c.folderOpen) << c.onTable << c.key;
        EXPECT_TRUE(form_->ReadMe1->isVisible());
        form_->PopupMenu1->close();
    }
    const ui::TForm2* viewer = Report(form_->Button4);
    ASSERT_NE(viewer, nullptr);
    viewer->RichEdit1->setFocus();
    QTest::keyClick(viewer->RichEdit1, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), viewer->PopupMenu1);
    viewer->PopupMenu1->close();
}

// "名前を付けて保存…" (Ctrl+S) in the viewer writes the bytes an unattended save writes, whole,
// where the dialog says; it opens where unattended runs save, on the time stamp's name, and a
// file that is there already is replaced only after "はい".
TEST_F(ResultListWindow, SavedFromTheViewerAsAnUnattendedRunSavesNeverOverAFileUnasked)
{
    MakeTwoFolders();
    form_->FileSizBTN->click();
    form_->flags().AutoMode = 1;
    const QByteArray unattended = QFile::encodeName(form_->Button4Click());
    ui::TForm2* viewer = Viewers().last();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->PopupMenu1->actions(),
              (QList<QAction*>{viewer->Copy1, viewer->N1, viewer->N2, viewer->Memo1, viewer->Save1}));
    EXPECT_EQ(viewer->Save1->text(), QStringLiteral("名前を付けて保存…"));
    EXPECT_EQ(viewer->Save1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    const QByteArray taken = QFile::encodeName(Program(QStringLiteral("taken.txt")));
    const struct {
        QByteArray chosen;
        bool answer;
        QByteArray expected;  // at `chosen` afterwards
        int questions;
    } cases[] = {
        {"", true, {}, 0},
        {QFile::encodeName(Program(QStringLiteral("mine.txt"))), false,
         ReadFile(QFile::decodeName(unattended)), 0},
        {taken, false, "older", 1},
        {taken, true, ReadFile(QFile::decodeName(unattended)), 1},
    };
    for (const auto& c : cases) {
        test_support::WriteFile(taken, "older");
        std::vector<platform::FileDialogRequest> asked;
        platform::ScopedSaveDialogOverride dialog([&](const platform::FileDialogRequest& request) {
            asked.push_back(request);
            return c.chosen;
        });
        std::vector<QString> questions;
        platform::ScopedQuestionOverride question([&](const QString& text) {
            questions.push_back(text);
            return c.answer;
        });
        const QDateTime now = nextTime_;
        viewer->RichEdit1->setFocus();
        QTest::keyClick(viewer->RichEdit1, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].folder,
                  QFile::encodeName(Program(usr::MakeDateTimeStamp(now) + QStringLiteral(".txt"))));
        EXPECT_FALSE(asked[0].confirmsReplacing) << "the viewer asks itself, also for a file made meanwhile";
        EXPECT_EQ(static_cast<int>(questions.size()), c.questions);
        if (c.questions > 0) {
            EXPECT_TRUE(questions[0].contains(QStringLiteral("taken.txt"))) << questions[0].toStdString();
        }
        if (!c.chosen.isEmpty()) {
            EXPECT_EQ(ReadFile(QFile::decodeName(c.chosen)), c.expected);
        }
    }
    EXPECT_TRUE(recorder_.boxes.empty());
    QStringList left = QDir(ProgramFolder()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, (QStringList{QFileInfo(QFile::decodeName(unattended)).fileName(),
                                 QStringLiteral("mine.txt"), QStringLiteral("taken.txt")}))
        << "no temporary is left";
}

// The viewer and its clipboard show a Shift-JIS name as Japanese text; the saved list keeps
// the name's bytes in its folder and path fields.
TEST_F(ResultListWindow, AShiftJisNameReadsAsJapaneseButIsSavedAsItsBytes)
{
    // Six bytes that spell three characters in Shift-JIS and are not valid UTF-8, so the text
    // shown and the bytes saved have to differ.
    const QByteArray sjis("\x83\x65\x83\x58\x83\x67");
    MakeFolder(Sub(sjis));
    MakeFile(Sub(sjis + "/a"), 2048);
    Open(base_);
    form_->FileSizBTN->click();
    form_->flags().AutoMode = 1;
    const QString saved = form_->Button4Click();
    ui::TForm2* viewer = Viewers().last();

    const QString row = QStringLiteral("*\tテスト\t2048\t2\t0\t0.00\t1\t") + QString::fromUtf8(base_) +
                        QStringLiteral("/テスト");
    EXPECT_TRUE(viewer->RichEdit1->plainText().contains(row)) << viewer->RichEdit1->plainText().toStdString();
    // Two ways to the clipboard are tried: this one must deliver lines ending with CR LF, and the
    // one below copies the selection made in the text box.
    viewer->N1Click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(row + QStringLiteral("\r\n")));
    viewer->RichEdit1->selectAll();
    viewer->Copy1Click();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(row));

    EXPECT_TRUE(ReadFile(saved).contains("*\t" + sjis + "\t2048\t2\t0\t0.00\t1\t" + Sub(sjis) + "\r\n"));
    EXPECT_EQ(ReadFile(saved), viewer->textBytes());
}

TEST_F(ResultListWindow, NoFolderThatCanBeWrittenGivesThePlatformErrorAndLosesNothingElse)
{
    MakeTwoFolders();
    // An ordinary file takes the place of a folder. Creating anything beneath it fails whatever
    // rights the test runs with, which removing write permission would not ensure for root.
    const QString notAFolder = Program(QStringLiteral("Morvik"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the program");
    }
    usr::ScopedProgramFolderOverride unwritable(notAFolder);
    // Nor can the documents folder be made, under a home that is a file.
    test_support::ScopedUserFolders homeIsAFile(notAFolder);
    form_->flags().AutoMode = 1;

    form_->Button4->click();
    // The path in the message is the one in the documents folder, tried after the program folder
    // had failed. The save read the clock second, hence 090508.
    EXPECT_EQ(recorder_.boxes,
              (std::vector<Box>{
                  {BoxKind::Failure,
                   QStringLiteral("ファイル %1/Documents/Morvik/2008-1130_090508.txt を作成できません.")
                       .arg(notAFolder)}}));
    ASSERT_EQ(Viewers().size(), 1);
    ui::TForm2* viewer = Viewers().last();
    EXPECT_TRUE(viewer->isVisible());
    // The list is complete in the viewer although the save failed: title, column names and two
    // folders.
    EXPECT_EQ(CrLfLines(viewer->textBytes()).size(), 4);
    EXPECT_EQ(form_->flags().AutoMode, 1) << "the next list tries again";
    EXPECT_EQ(ReadFile(notAFolder), "the program");
    EXPECT_EQ(TableNames(), (QList<QByteArray>{"big", "docs"}));
    EXPECT_FALSE(usr::BusyCursorShown());

    // Called directly (the unattended run), the failure reaches the caller.
    EXPECT_THROW(form_->Button4Click(), platform::PlatformError);
    EXPECT_EQ(form_->flags().AutoMode, 1);
}

// ---------------------------------------------------------------------------------------------
// The file list

class FileListWindow : public ReportWindow {
protected:
    // a: three names in mixed case and a nested name that is not UTF-8, 3 bytes each;
    // B: a sparse file over 4 GiB, an empty file, one last written at midnight; c: one file.
    void MakeFolders()
    {
        MakeFolder(Sub("a"));
        MakeFile(Sub("a/cherry.txt"), 3);
        MakeFile(Sub("a/Banana.txt"), 3);
        MakeFile(Sub("a/apple.txt"), 3);
        MakeFolder(Sub("a/sub"));
        MakeFile(Sub("a/sub/\x83\x65.txt"), 3);
        MakeFolder(Sub("B"));
        // 5 GiB, more than 32 bits can count. Being sparse, the file has this length without
        // filling the disk.
        MakeFile(Sub("B/big"), 5368709120LL, kMorning, true);
        MakeFile(Sub("B/empty"), 0);
        MakeFile(Sub("B/night"), 3, kMidnight);
        MakeFolder(Sub("c"));
        MakeFile(Sub("c/other.txt"), 3);
        Open(base_);
    }

    // Makes the file list of the selected rows through its button, so Select() must come first.
    // Just the fixed beginning of the window title is compared.
    QList<QByteArray> MakeList()
    {
        const ui::TForm2* viewer = Report(form_->Button3);
        if (viewer == nullptr)
            return {};
        EXPECT_TRUE(viewer->windowTitle().startsWith(QStringLiteral("一覧 [ ")));
        return CrLfLines(viewer->textBytes());
    }
};

TEST_F(FileListWindow, HeadersFirstByNameThenFilesByPathIgnoringCase)
{
    const QByteArray a = Sub("a");
    const QByteArray b = Sub("B");
    const QByteArray time = ", 2020/01/02 9:05:06";
    // B is selected before a, yet a comes first, and apple precedes Banana; comparing bytes would
    // put the capitals first. Four files of 3 bytes make 12 B and round to 0 KB. B has
    // 5,368,709,120 + 0 + 3 bytes, which is 5,242,880 KB or 5.00 GB. The uncounted case leaves the
    // figures blank, and so must run first. Headers group the digits, file lines do not, and the
    // file from midnight shows its date alone.
    const struct {
        bool counted;
        bool details;
        QList<QByteArray> selected;
        QList<QByteArray> lines;
    } cases[] = {
        {false,
         false,
         {"a"},
         {"[ a (ディスク上のサイズ :  B   KB   MB   GB)( " + a + " ) ]", a + "/apple.txt", a + "/Banana.txt",
          a + "/cherry.txt", a + "/sub/\x83\x65.txt"}},
        {true,
         true,
         {"B", "a"},
         {"[ a (ファイルサイズ : 12 B  0 KB  0 MB  0.00 GB)( " + a + " ) ]",
          "[ B (ファイルサイズ : 5,368,709,123 B  5,242,880 KB  5,120 MB  5.00 GB)( " + b + " ) ]",
          a + "/apple.txt, 3" + time, a + "/Banana.txt, 3" + time, a + "/cherry.txt, 3" + time,
          a + "/sub/\x83\x65.txt, 3" + time, b + "/big, 5368709120" + time, b + "/empty, 0" + time,
          b + "/night, 3, 2020/01/02"}},
    };
    MakeFolders();
    for (const auto& c : cases) {
        if (c.counted)
            form_->FileSizBTN->click();
        (c.details ? form_->RadioButton5 : form_->RadioButton4)->click();
        Select(c.selected);
        EXPECT_EQ(MakeList(), c.lines);
    }
}

// One line is one file: control characters in a folder's or a file's name are written as '?'.
TEST_F(FileListWindow, NamesWithControlCharactersStayOnTheirOwnLine)
{
    MakeFolder(Sub("n\nx"));
    MakeFile(Sub("n\nx/f\tg\x1b[0m"), 3);
    Open(base_);
    Select({"n\nx"});
    // The header's path is cleaned as well as the name. Selecting still needs the real name,
    // because the table keeps the bytes. In the file name the tab and the escape character each
    // become one '?', and the printable "[0m" stays.
    const QByteArray shown = Sub("n?x");
    EXPECT_EQ(MakeList(),
              (QList<QByteArray>{"[ n?x (ディスク上のサイズ :  B   KB   MB   GB)( " + shown + " ) ]",
                                 shown + "/f?g?[0m"}));
}

TEST_F(FileListWindow, NothingSelectedGivesTheMessageAndNoViewer)
{
    MakeFolders();
    // Clicked directly, because MakeList() would report the missing viewer and the message box as
    // failures.
    form_->Button3->click();
    EXPECT_EQ(
        recorder_.boxes,
        (std::vector<Box>{{BoxKind::Plain, QStringLiteral("ファイル一覧を作成するフォルダを選んでネ！")}}));
    EXPECT_TRUE(Viewers().isEmpty());
    EXPECT_FALSE(usr::BusyCursorShown());
}

// A change of folder during a walk: the rows now in the table were not chosen for this list
// and are not read, even when selected; the list holds what was listed before, and the rows
// chosen but not listed have headers that say their files are not there.
TEST_F(FileListWindow, AChangeOfFolderDuringTheWalkEndsTheListWithWhatWasListed)
{
    MakeFolders();
    MakeFolder(Sub("c/x"));
    MakeFolder(Sub("c/y"));
    Select({"a", "B", "c"});
    bool changed = false;
    platform::ScopedPumpOverride pump([&] {
        if (changed)
            return;
        changed = true;
        Open(Sub("c"));
        Select({"x", "y"});
    });
    const QByteArray a = Sub("a");
    EXPECT_EQ(
        MakeList(),
        (QList<QByteArray>{"[ a (ディスク上のサイズ :  B   KB   MB   GB)( " + a + " ) ]",
                           "[ B ※ (ディスク上のサイズ :  B   KB   MB   GB)( " + Sub("B") + " ) ]",
                           "[ c ※ (ディスク上のサイズ :  B   KB   MB   GB)( " + Sub("c") + " ) ]",
                           a + "/apple.txt", a + "/Banana.txt", a + "/cherry.txt", a + "/sub/\x83\x65.txt"}));
    EXPECT_TRUE(changed);
}

// A file list started during a count and stopped with it at its first turn: the row under way
// holds what was listed of it and every row after it none; each header says so.
TEST_F(FileListWindow, AStopMarksTheRowUnderWayAndTheRowsNotReachedInTheirHeaders)
{
    MakeFolders();
    Select({"a", "B", "c"});
    enum class Step { InCount, InList, Stopped } step = Step::InCount;
    {
        platform::ScopedPumpOverride pump([&] {
            if (step == Step::InCount) {
                step = Step::InList;
                form_->Button3->click();
            } else if (step == Step::InList) {
                step = Step::Stopped;
                form_->Button2->click();
            }
        });
        form_->FileSizBTN->click();
    }
    ASSERT_EQ(step, Step::Stopped);
    ASSERT_EQ(Viewers().size(), 1);
    const QList<QByteArray> lines = CrLfLines(Viewers().last()->textBytes());
    QList<QByteArray> headers;
    for (const QByteArray& line : lines)
        if (line.startsWith('['))
            headers.append(line.left(line.indexOf('(')));
    EXPECT_EQ(headers, (QList<QByteArray>{"[ a ※ ", "[ B ※ ", "[ c ※ "}));
    for (const QByteArray& line : lines)
        EXPECT_FALSE(line.startsWith(Sub("B") + '/') || line.startsWith(Sub("c") + '/'))
            << line.toStdString();
}

// A folder that is gone by the time its files are listed is not listed whole: its row's header
// says so with the partial sign (the other tests' headers show none), and a line names it.
TEST_F(FileListWindow, AFolderNotListedWholeIsMarkedInItsHeader)
{
    MakeFolders();
    Select({"B", "c"});
    fs::remove_all(Sub("c").toStdString());
    // The news of its going is not in (no message is processed): the list comes to the row
    // while the table still has it.
    const platform::ScopedPumpOverride newsWaits([] {});
    const QList<QByteArray> lines = MakeList();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("[ B (ディスク上のサイズ : ")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "[ c ※ (ディスク上のサイズ :  B   KB   MB   GB)( " + Sub("c") + " ) ]");
    EXPECT_TRUE(lines.contains(Sub("c") + " ※ 一覧の作成中に移動または削除されました"))
        << "the folder named, and why";
}

// A close request during the walk: the list ends at once, without a viewer or a message, and
// the window closes back in the main loop.
TEST_F(FileListWindow, ACloseDuringTheWalkEndsItAndClosesBackInTheMainLoop)
{
    MakeFolders();
    Select({"a", "B", "c"});
    // Starts as true so that the first pump makes the close request. close() then returns false
    // because the walk is still running, and from there on further pumps are merely counted.
    bool closedInside = true;
    int pumpsAfter = 0;
    {
        platform::ScopedPumpOverride pump([&] {
            if (!closedInside) {
                ++pumpsAfter;
                return;
            }
            closedInside = form_->close();
        });
        form_->Button3->click();
    }
    EXPECT_FALSE(closedInside);
    // The walk stopped without pumping once more, so it did not go on through the remaining
    // folders.
    EXPECT_EQ(pumpsAfter, 0);
    EXPECT_TRUE(Viewers().isEmpty());
    EXPECT_TRUE(recorder_.boxes.empty());
    EXPECT_FALSE(usr::BusyCursorShown());
    EXPECT_TRUE(form_->isVisible());
    // The window is still visible after the click; the postponed close is carried out by this turn
    // of the event loop.
    QApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Comparing with an earlier result list

TEST_F(ResultListWindow, ComparisonWithAnEarlierListOpensWhereListsAreSavedAndShowsEveryFolder)
{
    EXPECT_EQ(form_->PopupMenu1->actions(),
              (QList<QAction*>{form_->FolderOpen1, form_->Compare1, form_->History1, form_->Breakdown1,
                               form_->ReadMe1}));
    MakeTwoFolders();
    form_->FileSizBTN->click();
    const QByteArray earlier = report::JoinLinesCrLf(MakeList());
    QByteArray earlierPath = QFile::encodeName(Program(QStringLiteral("2008-1130_090507.txt")));
    test_support::WriteFile(earlierPath, earlier);
    const QByteArray notAList = QFile::encodeName(Program(QStringLiteral("notes.txt")));
    test_support::WriteFile(notAList, "2008/11/30\r\nshopping\r\n");

    // Since then: docs grew, big went, fresh came.
    MakeFile(Sub("docs/b"), 1000);
    fs::remove_all(Sub("big").toStdString());
    MakeFolder(Sub("fresh"));
    MakeFile(Sub("fresh/f"), 500);
    form_->DirectoryListBox1Change();
    form_->FileSizBTN->click();
    qDeleteAll(Viewers());

    const struct {
        QByteArray chosen;
        QList<QByteArray> rows;  // empty: no viewer
        std::vector<Box> boxes;
    } cases[] = {
        {"", {}, {}},
        {notAList,
         {},
         {{BoxKind::Failure, QString::fromUtf8(notAList) + QStringLiteral(" は結果一覧ではありません.")}}},
        {earlierPath,
         {"+\tdocs\t2048\t3048\t+1000\t+48.8\t1\t2\t" + Sub("docs"),
          "追加\tfresh\t\t500\t+500\t\t\t1\t" + Sub("fresh"),
          "削除\tbig\t1234567\t\t-1234567\t-100.0\t1\t\t" + Sub("big")},
         {}},
    };
    for (const auto& c : cases) {
        Recorder seen;
        std::vector<platform::FileDialogRequest> asked;
        platform::ScopedFileDialogOverride dialog([&](const platform::FileDialogRequest& request) {
            asked.push_back(request);
            return c.chosen;
        });
        form_->Compare1->trigger();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].folder, QFile::encodeName(ProgramFolder()));
        EXPECT_EQ(seen.boxes, c.boxes);
        EXPECT_FALSE(usr::BusyCursorShown());
        if (c.rows.isEmpty()) {
            EXPECT_TRUE(Viewers().isEmpty());
            continue;
        }
        ASSERT_EQ(Viewers().size(), 1);
        const ui::TForm2* viewer = Viewers().last();
        EXPECT_TRUE(viewer->isVisible());
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("前回と比較"));
        const QList<QByteArray> lines = CrLfLines(viewer->textBytes());
        ASSERT_EQ(lines.size(), 6);
        EXPECT_EQ(lines[0], "前回: " + earlier.left(earlier.indexOf("\r\n")));
        EXPECT_TRUE(lines[1].startsWith("今回: ")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].endsWith(" 【 ファイルサイズ 】")) << lines[1].toStdString();
        EXPECT_EQ(lines.mid(3), c.rows);
    }
}

// Chosen while a count runs, the comparison shows the table as it stands, and the count goes on
// to its end.
TEST_F(ResultListWindow, ComparisonDuringACountShowsTheFiguresSoFar)
{
    MakeTwoFolders();
    form_->FileSizBTN->click();
    QByteArray earlierPath = QFile::encodeName(Program(QStringLiteral("earlier.txt")));
    test_support::WriteFile(earlierPath, report::JoinLinesCrLf(MakeList()));
    MakeFile(Sub("docs/b"), 1000);
    form_->DirectoryListBox1Change();
    qDeleteAll(Viewers());

    platform::ScopedFileDialogOverride dialog(
        [&](const platform::FileDialogRequest&) { return earlierPath; });
    int compared = 0;
    {
        platform::ScopedPumpOverride pump([&] {
            if (compared++ == 0)
                form_->Compare1->trigger();
        });
        form_->FileSizBTN->click();
    }
    EXPECT_TRUE(recorder_.boxes.empty());
    ASSERT_EQ(Viewers().size(), 1);
    const QList<QByteArray> lines = CrLfLines(Viewers().last()->textBytes());
    EXPECT_EQ(lines.mid(3), (QList<QByteArray>{"未集計\tbig\t1234567\t\t\t\t1\t\t" + Sub("big"),
                                               "未集計\tdocs\t2048\t\t\t\t1\t\t" + Sub("docs")}));
    EXPECT_EQ(
        form_->ListView1->folderModel()->shownCells(form_->ListView1->rowAt(1))[report::kBytesCell].trimmed(),
        QStringLiteral("3,048"));
    EXPECT_TRUE(form_->DiskSizBTN->isEnabled());
}

// A pass on disk stopped after its first row, over figures of a whole pass in file lengths (1 GiB
// sparse files that take no disk): no length is written under the on-disk title, the rows the
// stop left are written as not counted, and the comparison takes them so.
TEST_F(ResultListWindow, AStoppedPassWritesTheRowsItDidNotReachAsNotCounted)
{
    constexpr int64_t kGiB = int64_t{1} << 30;
    for (const char* name : {"a", "b", "c"}) {
        MakeFolder(Sub(name));
        MakeFile(Sub(QByteArray(name) + "/sparse"), kGiB, kMorning, true);
    }
    Open(base_);
    SetLimit(true, 1);
    form_->FileSizBTN->click();
    QByteArray lengthsPath = QFile::encodeName(Program(QStringLiteral("lengths.txt")));
    test_support::WriteFile(lengthsPath, report::JoinLinesCrLf(MakeList()));

    {
        platform::ScopedPumpOverride pump([&] {
            if (form_->ListView1->folderModel()->currentFigures(0) && form_->Button2->isEnabled())
                form_->Button2->click();
        });
        form_->DiskSizBTN->click();
    }
    const QList<QByteArray> lines = MakeList();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].endsWith("【 ディスク上のサイズ 】"));
    EXPECT_EQ(lines[2],
              "[ OK (1MB)]\ta\t" + QByteArray::number(DiskBytes(Sub("a"))) + "\t0\t0\t0.00\t1\t" + Sub("a"));
    EXPECT_EQ(lines[3], "*\tb\t\t\t\t\t\t" + Sub("b"));
    EXPECT_EQ(lines[4], "*\tc\t\t\t\t\t\t" + Sub("c"));

    // The file list's header of such a row has no figures either.
    Select({"c"});
    const ui::TForm2* files = Report(form_->Button3);
    ASSERT_NE(files, nullptr);
    EXPECT_TRUE(files->textBytes().startsWith("[ c (ディスク上のサイズ :  B   KB   MB   GB)( " + Sub("c") +
                                              " ) ]\r\n"))
        << files->textBytes().toStdString();

    platform::ScopedFileDialogOverride dialog(
        [&](const platform::FileDialogRequest&) { return lengthsPath; });
    qDeleteAll(Viewers());
    form_->Compare1->trigger();
    ASSERT_EQ(Viewers().size(), 1);
    const QByteArray compared = Viewers().last()->textBytes();
    for (const char* name : {"b", "c"}) {
        const QByteArray line = "未集計\t" + QByteArray(name) + "\t" + QByteArray::number(kGiB) +
                                "\t\t\t\t1\t\t" + Sub(name) + "\r\n";
        EXPECT_TRUE(compared.contains(line)) << compared.toStdString();
    }
    EXPECT_TRUE(recorder_.boxes.empty());
}

// ---------------------------------------------------------------------------------------------
// Sizes over time

// Six nightly lists of twelve folders, one named in Shift-JIS: every value stands under its
// list's date, the name reads as the table shows it, the window fits the screen, the chart
// leaves the keys to the legend list, where Space hides and shows a line.
TEST_F(ResultListWindow, HistoryWindowShowsValuesUnderTheirDatesAndItsLegendTakesTheKeys)
{
    const QByteArray saved = QFile::encodeName(ProgramFolder());
    QList<QByteArray> chosen;
    for (int night = 0; night < 6; ++night) {
        QByteArray list = "2008/11/" + QByteArray::number(25 + night) + " 3:00:00 【 ファイルサイズ 】\r\n" +
                          report::ResultListColumnLine() + "\r\n";
        for (int folder = 0; folder < 12; ++folder) {
            const QByteArray name =
                folder == 0 ? QByteArray("\x8e\x91\x97\xbf") : "f" + QByteArray::number(folder);
            const QByteArray bytes = QByteArray::number((12 - folder) * 1000 * (night + 1) + night * 7);
            list += "*\t" + name + "\t" + bytes + "\t0\t0\t0.00\t1\t" + base_ + "/" + name + "\r\n";
        }
        chosen.append(saved + "/2008-11" + QByteArray::number(25 + night) + "_030000.txt");
        test_support::WriteFile(chosen.back(), list);
    }
    platform::ScopedFilesDialogOverride dialog([&](const platform::FilesDialogRequest&) { return chosen; });
    form_->History1->trigger();
    const auto windows = form_->findChildren<ui::HistoryWindow*>();
    ASSERT_EQ(windows.size(), 1);
    ui::HistoryWindow* window = windows[0];
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window->frameGeometry()));

    ui::LineView* figures = window->figures();
    const qsizetype heading = 1;  // the title line, then the column line
    ASSERT_GT(figures->lineCount(), heading + 12);
    EXPECT_TRUE(figures->lineText(heading + 1).startsWith(QStringLiteral("資料\t")))
        << "the largest, decoded";
    const auto fieldEnds = [figures](qsizetype line) {
        const QTextLayout& layout = figures->lineLayout(line);
        const QString text = layout.text();
        std::vector<qreal> ends;
        for (qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0;
             tab = text.indexOf(QLatin1Char('\t'), tab + 1))
            ends.push_back(
                layout.lineForTextPosition(static_cast<int>(tab)).cursorToX(static_cast<int>(tab)));
        ends.push_back(layout.lineForTextPosition(static_cast<int>(text.size()))
                           .cursorToX(static_cast<int>(text.size())));
        return ends;
    };
    const std::vector<qreal> dates = fieldEnds(heading);
    ASSERT_EQ(dates.size(), 8u) << "Folder, Path and six dates";
    for (qsizetype line = heading + 1; line < heading + 13; ++line) {
        const std::vector<qreal> values = fieldEnds(line);
        ASSERT_EQ(values.size(), dates.size()) << line;
        for (size_t column = 2; column < dates.size(); ++column)
            EXPECT_NEAR(values[column], dates[column], 0.5) << "line " << line << " column " << column;
    }

    QListWidget* legend = window->legend();
    const QList<QAbstractSeries*> series = window->chartView()->chart()->series();
    ASSERT_EQ(legend->count(), 11) << "the ten largest and the rest";
    ASSERT_EQ(series.size(), 11);
    EXPECT_EQ(legend->item(0)->text(), QStringLiteral("資料"));
    EXPECT_EQ(legend->item(10)->text(), QStringLiteral("その他"));
    EXPECT_TRUE(
        legend->item(0)->data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("最新 2008/11/30")));
    EXPECT_EQ(window->chartView()->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(legend->focusPolicy(), Qt::NoFocus);
    legend->setFocus();
    QTest::keyClick(legend, Qt::Key_Down);
    QTest::keyClick(legend, Qt::Key_Space);
    EXPECT_FALSE(series[1]->isVisible());
    EXPECT_EQ(legend->item(1)->checkState(), Qt::Unchecked);
    QTest::keyClick(legend, Qt::Key_Space);
    EXPECT_TRUE(series[1]->isVisible());
    window->chartView()->toggleLine(window->chartView()->chart()->legend()->markers(series[2]).value(0));
    EXPECT_EQ(legend->item(2)->checkState(), Qt::Unchecked) << "the chart's own legend and the list agree";
    window->close();
}

// "推移グラフ" offers the saved lists of the table's folder, charts what is chosen in a window of
// its own (one per choice, closed and gone on its own), saves its picture whole and copies the
// figures; a cancelled dialog opens nothing.
TEST_F(ResultListWindow, HistoryChartsTheChosenListsInWindowsOfTheirOwn)
{
    MakeTwoFolders();
    const auto list = [this](const QByteArray& title, const QByteArray& folder, int docs) {
        return title + " 【 ファイルサイズ 】\r\n" + report::ResultListColumnLine() + "\r\n*\tdocs\t" +
               QByteArray::number(docs) + "\t0\t0\t0.00\t1\t" + folder + "/docs\r\n";
    };
    const QByteArray saved = QFile::encodeName(ProgramFolder());
    test_support::WriteFile(saved + "/2008-1128_090000.txt", list("2008/11/28 9:00:00", base_, 1000));
    test_support::WriteFile(saved + "/2008-1129_090000.txt", list("2008/11/29 9:00:00", root_ + "/other", 5));
    test_support::WriteFile(saved + "/2008-1130_090000.txt", list("2008/11/30 9:00:00", base_, 2048));
    SetLimit(true, 1);
    const auto windows = [this] { return form_->findChildren<ui::HistoryWindow*>(); };

    std::vector<platform::FilesDialogRequest> asked;
    QList<QByteArray> chosen;
    platform::ScopedFilesDialogOverride dialog([&](const platform::FilesDialogRequest& request) {
        asked.push_back(request);
        return chosen;
    });
    form_->History1->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].dialog.folder, saved);
    EXPECT_EQ(asked[0].selected, (QList<QByteArray>{"2008-1128_090000.txt", "2008-1130_090000.txt"}));
    EXPECT_TRUE(windows().isEmpty());

    for (const QByteArray& name : asked[0].selected)
        chosen.append(saved + "/" + name);
    form_->History1->trigger();
    form_->History1->trigger();
    ASSERT_EQ(windows().size(), 2);
    EXPECT_TRUE(recorder_.boxes.empty());
    QPointer<ui::HistoryWindow> window = windows()[0];
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("推移グラフ"));
    // docs, then the limit's line.
    EXPECT_EQ(window->chartView()->chart()->series().size(), 2);
    EXPECT_EQ(window->figures()->plainText().split(QLatin1Char('\n')).mid(1, 2),
              (QStringList{QStringLiteral("Folder\tPath\t2008-11-28 09:00:00\t2008-11-30 09:00:00"),
                           QStringLiteral("docs\t%1/docs\t1000\t2048").arg(QString::fromUtf8(base_))}));
    window->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), window->figures()->plainText());

    const QByteArray png = saved + "/chart.png";
    test_support::WriteFile(png, "old");
    for (const QByteArray& answer : {QByteArray(), png}) {
        platform::ScopedSaveDialogOverride save([&](const platform::FileDialogRequest&) { return answer; });
        window->saveButton()->click();
    }
    QFile picture(QString::fromUtf8(png));
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.readAll().startsWith("\x89PNG"));

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(windows().size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Folder Open and the ReadMe

TEST_F(ReportWindow, FolderOpenStartsTheFileManagerOncePerSelectedRowInTableOrder)
{
    // Blanks and both kinds of quotes must reach the file manager as part of one argument. The
    // last folder is there to show that unselected rows are left alone.
    const QList<QByteArray> names{"plain", "with blanks", "say \"hi\" 'there'", "unselected"};
    for (const QByteArray& name : names)
        MakeFolder(Sub(name));
    Open(base_);

    const struct {
        QList<QByteArray> selected;
        bool startWorks;
    } cases[] = {{{}, true}, {names.mid(0, 3), true}, {names.mid(0, 3), false}};
    for (const auto& c : cases) {
        Recorder seen(c.startWorks);
        Select(c.selected);
        form_->FolderOpen1->trigger();
        std::vector<Start> starts;
        std::vector<Box> boxes;
        // The expected starts follow the table and not the order of selection: "with blanks" is
        // named second but comes after the folder with quotes. When starting fails, the remaining
        // folders are still tried, with one box for each.
        for (const QByteArray& name : TableNames()) {
            if (!c.selected.contains(name))
                continue;
            starts.push_back({TheDesktop().fileManagerEntry, {Sub(name)}});
            if (!c.startWorks)
                boxes.push_back(
                    {BoxKind::Error,
                     QStringLiteral("[ %1 ]がオープンできませんでした").arg(QString::fromUtf8(Sub(name)))});
        }
        EXPECT_EQ(seen.starts, starts);
        EXPECT_EQ(seen.boxes, boxes);
    }

    Recorder seen;
    Open("/");
    ASSERT_GT(form_->ListView1->rowCount(), 0);
    const QByteArray first = form_->ListView1->rowAt(0).name;
    Select({first});
    form_->FolderOpen1->trigger();
    // Under the root the path is one slash and the name, without a doubled separator.
    EXPECT_EQ(seen.starts, (std::vector<Start>{{TheDesktop().fileManagerEntry, {"/" + first}}}));
}

TEST_F(ReportWindow, ReadMeIsShownInForm2OrTheMissingFileNamed)
{
    const QString readMe = Program(QStringLiteral("MorvikRM.txt"));
    // Known text put in beforehand, so the test can tell that a missing file leaves the contents
    // of the window as they were.
    form2_->setTextBytes("held before\r\n");

    form_->ReadMe1->trigger();
    EXPECT_EQ(recorder_.boxes, (std::vector<Box>{{BoxKind::Failure,
                                                  QStringLiteral("ファイル %1 は開けません.").arg(readMe)}}));
    EXPECT_FALSE(form2_->isVisible());
    EXPECT_EQ(form2_->textBytes(), "held before\r\n");

    QFile file(readMe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file has bare LF line ends; the window is expected to hold CR LF.
    file.write("Morvik\nつかいかた\n");
    file.close();
    form_->ReadMe1->trigger();
    EXPECT_TRUE(form2_->isVisible());
    EXPECT_EQ(form2_->textBytes(), "Morvik\r\nつかいかた\r\n");
    EXPECT_EQ(form2_->windowTitle(), QStringLiteral("Morvik(フォルダーの容量チェッカー) ReadMe"));
    // Still the one box from the missing file; the successful display added none.
    EXPECT_EQ(recorder_.boxes.size(), 1u);
}

// Closing the main window ends the event loop although the ReadMe and a report are open.
TEST_F(ReportWindow, ClosingTheMainWindowEndsTheProgramWhileViewersAreOpen)
{
    QFile file(Program(QStringLiteral("MorvikRM.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Morvik\n");
    file.close();
    form_->ReadMe1->trigger();
    form_->Button4Click();
    ASSERT_TRUE(form2_->isVisible());
    ASSERT_TRUE(Viewers().last()->isVisible());

    bool stuck = false;
    // The timer fires once exec() is running, so the close happens inside the event loop that it
    // is meant to end.
    QTimer::singleShot(0, form_.get(), &QWidget::close);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&stuck] {
        stuck = true;
        QCoreApplication::exit(1);
    });
    // If the loop does not end by itself, this stops it after 20 seconds with exit code 1, so the
    // test fails instead of hanging.
    watchdog.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(stuck);
}

}  // namespace
