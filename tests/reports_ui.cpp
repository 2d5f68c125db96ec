#include "platform/Application.h"
#include "platform/PlatformError.h"
#include "platform/Regional.h"
#include "report/Comparison.h"
#include "report/FileList.h"
#include "report/NumberText.h"
#include "report/ResultList.h"
#include "tests/reports_env.h"
#include "tests/test_support.h"
#include "tests/user_folders.h"
#include "ui/FolderTable.h"
#include "ui/Reports.h"
#include "ui/Unit2.h"
#include "usr/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <optional>

using platform::BoxKind;
using reports_test::Box;
using reports_test::Recorder;
using reports_test::ScopedNoApps;
using reports_test::Start;
using reports_test::TheDesktop;
using ui::TForm2;

namespace {

// A file that cannot be opened gives "<missing>", so that a comparison tells it from a file that
// is there but empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

using test_support::WriteFile;

// Gives the text of a PlatformError thrown by `body`. Other exceptions pass through and fail the
// test, and the marker text makes a call that did not throw fail its comparison.
QString ThrownText(const std::function<void()>& body)
{
    try {
        body();
    } catch (const platform::PlatformError& e) {
        return e.text();
    }
    return QStringLiteral("<nothing thrown>");
}

// The position expected of a centred window, measured with its frame. On a 1000 by 800 screen a
// frame of 420 by 300 gives (290, 250). A window larger than the screen would give a negative
// offset, which is raised to 0 so that its top left corner stays visible.
QPoint CentredOnScreen(const QWidget& window)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = window.frameGeometry().size();
    return {screen.left() + std::max(0, (screen.width() - outer.width()) / 2),
            screen.top() + std::max(0, (screen.height() - outer.height()) / 2)};
}

// A main window stand-in, a program folder of the test's own, and the seams recorded.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Viewers take over this size, and 420 pixels is narrow enough to wrap kLongFirstLine.
        mainWindow->setGeometry(60, 40, 420, 300);
    }

    QString Beside(const char* name) const { return folder.path() + QLatin1Char('/') + QLatin1String(name); }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // main window takes its viewers with it while the program folder override and the folder
    // itself still exist.
    QTemporaryDir folder;
    usr::ScopedProgramFolderOverride programFolder{folder.path()};
    std::unique_ptr<QWidget> mainWindow = std::make_unique<QWidget>();
    Recorder recorder;
};

// Too long for one display line of the viewer, and with multi-byte characters in it, so the
// wrapped part has to be cut between characters.
const QByteArray kLongFirstLine =
    "[ documents (ディスク上のサイズ : 1,234,567 B  1,206 KB  1 MB  0.00 GB)( /home/user/"
    "documents/with/a/rather/long/path/that/cannot/fit/in/one/line ) ]";

TEST_F(Viewer, ReportOpensShownCentredWithItsTextCaptionAndCaretAtTheStart)
{
    const struct {
        QByteArray first;
        bool wraps;
    } cases[] = {{kLongFirstLine, true}, {"short first line", false}};
    for (const auto& c : cases) {
        const QList<QByteArray> lines{c.first, "/home/user/a.txt", "/home/user/\xff\xfe.txt"};
        QString given;
        // The callback receives the part of the first line that stands on the first display line
        // and returns the caption. It has run by the time OpenReportViewer returns, so `given` can
        // be checked right after.
        TForm2* viewer = ui::OpenReportViewer(mainWindow.get(), lines, [&given](const QString& line) {
            given = line;
            return ui::FileListCaption(line);
        });

        // textBytes keeps \xff\xfe although it is not valid UTF-8, and the last line gets its CR
        // LF like the others.
        EXPECT_EQ(viewer->textBytes(), c.first + "\r\n/home/user/a.txt\r\n/home/user/\xff\xfe.txt\r\n");
        EXPECT_TRUE(viewer->RichEdit1->plainText().endsWith(QStringLiteral(".txt\n")))
            << "the last line's end leaves an empty line";
        const QString firstLine = QString::fromUtf8(c.first);
        if (c.wraps) {
            EXPECT_FALSE(given.isEmpty());
            // Strictly shorter and still a prefix: this shows that the line was wrapped and that
            // the callback got its beginning, not the whole line.
            EXPECT_LT(given.size(), firstLine.size());
            EXPECT_TRUE(firstLine.startsWith(given)) << given.toStdString();
        } else {
            EXPECT_EQ(given, firstLine);
        }
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("一覧 ") + given);
        EXPECT_EQ(viewer->RichEdit1->caret(), ui::TextPosition{});
        EXPECT_FALSE(viewer->RichEdit1->hasSelection());
        EXPECT_EQ(viewer->RichEdit1->verticalScrollBar()->value(), 0);

        EXPECT_TRUE(viewer->isVisible());
        EXPECT_TRUE(viewer->isWindow());
        EXPECT_EQ(viewer->parent(), mainWindow.get());
        EXPECT_EQ(viewer->size(), mainWindow->size());
        EXPECT_EQ(viewer->pos(), CentredOnScreen(*viewer));
        // A fresh report is not in the plain text state; Memo1Click and SaveResultList switch it
        // on, as later tests check.
        EXPECT_FALSE(viewer->plainText());
    }
}

TEST_F(Viewer, AViewerLargerThanTheScreenStartsAtTheTopLeft)
{
    // The viewer copies the main window's size, so this makes it 300 pixels wider and 200 higher
    // than the screen, where plain centring would put its corner at (-150, -100) or further out
    // with a frame.
    mainWindow->resize(QGuiApplication::primaryScreen()->geometry().size() + QSize(300, 200));
    TForm2* viewer =
        ui::OpenReportViewer(mainWindow.get(), {"x"}, [](const QString&) { return ui::ResultListCaption(); });
    EXPECT_EQ(viewer->pos(), QGuiApplication::primaryScreen()->geometry().topLeft());
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("フォルダ・サイズ・チェック一覧"));
}

// A closed report viewer is never shown again: it gives its text back, the others keep
// theirs, and the ReadMe viewer, shown again later, keeps its text too.
TEST_F(Viewer, ClosingOnlyHidesAndTheMainWindowOwnsTheViewers)
{
    const auto fixed = [](const QString&) { return QStringLiteral("c"); };
    // A QPointer becomes null when its object is destroyed, which tells a hidden viewer from a
    // deleted one.
    QPointer<TForm2> first = ui::OpenReportViewer(mainWindow.get(), {"one"}, fixed);
    QPointer<TForm2> second = ui::OpenReportViewer(mainWindow.get(), {"two"}, fixed);
    ASSERT_NE(first.data(), second.data());

    EXPECT_TRUE(first->close());
    // Carries out any deletion that closing might have put off until later. Without this step a
    // viewer waiting for its deletion would still look alive below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(first->textBytes().isEmpty());
    EXPECT_TRUE(first->RichEdit1->isEmpty());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->textBytes(), "two\r\n");
    EXPECT_EQ(second->RichEdit1->plainText(), QStringLiteral("two\n"));

    // Made without a parent and without release on close, unlike the two reports, so closing it
    // must leave its text in place.
    const std::unique_ptr<TForm2> readMe = ui::MakeForm2();
    readMe->setTextBytes("read me\r\n");
    readMe->show();
    EXPECT_TRUE(readMe->close());
    EXPECT_EQ(readMe->textBytes(), "read me\r\n");
    EXPECT_EQ(readMe->RichEdit1->plainText(), QStringLiteral("read me\n"));

    // Qt deletes children with their parent. readMe has no parent and is not affected.
    mainWindow.reset();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

TEST_F(Viewer, CopyCommandsPutCrLfTextOnTheClipboard)
{
    TForm2 viewer;
    viewer.setTextBytes("line one\r\nline two\r\n");
    QClipboard* clipboard = QGuiApplication::clipboard();

    // A known text put there first shows whether a command wrote to the clipboard at all, even an
    // empty text.
    clipboard->setText(QStringLiteral("before"));
    viewer.Copy1Click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"))
        << "nothing selected: the clipboard keeps its text";

    // Positions are line and column from 0: from column 5 of "line one" to column 4 of "line two",
    // which is "one", the line end and "line".
    viewer.RichEdit1->select({0, 5}, {1, 4});
    viewer.Copy1Click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("one\r\nline"));

    viewer.N1Click();
    EXPECT_EQ(clipboard->text(), QStringLiteral("line one\r\nline two\r\n"));
    EXPECT_EQ(viewer.RichEdit1->selectedText(), QStringLiteral("one\r\nline"))
        << "copying all leaves the selection alone";
}

// Where each field of a line's first display line starts and ends; a field that does not
// stand on that display line ends the list.
std::vector<std::pair<qreal, qreal>> FieldPlaces(const QTextLayout& layout)
{
    const QString text = layout.text();
    const QTextLine first = layout.lineAt(0);
    std::vector<std::pair<qreal, qreal>> places;
    qsizetype start = 0;
    // With <= an empty field after a final tab still counts. When the last field ends at
    // text.size(), start becomes size + 1 and the loop stops. For "a\tb" the fields are 0 to 1 and
    // 2 to 3.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\t'), start);
        if (end < 0)
            end = text.size();
        // A field that runs over onto the next display line has no end position on this one, so it
        // and those after it are left out.
        if (end > first.textStart() + first.textLength())
            break;
        places.emplace_back(first.cursorToX(static_cast<int>(start)), first.cursorToX(static_cast<int>(end)));
        start = end + 1;
    }
    return places;
}

// A long name widens its own column only: in a 1,200-pixel viewer each row's mark, name and
// five figures stand on its first display line, names start together and figures end together.
TEST_F(Viewer, ColumnsAreAsWideAsTheirFieldsAndFiguresEndTogether)
{
    const QByteArray name = "a very long folder name that goes on and on and on";
    const QList<QByteArray> lines = {
        "2026/12/16 20:00:00  /home/user", "Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath",
        "[Over(10,000MB)]\t" + name + "\t11,534,336,000\t11,264,000\t11,000\t10.742\t123,456\t/home/user/" +
            name,
        "*\tsmall\t1\t0\t0\t0.000\t1\t/home/user/small",
        "[ OK (100MB)]\tmid\t2,048\t2\t0\t0.000\t12\t/home/user/mid"};
    TForm2* viewer = ui::OpenReportViewer(mainWindow.get(), lines, [](const QString&) { return QString(); });
    viewer->resize(1200, 600);
    ui::LineView* view = viewer->RichEdit1;
    std::vector<std::vector<std::pair<qreal, qreal>>> rows;
    // Starts at 1 to leave out the title and stops at the empty line after the last line end. So
    // rows[0] is the heading, rows[1] the row with the long name and rows[2] the one marked "*".
    for (qsizetype i = 1; i < view->lineCount() && !view->lineBytes(i).isEmpty(); ++i)
        rows.push_back(FieldPlaces(view->lineLayout(i)));
    ASSERT_EQ(rows.size(), 4u);
    for (size_t row = 0; row < rows.size(); ++row) {
        // Field 0 is the mark, 1 the name and 2 to 6 the figures. The path, field 7, may wrap and
        // is not required here. The assertion also guards the indexing below.
        ASSERT_GE(rows[row].size(), 7u) << "mark, name and five figures on one display line: row " << row;
        EXPECT_EQ(rows[row][1].first, rows[0][1].first) << "names start together: row " << row;
        // Figures are compared by their right ends, with half a pixel allowed for fractional text
        // positions; names are compared by their left ends.
        for (size_t figure = 2; figure < 7; ++figure)
            EXPECT_NEAR(rows[row][figure].second, rows[0][figure].second, 0.5)
                << "figures end together: row " << row << " field " << figure;
    }
    const QFontMetricsF metrics(view->font());
    // The name column has to clear the widest mark, or that row's name would be pushed out of line
    // with the others.
    EXPECT_GT(rows[0][1].first, metrics.horizontalAdvance(QStringLiteral("[Over(10,000MB)]")));
    // Field 2 of rows[1] is 11,534,336,000, which must take up more room than "1,000" does.
    EXPECT_LT(rows[1][2].first, rows[1][2].second - metrics.horizontalAdvance(QStringLiteral("1,000")))
        << "the Bytes column is as wide as its widest figure, its short figures at its right";
}

TEST_F(Viewer, EscapeClosesTheViewerAsItsCloseButtonDoes)
{
    TForm2* viewer =
        ui::OpenReportViewer(mainWindow.get(), {"one", "two"}, [](const QString&) { return QString(); });
    viewer->RichEdit1->setFocus();
    // The key goes to the text control, which has the focus in real use, so the test also shows
    // that the control does not swallow it.
    QTest::keyClick(viewer->RichEdit1, Qt::Key_Escape);
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_TRUE(viewer->textBytes().isEmpty()) << "a closed report gives its text back";
}

// The keys are sent to the text control rather than to the menu actions. A shortcut that the
// control handled itself, such as its usual select all, would show up as a wrong clipboard or
// selection.
TEST_F(Viewer, ShortcutsRunTheMenuCommandsInTheTextControl)
{
    TForm2 viewer;
    viewer.setTextBytes("alpha\r\nbeta\r\n");
    viewer.show();
    // Shortcuts depend on the active window and the focus, so both are set before the first key.
    viewer.activateWindow();
    viewer.RichEdit1->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();

    QTest::keyClick(viewer.RichEdit1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("alpha\r\nbeta\r\n"));
    EXPECT_FALSE(viewer.RichEdit1->hasSelection()) << "Ctrl+A copies, it does not select";

    // Columns 1 to 4 of "alpha" are "lph"; the end column is not included.
    viewer.RichEdit1->select({0, 1}, {0, 4});
    QTest::keyClick(viewer.RichEdit1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("lph"));

    // Runs Memo1's command: the whole text is written to the file, not the selection made above,
    // and the fixture's recorder catches the launch.
    QTest::keyClick(viewer.RichEdit1, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(Beside("fflist.txt")), "alpha\r\nbeta\r\n");
    EXPECT_EQ(recorder.starts.size(), 1u);

    EXPECT_EQ(viewer.Copy1->text(), QStringLiteral("コピー"));
    EXPECT_EQ(viewer.N1->text(), QStringLiteral("オールコピー"));
    EXPECT_TRUE(viewer.N2->isSeparator());
    EXPECT_EQ(viewer.Memo1->text(), QStringLiteral("メモ帳へ"));
}

// "メモ帳へ": the file beside the program holds the viewer's bytes, the editor gets its path,
// and the file lasts until the viewer is destroyed at the program's end (unless the user has
// saved something else into it meanwhile), also when the viewer was closed before.
TEST_F(Viewer, ToTheEditorWritesTheRawBytesAndRemovesTheFileOnlyAtTheEnd)
{
    // Bytes that are not valid UTF-8. A round trip through QString would replace them, so equality
    // with the file shows that the raw bytes were written.
    const QByteArray text = "[ \x83\x65\x83\x58\x83\x67 (ファイルサイズ : ... ]\r\n/data/\x83\x65.txt\r\n";
    const QString path = Beside("fflist.txt");
    // Three courses: handed over and untouched, handed over and changed, and no application found.
    // The file stays at the end just in the second, where it holds the user's work.
    const struct {
        bool apps;
        QByteArray editedTo;  // empty: the file is left as written
        bool remainsAtEnd;
    } cases[] = {{true, {}, false}, {true, "changed in the editor\r\n", true}, {false, {}, false}};
    for (const auto& c : cases) {
        // A recorder for this case alone, placed over the fixture's, so that calls from one case
        // are not counted in the next.
        Recorder seen;
        std::optional<ScopedNoApps> noApps;
        if (!c.apps)
            noApps.emplace();
        auto viewer = std::make_unique<TForm2>();
        viewer->setReleaseOnClose(true);  // as a report viewer: its text goes when it is closed
        viewer->setTextBytes(text);

        // Writes the file and asks for the launch in one call. The launch is only recorded, so the
        // file can be inspected while an editor would have it open.
        viewer->Memo1Click();
        EXPECT_TRUE(viewer->plainText());
        EXPECT_EQ(ReadFile(path), text);
        if (c.apps) {
            // What is launched is the desktop entry's id with the file's path, not the path of the
            // program.
            EXPECT_EQ(seen.starts,
                      (std::vector<Start>{{TheDesktop().editorEntry, {QFile::encodeName(path)}}}));
            EXPECT_TRUE(seen.boxes.empty());
        } else {
            // The file has been written by then all the same, so the user gets a warning rather
            // than a failure, and the file is still removed at the end.
            EXPECT_TRUE(seen.starts.empty());
            EXPECT_EQ(
                seen.boxes,
                (std::vector<Box>{{BoxKind::Warning,
                                   QStringLiteral("このデータ[ fflist.txt ]のさいせいアプリがありません")}}));
        }
        if (!c.editedTo.isEmpty())
            WriteFile(path, c.editedTo);
        // Lets pending events run before the close, so that a removal put off to the event loop
        // would be noticed by the check below.
        QCoreApplication::processEvents();
        viewer->close();
        EXPECT_TRUE(QFile::exists(path)) << "the editor may not have read it yet";

        viewer.reset();
        // reset() has destroyed the viewer, and with it the file unless its content had changed.
        EXPECT_EQ(QFile::exists(path), c.remainsAtEnd);
        // Clears the file that the edited case leaves, so the next case starts without one.
        QFile::remove(path);
    }
}

// A closed report viewer is never shown again: it gives back its text and its window's buffers,
// so that a day of reports made and closed keeps the memory in use near flat. What is counted is
// the heap in use (blocks and mappings the allocator handed out), not the resident size, which
// moves with whatever the allocator keeps for later.
TEST_F(Viewer, ClosedReportViewersGiveBackTheirTextAndWindows)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in quarantine";
#endif
    QList<QByteArray> lines;
    for (int i = 0; i < 2000; ++i)
        lines.append("[ OK (100MB)]\tfolder" + QByteArray::number(i) + "\t2048\t2\t0\t0.00\t1\t/data/folder");
    const auto inUse = [] {
        const struct mallinfo2 heap = ::mallinfo2();
        return heap.uordblks + heap.hblkhd;
    };
    const auto openAndClose = [&](int viewers) {
        for (int i = 0; i < viewers; ++i) {
            QPointer<TForm2> viewer = ui::OpenReportViewer(
                mainWindow.get(), lines, [](const QString&) { return QStringLiteral("一覧"); });
            viewer->repaint();  // its window's buffer is made
            ASSERT_NE(viewer->backingStore(), nullptr);
            viewer->close();
            QCoreApplication::processEvents();
            ASSERT_FALSE(viewer.isNull());
            EXPECT_EQ(viewer->backingStore(), nullptr);
            EXPECT_EQ(viewer->windowHandle(), nullptr);
        }
    };
    openAndClose(10);  // what the first viewers make once (fonts, styles, caches)
    const size_t before = inUse();
    constexpr int kViewers = 100;
    openAndClose(kViewers);
    const size_t after = inUse();
    const size_t perViewer = after > before ? (after - before) / kViewers : 0;
    RecordProperty("bytes_kept_per_viewer", static_cast<int>(perViewer));
    // One viewer's text is 120 KB and its window's buffer 500 KB; the widgets stay.
    EXPECT_LT(perViewer, 64 * 1024u) << before << " -> " << after;
}

// A quit by a signal destroys no window: the file handed to the editor, by the ReadMe's viewer
// or by a report viewer of the main window, goes all the same, unless the user saved into it.
TEST_F(Viewer, AQuitRemovesTheFileHandedToTheEditorWithoutDestroyingAWindow)
{
    const QString path = Beside("fflist.txt");
    for (const bool byReport : {false, true}) {
        for (const bool edited : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (byReport ? "report" : "ReadMe") << (edited ? ", edited" : ""));
            // Hides the fixture's main window within this round. It owns `report`, so the plain
            // new below needs no delete.
            QWidget mainWindow;
            TForm2 form2;
            auto* report = new TForm2(&mainWindow);
            // Just one of the two windows hands a file over in each round, so both ways of
            // reaching it are tried separately.
            TForm2& handing = byReport ? *report : form2;
            handing.setTextBytes("alpha\r\n");
            handing.Memo1Click();
            ASSERT_TRUE(QFile::exists(path));
            if (edited)
                WriteFile(path, "saved in the editor\r\n");

            // form2 is passed on its own because it is not a child of the main window. Both
            // windows are still alive here, so the result does not come from their destructors.
            ui::RemoveHandedFiles(mainWindow, form2);

            EXPECT_EQ(QFile::exists(path), edited);
            // Done while the windows still exist. An edited file would otherwise be met by the
            // next round.
            QFile::remove(path);
        }
    }
}

// The file handed to the editor is data, made afresh for its owner alone and never executable;
// whatever stands at its name already (a file that could be run, a link to another file) is
// left alone and the next free name is taken.
TEST_F(Viewer, ToTheEditorLeavesAFileOrALinkAtItsNameAndHandsAPrivateFile)
{
    const QString path = Beside("fflist.txt");
    const QString victim = Beside("victim.sh");
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "executable file");
        QFile::remove(path);
        WriteFile(victim, "#!/bin/sh\n");
        if (link) {
            ASSERT_TRUE(QFile::link(victim, path));
        } else {
            WriteFile(path, "#!/bin/sh\ntouch PWNED\n");
            ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                                        QFileDevice::ExeGroup | QFileDevice::ExeOther));
        }
        const QByteArray before = ReadFile(path);
        auto viewer = std::make_unique<TForm2>();
        viewer->setTextBytes("$(touch PWNED)\r\n");

        viewer->Memo1Click();

        const QString handedPath = Beside("fflist_2.txt");
        EXPECT_EQ(viewer->handedFiles(), QList<QByteArray>{QFile::encodeName(handedPath)});
        const QFileInfo handed(handedPath);
        EXPECT_FALSE(handed.isSymLink());
        EXPECT_EQ(handed.permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser);
        EXPECT_EQ(ReadFile(handedPath), "$(touch PWNED)\r\n");
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(QFileInfo(path).isSymLink(), link);
        EXPECT_EQ(ReadFile(victim), "#!/bin/sh\n");
        viewer.reset();
        EXPECT_FALSE(QFile::exists(handedPath));
        EXPECT_EQ(ReadFile(path), before) << "what was there is not ours to remove";
    }
}

// Two Morviks (two viewers here) each hand the editor a file of their own: the second never
// writes over the first's, nor removes it at its end; one viewer handing twice keeps both files
// (an editor may still have the first open) and removes both at its end.
TEST_F(Viewer, EachHandOverGetsItsOwnFileAndOnlyOwnFilesAreRemoved)
{
    auto first = std::make_unique<TForm2>();
    auto second = std::make_unique<TForm2>();
    first->setTextBytes("first\r\n");
    second->setTextBytes("second\r\n");
    first->Memo1Click();
    second->Memo1Click();
    second->Memo1Click();
    EXPECT_EQ(first->handedFiles(), QList<QByteArray>{QFile::encodeName(Beside("fflist.txt"))});
    EXPECT_EQ(second->handedFiles(), (QList<QByteArray>{QFile::encodeName(Beside("fflist_2.txt")),
                                                        QFile::encodeName(Beside("fflist_3.txt"))}));
    EXPECT_EQ(ReadFile(Beside("fflist.txt")), "first\r\n");
    second.reset();
    EXPECT_FALSE(QFile::exists(Beside("fflist_2.txt")));
    EXPECT_FALSE(QFile::exists(Beside("fflist_3.txt")));
    EXPECT_EQ(ReadFile(Beside("fflist.txt")), "first\r\n");
    first.reset();
    EXPECT_FALSE(QFile::exists(Beside("fflist.txt")));
}

// A program folder that cannot be written hands the file from the cache folder; when that
// cannot be made either, the failure names it and nothing is started.
TEST_F(Viewer, ToTheEditorFromTheCacheFolderWhenTheProgramFolderCannotHoldFiles)
{
    // A regular file in the folder's place: nothing can be created below it, whatever rights the
    // test runs with, root included.
    const QString notAFolder = Beside("program");
    WriteFile(notAFolder, "a regular file\n");
    usr::ScopedProgramFolderOverride unwritable(notAFolder);
    const QString home = Beside("home");
    TForm2 viewer;
    viewer.setTextBytes("text\r\n");
    {
        // No runtime folder is given, which leaves the cache folder under `home`. Neither exists
        // yet, so handing the file over has to create the path.
        test_support::ScopedUserFolders userFolders(home);
        viewer.Memo1Click();
        const QString handed = home + QStringLiteral("/.cache/") + QCoreApplication::applicationName() +
                               QStringLiteral("/fflist.txt");
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].args, QList<QByteArray>{QFile::encodeName(handed)});
        EXPECT_EQ(ReadFile(handed), "text\r\n");
    }
    // The start above was wanted; from here on the list has to stay empty.
    recorder.starts.clear();

    // With the home folder a regular file too, the cache folder cannot be created and there is no
    // place left for the file.
    test_support::ScopedUserFolders homeIsAFile(notAFolder);
    const QString expected =
        platform::CannotCreateFileText(notAFolder + QStringLiteral("/.cache/") +
                                       QCoreApplication::applicationName() + QStringLiteral("/fflist.txt"));
    // The direct call lets the error reach the caller. The menu action below meets the same error,
    // but there it ends as one box, with a full stop added to the text.
    EXPECT_EQ(ThrownText([&viewer] { viewer.Memo1Click(); }), expected);
    viewer.Memo1->trigger();  // through the menu: the default error handling shows it
    EXPECT_EQ(recorder.boxes, (std::vector<Box>{{BoxKind::Failure, expected + QLatin1Char('.')}}));
    EXPECT_TRUE(recorder.starts.empty());
    EXPECT_EQ(ReadFile(notAFolder), "a regular file\n");
    EXPECT_EQ(viewer.textBytes(), "text\r\n");
}

TEST_F(Viewer, ReadMeIsShownCentredFirstThenBesideTheMainWindow)
{
    // One line end of each kind, LF, CR LF and CR. The viewer must turn all three into CR LF
    // without adding an empty line.
    WriteFile(Beside("MorvikRM.txt"), "Morvik\nつかいかた\r\nend\r");
    TForm2 form2;
    ui::ShowReadMe(form2, *mainWindow);
    EXPECT_TRUE(form2.isVisible());
    EXPECT_EQ(form2.windowTitle(), QStringLiteral("Morvik(フォルダーの容量チェッカー) ReadMe"));
    EXPECT_EQ(form2.textBytes(), "Morvik\r\nつかいかた\r\nend\r\n");
    EXPECT_EQ(form2.pos(), CentredOnScreen(form2));
    EXPECT_EQ(form2.size(), mainWindow->size());

    form2.close();
    mainWindow->move(30, 25);
    ui::ShowReadMe(form2, *mainWindow);
    EXPECT_TRUE(form2.isVisible());
    // On a later showing the viewer follows the main window, 20 pixels to the right and 20 down:
    // (30, 25) gives (50, 45).
    EXPECT_EQ(form2.pos(), QPoint(50, 45));
}

// An installed copy: bin/Morvik reads share/doc/morvik/MorvikRM.txt unless one lies beside it.
TEST_F(Viewer, ReadMeIsReadBesideTheProgramFirstThenFromTheInstalledDocuments)
{
    const QString bin = folder.filePath(QStringLiteral("bin"));
    const QString docs = folder.filePath(QStringLiteral("share/doc/morvik"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(docs));
    WriteFile(docs + QStringLiteral("/MorvikRM.txt"), "installed\n");
    // Replaces the fixture's program folder for this test. The documents are found relative to it,
    // through the `share` folder next to `bin`.
    usr::ScopedProgramFolderOverride installed(bin);
    TForm2 form2;
    ui::ShowReadMe(form2, *mainWindow);
    EXPECT_EQ(form2.textBytes(), "installed\r\n");

    WriteFile(bin + QStringLiteral("/MorvikRM.txt"), "beside\n");
    // The same form is filled again, so the file is looked up and read at each showing rather than
    // kept from the first.
    ui::ShowReadMe(form2, *mainWindow);
    EXPECT_EQ(form2.textBytes(), "beside\r\n");
}

// A ReadMe replaced by a huge file (1 GiB, sparse here) or by a link to an endless device is
// shown up to its last line end within the bound, with a line that says so; the rest is
// never read.
TEST_F(Viewer, AHugeReadMeIsShownInPartAndSaysSo)
{
    constexpr qsizetype kMost = TForm2::kMostLoadedBytes;
    const QByteArray line(99, 'a');  // with its line end, 100 bytes
    QByteArray lines;
    while (lines.size() <= kMost)
        lines += line + '\n';
    const QByteArray note = "（ファイルが 4 MB を超えるため、ここまでを表示しています）\r\n";
    QByteArray shownLines;
    for (qsizetype i = 0; i < kMost / 100; ++i)
        shownLines += line + "\r\n";
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        QByteArray shown;
    } cases[] = {
        {"1 GiB of lines and zeros",
         [&lines](const QString& path) {
             WriteFile(path, lines);
             ASSERT_TRUE(QFile::resize(path, qint64{1} << 30));
         },
         shownLines + note},
        {"a link to /dev/zero",
         [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         QByteArray(kMost, '\0') + "\r\n" + note},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Beside("MorvikRM.txt");
        QFile::remove(path);
        c.make(path);
        TForm2 form2;
        ui::ShowReadMe(form2, *mainWindow);
        EXPECT_TRUE(form2.isVisible());
        EXPECT_EQ(form2.textBytes().size(), c.shown.size());
        EXPECT_TRUE(form2.textBytes() == c.shown);
    }
}

TEST_F(Viewer, MissingReadMeGivesTheErrorWithTheFullPathAndNoViewer)
{
    TForm2 form2;
    // Text from before, to show that the file is read before the form is changed: a failed read
    // must not empty it.
    form2.setTextBytes("held before\r\n");
    // RunGuarded catches the error, shows it as a box and returns false, as would happen to a
    // user's command.
    const bool done = platform::RunGuarded([&] { ui::ShowReadMe(form2, *mainWindow); });
    EXPECT_FALSE(done);
    // Of the two places searched, the message names the one beside the program.
    EXPECT_EQ(recorder.boxes,
              (std::vector<Box>{{BoxKind::Failure,
                                 QStringLiteral("ファイル %1 は開けません.").arg(Beside("MorvikRM.txt"))}}));
    EXPECT_FALSE(form2.isVisible());
    EXPECT_EQ(form2.textBytes(), "held before\r\n");
}

// The result list.

class Reports : public ::testing::Test {
protected:
    // The list's separators follow the regional locale, so it is fixed here and not left to the
    // machine. The setting is process-wide, and TearDown has to clear it for later tests.
    void SetUp() override { platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan)); }
    void TearDown() override { platform::ClearRegionalLocale(); }

    // A one-digit hour shows the difference between the title, 9:05:07, and the file name, 090507.
    // The milliseconds must appear in neither.
    const QDateTime at = QDateTime(QDate(2008, 11, 30), QTime(9, 5, 7, 250));
};

report::ReportRow Row(const QByteArray& caption, int mark, std::optional<report::RowFigures> figures,
                      const QByteArray& path)
{
    return {caption, mark, figures, path};
}

const std::optional<report::RowFigures> kUncounted;
const report::RowFigures kTwoKilobytes{2048, 1};
const report::RowFigures kLarge{1234567890, 12345};

// "zeta" stands before "alpha" in the rows and in the result: the list keeps the order it is given
// and does not sort.
TEST_F(Reports, ResultListTitleColumnsAndRowsInTableOrder)
{
    const QList<report::ReportRow> rows{Row("zeta", 2, kLarge, "/data/zeta"),
                                        Row("alpha", 0, kUncounted, "/data/alpha")};
    EXPECT_EQ(report::ResultListLines(rows, true, QStringLiteral("100"), at),
              (QList<QByteArray>{"2008/11/30 9:05:07 【 ディスク上のサイズ 】",
                                 "Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath",
                                 "[Over(100MB)]\tzeta\t1234567890\t1205633\t1177\t1.15\t12345\t/data/zeta",
                                 "*\talpha\t\t\t\t\t\t/data/alpha"}));
    // At midnight the title has the date alone, even with 900 milliseconds past it. Without rows
    // the title and the heading are still written.
    EXPECT_EQ(report::ResultListLines({}, false, QStringLiteral("100"),
                                      QDateTime(QDate(2008, 11, 30), QTime(0, 0, 0, 900))),
              (QList<QByteArray>{"2008/11/30 【 ファイルサイズ 】",
                                 "Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath"}));
}

TEST_F(Reports, ResultListRowLines)
{
    const struct {
        report::ReportRow row;
        const char* limit;
        QByteArray line;
    } cases[] = {
        {Row("new", 0, kUncounted, "/data/new"), "100", "*\tnew\t\t\t\t\t\t/data/new"},
        // A row the last pass did not count is not counted, whatever mark it had.
        {Row("earlier", 2, kUncounted, "/data/earlier"), "100", "*\tearlier\t\t\t\t\t\t/data/earlier"},
        // Read in part: the sign after the name, and Over or no mark.
        {Row("locked", 2, report::RowFigures{2048, 1, false}, "/data/locked"), "1",
         "[Over(1MB)]\tlocked ※\t2048\t2\t0\t0.00\t1\t/data/locked"},
        {Row("docs", 1, kTwoKilobytes, "/data/docs"), "100",
         "[ OK (100MB)]\tdocs\t2048\t2\t0\t0.00\t1\t/data/docs"},
        {Row("docs", 0, kTwoKilobytes, "/data/docs"), "100", "*\tdocs\t2048\t2\t0\t0.00\t1\t/data/docs"},
        {Row("big", 2, kLarge, "/data/big"), "1,000",
         "[Over(1,000MB)]\tbig\t1234567890\t1205633\t1177\t1.15\t12345\t/data/big"},
        {Row("usr", 1, kTwoKilobytes, "/usr"), "100", "[ OK (100MB)]\tusr\t2048\t2\t0\t0.00\t1\t/usr"},
        {Row("\x83\x65 x", 0, kUncounted, "/mnt/\x83\x65 x"), "100",
         "*\t\x83\x65 x\t\t\t\t\t\t/mnt/\x83\x65 x"},
        // A name cannot forge a row or a field: its control characters are written as '?'.
        {Row("zz\n*\thuge\t4096\x1b", 0, kUncounted, "/d/zz\n*\thuge\t4096\x1b"), "100",
         "*\tzz?*?huge?4096?\t\t\t\t\t\t/d/zz?*?huge?4096?"},
    };
    for (const auto& c : cases) {
        const QList<QByteArray> lines =
            report::ResultListLines({c.row}, true, QString::fromUtf8(c.limit), at);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[2], c.line);
    }
}

// The figure fields lose the locale's thousands separator, whatever character it is (".",
// U+202F), and keep its decimal separator; the mark keeps the limit text as the edit shows it.
TEST_F(Reports, ResultListFiguresUnderEachLocalesSeparators)
{
    const struct {
        QLocale locale;
        const char* limit;
        QByteArray line;
    } cases[] = {
        {QLocale(QLocale::Japanese, QLocale::Japan), "1,000",
         "[Over(1,000MB)]\tbig\t1234567890\t1205633\t1177\t1.15\t12345\t/data/big"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "1,000",
         "[Over(1,000MB)]\tbig\t1234567890\t1205633\t1177\t1.15\t12345\t/data/big"},
        {QLocale(QLocale::German, QLocale::Germany), "1.000",
         "[Over(1.000MB)]\tbig\t1234567890\t1205633\t1177\t1,15\t12345\t/data/big"},
        {QLocale(QLocale::French, QLocale::France), "1\u202f000",
         "[Over(1\u202f000MB)]\tbig\t1234567890\t1205633\t1177\t1,15\t12345\t/data/big"},
    };
    for (const auto& c : cases) {
        platform::SetRegionalLocale(c.locale);
        const report::ReportRow row = Row("big", 2, report::RowFigures{1234567890, 12345}, "/data/big");
        const QList<QByteArray> lines = report::ResultListLines({row}, true, QString::fromUtf8(c.limit), at);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[2], c.line) << c.locale.name().toStdString();
    }
    // Small figures, where the old comma rule made "0,00" into "000".
    platform::SetRegionalLocale(QLocale(QLocale::German, QLocale::Germany));
    const QList<QByteArray> small = report::ResultListLines({Row("s", 0, report::RowFigures{2048, 1}, "/s")},
                                                            true, QStringLiteral("100"), at);
    EXPECT_EQ(small[2], "*\ts\t2048\t2\t0\t0,00\t1\t/s");
}

// What the result list writes under each locale, in either measure, reads back as the figures
// that were counted, so that a later list can be compared with it.
TEST_F(Reports, ResultListsReadBackUnderEveryLocale)
{
    for (const QLocale& locale :
         {QLocale(QLocale::Japanese, QLocale::Japan), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
          // A decimal separator beyond ASCII (U+066B), which a list writes as '.'.
          QLocale(QLocale::Persian, QLocale::Iran)}) {
        platform::SetRegionalLocale(locale);
        for (const bool onDisk : {true, false}) {
            const QList<report::ReportRow> rows{
                Row("big", 2, report::RowFigures{123456789012, 45678}, "/data/big"),
                Row("small", 1, report::RowFigures{1536, 3}, "/data/small"),
                Row("new", 0, kUncounted, "/data/new")};
            const std::optional<report::ResultList> list = report::ParseResultList(
                report::JoinLinesCrLf(report::ResultListLines(rows, onDisk, QStringLiteral("1,000"), at)));
            ASSERT_TRUE(list.has_value()) << locale.name().toStdString();
            EXPECT_EQ(list->onDisk, onDisk);
            ASSERT_EQ(list->folders.size(), 3u);
            EXPECT_EQ(list->folders[0].bytes, 123456789012);
            EXPECT_EQ(list->folders[0].files, 45678);
            EXPECT_EQ(list->folders[1].bytes, 1536);
            EXPECT_EQ(list->folders[1].path, "/data/small");
            EXPECT_FALSE(list->folders[2].bytes.has_value());
        }
    }
}

// The list goes under its time stamp; a file or a link that holds that name already stays as
// it was, and the list takes the next free name.
TEST_F(Reports, SavedResultListHoldsTheViewersBytesUnderItsTimeStamp)
{
    for (const char* before : {"nothing", "older list", "link"}) {
        SCOPED_TRACE(before);
        QTemporaryDir folder;
        // The Reports fixture has no program folder of its own, so each round sets up a fresh one
        // and no file is carried over.
        usr::ScopedProgramFolderOverride programFolder(folder.path());
        const QString stamped = folder.path() + QStringLiteral("/2008-1130_090507.txt");
        const QString target = folder.path() + QStringLiteral("/target");
        const bool taken = QByteArray(before) != "nothing";
        if (QByteArray(before) == "older list")
            WriteFile(stamped, "an older list that stays");
        if (QByteArray(before) == "link") {
            WriteFile(target, "a file behind a link that stays");
            ASSERT_TRUE(QFile::link(target, stamped));
        }
        TForm2 viewer;
        // The row holds bytes that are not valid UTF-8, which have to reach the file unchanged.
        viewer.setTextBytes(report::JoinLinesCrLf({"title", "*\t\x83\x65\t\t\t\t\t\t/\x83\x65"}));
        // The second try adds "_2" before the extension. A link counts as taken just as a regular
        // file does.
        const QString path = taken ? folder.path() + QStringLiteral("/2008-1130_090507_2.txt") : stamped;

        EXPECT_EQ(ui::SaveResultList(viewer, at), QFile::encodeName(path));
        EXPECT_TRUE(viewer.plainText());
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(ReadFile(path), "title\r\n*\t\x83\x65\t\t\t\t\t\t/\x83\x65\r\n");
        if (QByteArray(before) == "older list") {
            EXPECT_EQ(ReadFile(stamped), "an older list that stays");
        }
        if (QByteArray(before) == "link") {
            // Checks both halves: the link itself was not replaced, and nothing was written
            // through it to its target.
            EXPECT_TRUE(QFileInfo(stamped).isSymLink());
            EXPECT_EQ(ReadFile(target), "a file behind a link that stays");
        }
    }
}

// A program folder that cannot be written: the list goes to the documents folder; when that
// cannot be made either, the failure names the path tried and nothing is lost.
TEST_F(Reports, ResultListSaveFromAnUnusableFolderGoesToTheDocumentsFolder)
{
    QTemporaryDir folder;
    const QString notAFolder = folder.path() + QStringLiteral("/Morvik");
    // A regular file where the program folder should be, so that a save beside the program fails
    // for root as well.
    WriteFile(notAFolder, "the program");
    usr::ScopedProgramFolderOverride programFolder(notAFolder);
    TForm2 viewer;
    viewer.setTextBytes("title\r\n");
    {
        const QString home = folder.path() + QStringLiteral("/home");
        test_support::ScopedUserFolders userFolders(home);
        const QString saved = home + QStringLiteral("/Documents/Morvik/2008-1130_090507.txt");
        EXPECT_EQ(ui::SaveResultList(viewer, at), QFile::encodeName(saved));
        EXPECT_EQ(ReadFile(saved), "title\r\n");
    }

    // Now the documents folder would lie below a regular file and cannot be made. The error must
    // name this second path, the last one tried, and not the program folder.
    test_support::ScopedUserFolders homeIsAFile(notAFolder);
    EXPECT_EQ(
        ThrownText([&] { ui::SaveResultList(viewer, at); }),
        QStringLiteral("ファイル %1/Documents/Morvik/2008-1130_090507.txt を作成できません").arg(notAFolder));
    EXPECT_EQ(ReadFile(notAFolder), "the program");
    EXPECT_EQ(viewer.textBytes(), "title\r\n");
}

// The file list.

TEST(FileList, HeaderLines)
{
    // Unlike the result list, the header keeps the thousands separators and just trims the cells.
    // Empty cells leave the units standing with their blanks. Neither the mark nor the file count
    // appears, and control characters in names become '?'.
    const struct {
        report::ReportRow row;
        bool onDisk;
        QByteArray line;
    } cases[] = {
        {Row("docs", 1, kLarge, "/data/docs"), true,
         "[ docs (ディスク上のサイズ : 1,234,567,890 B  1,205,633 KB  1,177 MB  1.15 GB)( /data/docs ) ]"},
        {Row("new", 0, kUncounted, "/data/new"), false,
         "[ new (ファイルサイズ :  B   KB   MB   GB)( /data/new ) ]"},
        {Row("\x83\x65", 0, kUncounted, "/\x83\x65"), true,
         "[ \x83\x65 (ディスク上のサイズ :  B   KB   MB   GB)( /\x83\x65 ) ]"},
        {Row("a\nb\x7f", 0, kUncounted, "/a\nb\x7f"), true,
         "[ a?b? (ディスク上のサイズ :  B   KB   MB   GB)( /a?b? ) ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report::FileListHeaderLine(c.row, c.onDisk), c.line);
}

// Headers first (by name), then files by path without regard to case, in a locale with a
// collation and in one without (where '/' comes before '[' by code point).
TEST(FileList, SortPutsHeadersFirstAndIgnoresCase)
{
    // By plain byte order "B" would come before "a" and '/' before '[', so this order can be
    // reached neither by comparing bytes nor by ignoring case alone.
    const QList<QByteArray> shuffled{
        "/d/B/zed.txt",    "/d/a/cherry.txt", "[ B (ファイルサイズ :  B   KB   MB   GB)( /d/B ) ]",
        "/d/a/Banana.txt", "/d/a/\xff.txt",   "[ a (ファイルサイズ :  B   KB   MB   GB)( /d/a ) ]",
        "/d/a/apple.txt",
    };
    const QList<QByteArray> sorted{
        "[ a (ファイルサイズ :  B   KB   MB   GB)( /d/a ) ]",
        "[ B (ファイルサイズ :  B   KB   MB   GB)( /d/B ) ]",
        "/d/a/apple.txt",
        "/d/a/Banana.txt",
        "/d/a/cherry.txt",
        "/d/a/\xff.txt",
        "/d/B/zed.txt",
    };
    for (const QLocale& locale : {QLocale(QLocale::Japanese, QLocale::Japan),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        platform::SetRegionalLocale(locale);
        measure::LineBuffer lines;
        for (const QByteArray& line : shuffled)
            lines.Add(line.toStdString());
        EXPECT_EQ(report::SortedFileListText(lines), report::JoinLinesCrLf(sorted))
            << locale.name().toStdString();
    }
    // There is no fixture here to do it, and the last locale of the loop would stay set for later
    // tests.
    platform::ClearRegionalLocale();
}

}  // namespace

// The sort collates each line once into a key: the order it gives must be the comparison's,
// line after line, for names that differ in case, accents, punctuation and script.
TEST(FileList, SortFollowsTheComparisonLineByLine)
{
    // Pieces that compare as equal but for case, or that collations treat in their own ways, and
    // one byte that is not valid UTF-8.
    const char* parts[] = {"a", "A", "b", "B", "ä",  "Ä",  "é",  "ß",   "-",
                           "_", ".", " ", "1", "日", "ア", "あ", "\xff"};
    measure::LineBuffer lines;
    // A fixed seed gives the same 400 lines on each run, so a failure can be repeated. The
    // multiplication wraps around at 32 bits, which is well defined for an unsigned type.
    uint32_t seed = 12345;
    for (int i = 0; i < 400; ++i) {
        std::string line = "/d/";
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1103515245 + 12345;
            // Takes the higher bits, as the low bits of such a generator repeat after a few steps.
            line += parts[(seed >> 16) % std::size(parts)];
        }
        lines.Add(line);
    }
    for (const QLocale& locale : {QLocale(QLocale::Japanese, QLocale::Japan),
                                  QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        platform::SetRegionalLocale(locale);
        // Splitting at '\n' leaves the '\r' on each line and an empty item after the last one.
        const QList<QByteArray> sorted = report::SortedFileListText(lines).split('\n');
        // The bound i + 1 < size leaves out that empty item, which would sort before the lines and
        // fail the check.
        for (qsizetype i = 1; i + 1 < sorted.size(); ++i) {
            const QByteArray& a = sorted[i - 1];
            const QByteArray& b = sorted[i];
            const int order = platform::CompareIgnoringCase(QString::fromUtf8(a), QString::fromUtf8(b));
            // Lines that differ just in case compare as 0 and must then stand in byte order:
            // "/d/AAAA" before "/d/aaaa", since 'A' is 0x41 and 'a' 0x61. Equal lines are allowed,
            // as the generator may repeat one.
            EXPECT_TRUE(order < 0 || (order == 0 && a <= b))
                << locale.name().toStdString() << ": " << a.toStdString() << " before " << b.toStdString();
        }
    }
    platform::ClearRegionalLocale();
}
