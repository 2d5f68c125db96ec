/*
 * Drives a LineView widget with key, mouse and resize events and checks what it then reports, and
 * checks the functions that find tab stops for columned text. Text goes in as bytes and comes back
 * as display lines, joined text with "\n" ends, or a selection with "\r\n" ends. Positions are a
 * line and a column, and a line too long for one layout is cut into pieces that each count as a
 * line. Caret, selection and top line carry over from step to step inside a test, so the order of
 * the steps matters.
 */
#include "platform/DisplayName.h"
#include "tests/lineview_points.h"
#include "ui/LineView.h"
#include "ui/TextColumns.h"

#include <QAccessible>
#include <QAccessibleInterface>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using ui::LineView;
using ui::TextPosition;

namespace {

// gtest builds the fixture anew for each test, so no caret, selection or scroll position leaks
// between tests. The font size is set in pixels and the view's size is fixed because wrapping and
// the number of lines on show follow from them.
class LineViewTest : public ::testing::Test {
protected:
    LineViewTest()
    {
        QFont font;
        font.setPixelSize(12);
        view.setFont(font);
        view.resize(300, 200);
        // A child such as the scroll bar reports itself visible only while its window is shown,
        // which the scroll bar checks need.
        view.show();
    }

    QPoint PointOf(TextPosition position) const { return test_support::PointOf(view, position); }

    // Sends the event straight to the viewport, in whose coordinates `at` is given, so its effect
    // can be checked on return. A release reports no button held any more; a press and a move
    // report the left one.
    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, held, modifiers);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }

    static QByteArray NumberedLines(int count)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += "line " + QByteArray::number(i) + "\r\n";
        return text;
    }

    LineView view;
};

TEST_F(LineViewTest, SplitsTheBytesIntoDisplayLines)
{
    // No bytes still make one empty line, and a line end at the very end opens an empty line after
    // it. The last case mixes encodings: its first line is Shift_JIS and its second UTF-8, so the
    // decoding cannot be settled once for the whole text.
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"one\r\ntwo\r\n", {"one", "two", ""}},
        {"lf only\nlast without end", {"lf only", "last without end"}},
        {"\x83\x65\x83\x58\x83\x67\r\nutf-8 テスト", {"テスト", "utf-8 テスト"}},
    };
    for (const auto& c : cases) {
        view.setText(c.bytes);
        QStringList lines;
        for (qsizetype i = 0; i < view.lineCount(); ++i)
            lines << view.lineText(i);
        EXPECT_EQ(lines, c.lines) << c.bytes.toStdString();
        EXPECT_EQ(view.plainText(), c.lines.join(QLatin1Char('\n')));
    }
}

TEST_F(LineViewTest, KeysTakeTheCaretThroughALongTextToItsEndAndBack)
{
    // The lines have indexes 0 to 199999, and the empty one after the last line end is 200000.
    view.setText(NumberedLines(200000));
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 199000);
    EXPECT_EQ(bar->value(), 0);
    QCoreApplication::processEvents();  // the bar is shown or hidden once the range change is seen
    EXPECT_TRUE(bar->isVisible());

    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.caret(), (TextPosition{1, 0}));
    EXPECT_EQ(view.top(), LineView::Top{}) << "a caret in view moves alone";
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view.positionAt(QPoint(5, view.viewport()->height() - 2)).line, 200000)
        << "the empty line after the last line end is at the bottom";
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->maximum()) << "no further than the end";
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_LT(view.top().line, bar->maximum());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.top(), LineView::Top{});

    bar->setValue(1234);
    EXPECT_EQ(view.top(), (LineView::Top{1234, 0}));
    EXPECT_EQ(view.positionAt(QPoint(5, 5)).line, 1234);

    view.setText(NumberedLines(3));
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible()) << "a text that fits has no scroll bar";
    EXPECT_EQ(view.top(), LineView::Top{});
}

// A line taller than the view is read to its end by display lines, and the scroll bar's end
// is the text's end.
TEST_F(LineViewTest, ALineTallerThanTheViewScrollsByDisplayLines)
{
    view.setText(QByteArray(3000, 'x') + "\r\nshort\r\n");
    const int displayLines = view.lineLayout(0).lineCount();
    // Without this the long line would fit and the scrolling below would prove nothing.
    ASSERT_GT(displayLines * view.fontMetrics().lineSpacing(), view.viewport()->height());

    view.scrollByDisplayLines(1);
    EXPECT_EQ(view.top(), (LineView::Top{0, 1}));
    view.scrollToEnd();
    EXPECT_EQ(view.top().line, 0);
    EXPECT_GT(view.top().subLine, 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.positionAt(QPoint(5, view.viewport()->height() - 2)).line, 2);

    view.resize(600, 200);
    EXPECT_LT(view.lineLayout(0).lineCount(), displayLines) << "a wider view wraps anew";
    // The top was set near the end of the old wrapping; with fewer display lines its subLine could
    // point past the last one, so it must be brought back into range.
    EXPECT_LT(view.top().subLine, view.lineLayout(0).lineCount());
}

TEST_F(LineViewTest, TheMouseSelectsAndTheSelectionComesWithCrLf)
{
    view.setText("alpha beta\r\ngamma\r\ndelta\r\n");
    Mouse(QEvent::MouseButtonPress, PointOf({0, 6}));
    Mouse(QEvent::MouseMove, PointOf({2, 2}));
    Mouse(QEvent::MouseButtonRelease, PointOf({2, 2}));
    EXPECT_EQ(view.selectedText(), QStringLiteral("beta\r\ngamma\r\nde"));

    // A press with Shift keeps the anchor at {0, 6} and moves only the other end, here back to the
    // end of "gamma".
    Mouse(QEvent::MouseButtonPress, PointOf({1, 5}), Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, PointOf({1, 5}), Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("beta\r\ngamma"));

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf({1, 2}));
    EXPECT_EQ(view.selectedText(), QStringLiteral("gamma"));

    // A plain press drops the selection at once, before any release.
    Mouse(QEvent::MouseButtonPress, PointOf({2, 1}));
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.selectedText(), QString());
}

TEST_F(LineViewTest, DraggingBelowTheViewScrollsOnAndSelects)
{
    view.setText(NumberedLines(1000));
    Mouse(QEvent::MouseButtonPress, PointOf({0, 0}));
    // This is the only move sent. Whatever scrolls after it must come from the view itself while
    // qWait runs the event loop.
    Mouse(QEvent::MouseMove, QPoint(5, view.viewport()->height() + 20));
    QElapsedTimer waited;
    waited.start();
    // Polls instead of sleeping a fixed time; the 10 second limit lets the test fail rather than
    // hang.
    while (view.top().line < 3 && waited.elapsed() < 10000)
        QTest::qWait(20);
    Mouse(QEvent::MouseButtonRelease, QPoint(5, view.viewport()->height() + 20));
    EXPECT_GE(view.top().line, 3);
    EXPECT_TRUE(view.selectedText().startsWith(QStringLiteral("line 0\r\nline 1\r\n")));
    EXPECT_GT(view.caret().line, view.top().line);

    // Events run for another 200 ms, so scrolling that outlived the release would show as a
    // changed top line.
    const qsizetype stoppedAt = view.top().line;
    QTest::qWait(200);
    EXPECT_EQ(view.top().line, stoppedAt) << "the release ends the scrolling";
}

// A line too long to lay out as one is shown in pieces that join as the line was: the
// whole and the selected text come out as the bytes decode whole.
TEST_F(LineViewTest, ALongLineIsShownInPiecesThatJoinAsItWas)
{
    // Multi-byte characters with no blank between them: a piece has to end between two characters,
    // or the joined text would differ.
    QByteArray kana;
    for (int i = 0; i < 5000; ++i)
        kana += "かな";
    QByteArray words;
    for (int i = 0; i < 2000; ++i)
        words += "word" + QByteArray::number(i) + ' ';
    QByteArray shiftJis;  // not UTF-8: decoded by stretches between blanks
    for (int i = 0; i < 3000; ++i)
        shiftJis += "\x83\x65\x83\x58\x83\x67 ";
    // The first case needs at least four pieces. The last one ends with a line of exactly
    // kPieceBytes, the largest size a piece may have.
    const QByteArray cases[] = {
        QByteArray(3 * ui::LineView::kPieceBytes + 5, 'x'),
        "short\r\n" + kana + "\r\n" + words + "\r\nend",
        shiftJis + "\r\n" + QByteArray(ui::LineView::kPieceBytes, 'y'),
    };
    for (const QByteArray& bytes : cases) {
        view.setText(bytes);
        // One more than the number of line ends is what the text would show uncut, so a higher
        // count proves that some line was cut.
        EXPECT_GT(view.lineCount(), bytes.count('\n') + 1);
        for (qsizetype line = 0; line < view.lineCount(); ++line)
            ASSERT_LE(view.lineBytes(line).size(), ui::LineView::kPieceBytes);
        // The reference decodes all the bytes in one call. plainText, characterCount and
        // textBetween count a line end as one "\n", while the selection keeps "\r\n", hence the
        // two forms compared.
        QString whole = platform::DisplayText(bytes);
        whole.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_EQ(view.plainText(), whole);
        view.selectAll();
        EXPECT_EQ(view.selectedText(), platform::DisplayText(bytes));
        EXPECT_EQ(view.characterCount(), whole.size());
        EXPECT_EQ(view.textBetween(0, view.characterCount()), whole);
    }
}

TEST_F(LineViewTest, KeysMoveTheCaretAndSelectWithShift)
{
    view.setText("alpha beta\r\ngamma\r\n" + NumberedLines(100));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TextPosition caret;
        QString selected;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, {0, 1}, {}},
        {Qt::Key_End, Qt::NoModifier, {0, 10}, {}},
        {Qt::Key_Right, Qt::NoModifier, {1, 0}, {}},
        {Qt::Key_Left, Qt::ShiftModifier, {0, 10}, QStringLiteral("\r\n")},
        {Qt::Key_Home, Qt::ShiftModifier, {0, 0}, QStringLiteral("alpha beta\r\n")},
        {Qt::Key_Down, Qt::NoModifier, {1, 0}, {}},
        {Qt::Key_End, Qt::ShiftModifier, {1, 5}, QStringLiteral("gamma")},
        {Qt::Key_Home, Qt::NoModifier, {1, 0}, {}},
        {Qt::Key_Up, Qt::NoModifier, {0, 0}, {}},
        {Qt::Key_End, Qt::ControlModifier, {102, 0}, {}},
        {Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier, {0, 0}, {}},
    };
    for (const auto& step : steps) {
        QTest::keyClick(&view, step.key, step.modifiers);
        EXPECT_EQ(view.caret(), step.caret)
            << QKeySequence(step.key | step.modifiers).toString().toStdString();
        // An empty expectation leaves the selection unchecked. The last step selects the whole
        // text, which is checked by its beginning after the loop.
        if (!step.selected.isEmpty()) {
            EXPECT_EQ(view.selectedText(), step.selected);
        }
    }
    EXPECT_TRUE(view.selectedText().startsWith(QStringLiteral("alpha beta\r\ngamma\r\nline 0")));
    EXPECT_EQ(view.top(), LineView::Top{}) << "the caret is kept in view";

    QTest::keyClick(&view, Qt::Key_PageDown);
    EXPECT_FALSE(view.hasSelection());
    EXPECT_GT(view.caret().line, 5);
    EXPECT_GT(view.top().line, 5) << "the view moves with the caret";
    EXPECT_TRUE(view.cursorRect(view.caret()));
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(view.cursorRect(view.caret())) << "Ctrl+End shows the end";
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
}

TEST_F(LineViewTest, UpAndDownKeepToTheColumnWhereTheyStarted)
{
    view.setText("alpha beta gamma\r\nab\r\nalpha beta gamma\r\n");
    QTest::keyClick(&view, Qt::Key_End);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.caret(), (TextPosition{1, 2}));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.caret(), (TextPosition{2, 16}));
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.caret(), (TextPosition{0, 15})) << "a move sideways starts a new run";
}

// Between two pieces of a line the caret steps over one character, as within a line.
TEST_F(LineViewTest, TheCaretStepsAcrossAPieceAsWithinALine)
{
    view.setText(QByteArray(ui::LineView::kPieceBytes + 10, 'x'));
    ASSERT_EQ(view.lineCount(), 2);
    // The end of piece 0 and {1, 0} are the same place in the text, so stepping must not stop at
    // both. From one before the end, two steps right reach {1, 1}, and two steps left go through
    // {1, 0} straight to {0, end.column - 1}.
    const TextPosition end{0, static_cast<int>(ui::LineView::kPieceBytes)};
    view.moveCaret(TextPosition{0, end.column - 1}, false);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.caret(), (TextPosition{1, 1}));
    // No line end appears between the two pieces.
    EXPECT_EQ(view.selectedText(), QStringLiteral("xx"));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.caret(), (TextPosition{1, 0}));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.caret(), (TextPosition{0, end.column - 1}));
}

// What a screen reader asks of the text goes through Qt's accessible text interface.
TEST_F(LineViewTest, AScreenReaderReadsTheTextTheCaretAndTheSelection)
{
    view.setText("first line\r\nsecond テキスト\r\n" + QByteArray(ui::LineView::kPieceBytes + 2, 'z'));
    // Qt keeps ownership of the interface, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(accessible->state().readOnly);
    const QString whole = view.plainText();
    EXPECT_EQ(text->characterCount(), whole.size());
    EXPECT_EQ(text->text(0, text->characterCount()), whole);
    EXPECT_EQ(text->text(6, 14), QStringLiteral("line\nsec"));

    int start = -1;
    int end = -1;
    EXPECT_EQ(text->textAtOffset(14, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("second テキスト\n"));
    EXPECT_EQ(start, 11);

    text->setCursorPosition(13);
    EXPECT_EQ(view.caret(), (TextPosition{1, 2}));
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(text->cursorPosition(), 14);
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(13, 14));
    text->setSelection(0, 0, 5);
    EXPECT_EQ(view.selectedText(), QStringLiteral("first"));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);

    // Offset 12 is {1, 1}. The rectangle is in screen coordinates, so the viewport point is mapped
    // to global before the two are compared.
    const QRect cell = text->characterRect(12);
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_TRUE(cell.contains(view.viewport()->mapToGlobal(PointOf({1, 1}))));
    EXPECT_EQ(text->offsetAtPoint(cell.center()), 12);
    EXPECT_TRUE(text->characterRect(whole.size() - 1).isEmpty()) << "out of view";
}

// A tabbed line wrapped in its last field goes on under that field's column; a view narrower
// than the columns ask lays them out at that width and scrolls sideways.
TEST(LineView, AWrappedFieldGoesOnUnderItsColumnAndANarrowViewScrolls)
{
    ui::LineView view;
    view.resize(400, 300);
    view.show();
    view.setText("*\tname\t1234\t/a/very/long/path/that/goes/on/and/on/and/on/and/on/and/on/and/on\r\n");
    const QList<QTextOption::Tab> tabs{QTextOption::Tab(40, QTextOption::LeftTab),
                                       QTextOption::Tab(150, QTextOption::RightTab),
                                       QTextOption::Tab(160, QTextOption::LeftTab)};
    view.setTabs(tabs, 80, {40, 100, 160}, 260);
    // The narrow width comes last, so the view is still 120 wide when the sideways scrolling is
    // checked after the loop.
    for (const int width : {400, 120}) {
        view.resize(width, 300);
        const QTextLayout& layout = view.lineLayout(0);
        ASSERT_GE(layout.lineCount(), 2) << width;
        // "*", "name" and "1234" with the two tabs between them are 11 characters.
        EXPECT_GE(layout.lineAt(0).textLength(), 11) << "mark, name and figure on the first display line";
        for (int i = 1; i < layout.lineCount(); ++i)
            EXPECT_EQ(layout.lineAt(i).x(), 160) << "under the path's column: display line " << i;
    }
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0) << "narrower than the columns: it scrolls";
    view.resize(400, 300);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

TEST(TextColumns, FiguresAreDigitsWithSeparatorsSignsAndPerCent)
{
    // Separators, signs and a per cent mark pass only along with digits: the empty text and a lone
    // "-" are no figures, nor is a number with letters or a slash in it.
    for (const char* figure : {"0", "1,234,567", "1.234.567", "10.742", "-5", "+12.5%", "1 234", "0,0"})
        EXPECT_TRUE(ui::IsFigure(QString::fromUtf8(figure))) << figure;
    for (const char* word : {"", "Bytes", "[ OK (100MB)]", "*", "-", "12MB", "未集計", "1/2"})
        EXPECT_FALSE(ui::IsFigure(QString::fromUtf8(word))) << word;
}

TEST(TextColumns, EachColumnIsAsWideAsItsWidestFieldAndFiguresGetARightStop)
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    std::vector<ui::TextColumn> columns(4);
    // Each call widens the columns to what its line needs. The heading "Bytes" is no figure, yet
    // its column must still get a right stop from the figures below it.
    for (const char* line : {"Mark\tFolder\tBytes\tPath", "*\ta long name here\t1,234\t/x",
                             "*\tb\t5\t/a very long path of the widest row"})
        ui::AddLineFields(QString::fromUtf8(line), metrics, columns);
    const qreal gap = 10;
    const QList<QTextOption::Tab> tabs = ui::ColumnTabs(columns, gap);
    // The first column starts at the left edge and needs no stop, so four columns give three.
    ASSERT_EQ(tabs.size(), 3);
    const qreal mark = metrics.horizontalAdvance(QStringLiteral("Mark"));
    const qreal name = metrics.horizontalAdvance(QStringLiteral("a long name here"));
    // Which of the two is wider depends on the font, so the test measures both.
    const qreal bytes = std::max(metrics.horizontalAdvance(QStringLiteral("Bytes")),
                                 metrics.horizontalAdvance(QStringLiteral("1,234")));
    EXPECT_EQ(tabs[0], QTextOption::Tab(mark + gap, QTextOption::LeftTab));
    // A right stop stands at the right edge of its column, a left stop at the left edge. With
    // widths 30, 100 and 40 and a gap of 10, the stops are 40, 190 and 200, while the columns'
    // left edges are 40, 150 and 200.
    EXPECT_EQ(tabs[1], QTextOption::Tab(mark + gap + name + gap + bytes, QTextOption::RightTab));
    EXPECT_EQ(tabs[2], QTextOption::Tab(mark + gap + name + gap + bytes + gap, QTextOption::LeftTab));
    EXPECT_EQ(ui::ColumnLefts(columns, gap),
              (QList<qreal>{mark + gap, mark + gap + name + gap, mark + gap + name + gap + bytes + gap}));
    EXPECT_EQ(columns[3].widest,
              metrics.horizontalAdvance(QStringLiteral("/a very long path of the widest row")))
        << "the last column is measured for the window's width, though no stop follows it";
}

}  // namespace
