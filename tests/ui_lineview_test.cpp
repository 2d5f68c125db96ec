#include "tests/lineview_points.h"
#include "ui/LineView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using ui::LineView;
using ui::TextPosition;

namespace {

class LineViewTest : public ::testing::Test {
protected:
    LineViewTest()
    {
        QFont font;
        font.setPixelSize(12);
        view.setFont(font);
        view.resize(300, 200);
        view.show();
    }

    QPoint PointOf(TextPosition position) const { return test_support::PointOf(view, position); }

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

TEST_F(LineViewTest, KeysScrollALongTextToItsEndAndBack)
{
    view.setText(NumberedLines(200000));
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 199000);
    EXPECT_EQ(bar->value(), 0);
    QCoreApplication::processEvents();  // the bar is shown or hidden once the range change is seen
    EXPECT_TRUE(bar->isVisible());

    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.top(), (LineView::Top{1, 0}));
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(view.positionAt(QPoint(5, view.viewport()->height() - 2)).line, 200000)
        << "the empty line after the last line end is at the bottom";
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->maximum()) << "no further than the end";
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_LT(view.top().line, bar->maximum());
    QTest::keyClick(&view, Qt::Key_Home);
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
    EXPECT_LT(view.top().subLine, view.lineLayout(0).lineCount());
}

TEST_F(LineViewTest, TheMouseSelectsAndTheSelectionComesWithCrLf)
{
    view.setText("alpha beta\r\ngamma\r\ndelta\r\n");
    Mouse(QEvent::MouseButtonPress, PointOf({0, 6}));
    Mouse(QEvent::MouseMove, PointOf({2, 2}));
    Mouse(QEvent::MouseButtonRelease, PointOf({2, 2}));
    EXPECT_EQ(view.selectedText(), QStringLiteral("beta\r\ngamma\r\nde"));

    Mouse(QEvent::MouseButtonPress, PointOf({1, 5}), Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, PointOf({1, 5}), Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("beta\r\ngamma"));

    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf({1, 2}));
    EXPECT_EQ(view.selectedText(), QStringLiteral("gamma"));

    Mouse(QEvent::MouseButtonPress, PointOf({2, 1}));
    EXPECT_FALSE(view.hasSelection());
    EXPECT_EQ(view.selectedText(), QString());
}

TEST_F(LineViewTest, DraggingBelowTheViewScrollsOnAndSelects)
{
    view.setText(NumberedLines(1000));
    Mouse(QEvent::MouseButtonPress, PointOf({0, 0}));
    Mouse(QEvent::MouseMove, QPoint(5, view.viewport()->height() + 20));
    QElapsedTimer waited;
    waited.start();
    while (view.top().line < 3 && waited.elapsed() < 10000)
        QTest::qWait(20);
    Mouse(QEvent::MouseButtonRelease, QPoint(5, view.viewport()->height() + 20));
    EXPECT_GE(view.top().line, 3);
    EXPECT_TRUE(view.selectedText().startsWith(QStringLiteral("line 0\r\nline 1\r\n")));
    EXPECT_GT(view.caret().line, view.top().line);

    const qsizetype stoppedAt = view.top().line;
    QTest::qWait(200);
    EXPECT_EQ(view.top().line, stoppedAt) << "the release ends the scrolling";
}

}  // namespace
