#include "ui/LineView.h"

#include "platform/DisplayName.h"
#include "ui/LineViewAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace ui {
namespace {

constexpr int kMargin = LineView::kTextMargin;
// Enough layouts for several screens; past this the cache starts again.
constexpr size_t kMaxLayouts = 2048;
// One display line per tick: at 50 ms a held drag scrolls at most 20 lines a second.
constexpr int kDragScrollMs = 50;
constexpr qsizetype kPieceBytes = LineView::kPieceBytes;

// Where the piece of a long line that starts at `begin` ends: after the last byte below 0x40
// in its second half, else before the last UTF-8 lead byte (a few bytes back at most).
qsizetype PieceEnd(const char* data, qsizetype begin)
{
    // The caller makes sure that more than kPieceBytes bytes are left, so data[limit] below is
    // still a byte of the line.
    const qsizetype limit = begin + kPieceBytes;
    for (qsizetype at = limit; at > limit - kPieceBytes / 2; --at) {
        // A byte below 0x40 is a blank, digit, ASCII punctuation mark or control character and is
        // never part of a multi-byte UTF-8 character, so the cut after it splits none.
        if (static_cast<unsigned char>(data[at - 1]) < 0x40)
            return at;
    }
    constexpr int kMostContinuationBytes = 3;
    qsizetype at = limit;
    // Continuation bytes look like 10xxxxxx. If the limit falls on the third byte of a three-byte
    // character, the loop steps back twice and the whole character goes to the next piece. The
    // bound of three steps stops it in bytes that are not UTF-8.
    while (at > limit - kMostContinuationBytes && (static_cast<unsigned char>(data[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

}  // namespace

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Installing it again is a no-op, so every view may.
    QAccessible::installFactory(LineViewAccessibleFactory);
    setFocusPolicy(Qt::WheelFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LineView::onScrollBarMoved);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    dragTimer_.setInterval(kDragScrollMs);
    connect(&dragTimer_, &QTimer::timeout, this, &LineView::autoScroll);
    setText(QByteArray());
}

LineView::~LineView() = default;

// Replaces the text and starts over: caret, selection and top go to the start. The spans point
// into bytes_ by index and leave the line ends out. "a\r\nb" gives {0,1} and {3,4}; a text that
// ends in '\n' gets an empty last line.
void LineView::setText(const QByteArray& bytes)
{
    bytes_ = bytes;
    lines_ = std::vector<Span>{};  // moved in, so a cleared view gives the old index back
    const char* const data = bytes_.constData();
    const qsizetype size = bytes_.size();
    for (qsizetype begin = 0;;) {
        const void* found = std::memchr(data + begin, '\n', static_cast<size_t>(size - begin));
        const qsizetype newline = found == nullptr ? size : static_cast<const char*>(found) - data;
        // A '\r' is dropped when it stands right before the '\n' or the end of the text. The test
        // against begin keeps an empty line from looking at the byte before it.
        const qsizetype end = newline > begin && data[newline - 1] == '\r' ? newline - 1 : newline;
        // Pieces adjoin, each beginning where the last one ended; endsWithLineEnd tells them from
        // real lines by that. The rest is never empty, since a cut lies at or before the limit and
        // the limit before the end.
        while (end - begin > kPieceBytes) {
            const qsizetype cut = PieceEnd(data, begin);
            lines_.push_back(Span{begin, cut});
            begin = cut;
        }
        lines_.push_back(Span{begin, end});
        if (found == nullptr)
            break;
        begin = newline + 1;
    }
    // Offsets and layouts are kept by line number, so those of the old text must go before
    // anything asks for a line of the new one.
    offsets_.clear();
    anchor_ = caret_ = TextPosition{};
    top_ = Top{};
    forgetLayouts();
    updateScrollRange();
    setTop(Top{});
}

void LineView::clear() { setText(QByteArray()); }

// The view points into bytes_ and is good only until the next setText. `line` must be in 0 to
// lineCount() - 1.
QByteArrayView LineView::lineBytes(qsizetype line) const
{
    const Span span = lines_[static_cast<size_t>(line)];
    return QByteArrayView(bytes_).sliced(span.begin, span.end - span.begin);
}

bool LineView::endsWithLineEnd(qsizetype line) const
{
    return line + 1 < lineCount() &&
           lines_[static_cast<size_t>(line + 1)].begin != lines_[static_cast<size_t>(line)].end;
}

// Columns in a TextPosition count the QChars of this display text, not the bytes of the line. The
// text is made anew at each call.
QString LineView::lineText(qsizetype line) const { return platform::DisplayText(lineBytes(line)); }

// Pieces of one long line are joined without a break, and a CR LF comes out as a single '\n'.
QString LineView::plainText() const
{
    QString text;
    for (qsizetype line = 0; line < lineCount(); ++line) {
        text += lineText(line);
        if (endsWithLineEnd(line))
            text += QLatin1Char('\n');
    }
    return text;
}

void LineView::setTabs(const QList<QTextOption::Tab>& tabs, qreal distance, const QList<qreal>& columnLefts,
                       qreal leastWidth, qreal wholeWidth)
{
    if (tabs == tabs_ && distance == tabStop_ && columnLefts == columnLefts_ && leastWidth == leastWidth_ &&
        wholeWidth == wholeWidth_)
        return;
    tabs_ = tabs;
    tabStop_ = distance;
    columnLefts_ = columnLefts;
    leastWidth_ = leastWidth;
    wholeWidth_ = wholeWidth;
    forgetLayouts();
    updateScrollRange();
    viewport()->update();
}

// The caret may lie before the anchor, so the two are ordered first. Line ends become CR LF here,
// whereas textBetween gives '\n'; lengths of this text therefore do not match character offsets.
QString LineView::selectedText() const
{
    const TextPosition from = std::min(anchor_, caret_);
    const TextPosition to = std::max(anchor_, caret_);
    if (from.line == to.line)
        return lineText(from.line).mid(from.column, to.column - from.column);
    QString text = lineText(from.line).mid(from.column);
    for (qsizetype line = from.line + 1; line <= to.line; ++line) {
        if (endsWithLineEnd(line - 1))
            text += QStringLiteral("\r\n");
        text += line < to.line ? lineText(line) : lineText(line).left(to.column);
    }
    return text;
}

// Sets the selection without scrolling to it, unlike moveCaret. Both positions must lie in the
// text, as nothing is clamped here.
void LineView::select(TextPosition anchor, TextPosition caret)
{
    anchor_ = anchor;
    caret_ = caret;
    goalX_.reset();
    viewport()->update();
    tellCaretMoved();
}

void LineView::selectAll()
{
    const qsizetype last = lineCount() - 1;
    select(TextPosition{}, TextPosition{last, static_cast<int>(lineText(last).size())});
}

void LineView::clearSelection() { select(caret_, caret_); }

QString LineView::firstDisplayLine() const
{
    QString text = lineText(0);
    // Without room between the margins a layout would wrap at a width of 1, so the whole line is
    // given instead.
    if (viewport()->width() <= 2 * kMargin)
        return text;
    const QTextLine line = lineLayout(0).lineAt(0);
    return text.mid(line.textStart(), line.textLength());
}

void LineView::scrollToStart() { setTop(Top{}); }

void LineView::scrollToEnd() { setTop(lastTop()); }

// At most one of the two loops runs, and it stops early at the end or the start of the text.
// Counting display lines rather than lines lets a long wrapped line scroll through bit by bit.
void LineView::scrollByDisplayLines(int count)
{
    Top top = top_;
    const Top last = lastTop();
    for (; count > 0 && top < last; --count)
        top = nextDisplayLine(top);
    for (; count < 0 && top > Top{}; ++count)
        top = previousDisplayLine(top);
    setTop(top);
}

TextPosition LineView::positionAt(QPoint point) const
{
    qreal y = kMargin - lineLayout(top_.line).lineAt(top_.subLine).y();
    if (point.y() < y)
        return TextPosition{top_.line, 0};
    for (qsizetype line = top_.line;; ++line) {
        const QTextLayout& layout = lineLayout(line);
        const qreal height = layout.boundingRect().height();
        if (point.y() < y + height || line + 1 == lineCount()) {
            QTextLine hit = layout.lineAt(layout.lineCount() - 1);
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine candidate = layout.lineAt(i);
                if (point.y() < y + candidate.y() + candidate.height()) {
                    hit = candidate;
                    break;
                }
            }
            return TextPosition{line, hit.xToCursor(point.x() - kMargin + scrollX())};
        }
        y += height;
    }
}

void LineView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const TextPosition from = std::min(anchor_, caret_);
    const TextPosition to = std::max(anchor_, caret_);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));

    const int bottom = viewport()->height();
    const qreal x = kMargin - scrollX();
    qreal y = kMargin - lineLayout(top_.line).lineAt(top_.subLine).y();
    for (qsizetype line = top_.line; line < lineCount() && y < bottom; ++line) {
        const QTextLayout& layout = lineLayout(line);
        QList<QTextLayout::FormatRange> selections;
        if (from != to && from.line <= line && line <= to.line) {
            const int start = line == from.line ? from.column : 0;
            const int end = line == to.line ? to.column : static_cast<int>(layout.text().size());
            selections.append(QTextLayout::FormatRange{start, end - start, selected});
        }
        layout.draw(&painter, QPointF(x, y), selections);
        if (line == caret_.line && hasFocus())
            layout.drawCursor(&painter, QPointF(x, y), caret_.column);
        y += layout.boundingRect().height();
    }
}

void LineView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width wraps differently and a new height moves the last top. top_ may then name a
    // display line that is gone; setTop, reached through updateScrollRange, corrects it.
    forgetLayouts();
    updateScrollRange();
}

void LineView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        forgetLayouts();
        updateScrollRange();
    }
}

// Read-only: keys move the caret (and select with Shift), or scroll the view (Space).
void LineView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The caret is drawn only with the focus, so a repaint has to make it appear here and vanish
    // in focusOutEvent.
    viewport()->update();
}

void LineView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LineView::keyPressEvent(QKeyEvent* event)
{
    // Caret keys come first; a key that neither this nor the Space branch takes goes on to the
    // base class.
    if (moveByKey(*event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        // A page less one line, so that the last line read stays in view.
        const int page = std::max(1, pageLines() - 1);
        scrollByDisplayLines(event->modifiers().testFlag(Qt::ShiftModifier) ? -page : page);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool LineView::moveByKey(const QKeyEvent& event)
{
    const bool shift = event.modifiers().testFlag(Qt::ShiftModifier);
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    const int page = std::max(1, pageLines() - 1);
    switch (event.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int lines = event.key() == Qt::Key_PageUp ? -page : page;
        // The view moves by a page and the caret with it, at the same place on the screen.
        scrollByDisplayLines(lines);
        moveVertically(lines, shift);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveVertically(event.key() == Qt::Key_Up ? -1 : 1, shift);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Control makes a difference only for Home and End; with Left and Right the caret still
        // goes by one character.
        moveCaret(stepped(caret_, event.key(), control), shift);
        return true;
    default:
        return false;
    }
}

TextPosition LineView::stepped(TextPosition from, int key, bool control) const
{
    const QTextLayout& layout = lineLayout(from.line);
    const QTextLine display = layout.lineForTextPosition(from.column);
    switch (key) {
    case Qt::Key_Left:
        if (from.column > 0)
            return TextPosition{from.line, layout.previousCursorPosition(from.column)};
        if (from.line == 0)
            return from;
        // The start of a piece is the end of the piece before: one character further.
        return endsWithLineEnd(from.line - 1) ? endOf(from.line - 1)
                                              : stepped(endOf(from.line - 1), key, control);
    case Qt::Key_Right:
        if (from.column < layout.text().size())
            return TextPosition{from.line, layout.nextCursorPosition(from.column)};
        if (from.line + 1 == lineCount())
            return from;
        // The end of a piece and the start of the next are the same place in the text. From the
        // end of a 10-character piece, {0,10}, Right goes on to {1,1}; stopping at {1,0} would
        // look like a key press without effect.
        return endsWithLineEnd(from.line) ? TextPosition{from.line + 1, 0}
                                          : stepped(TextPosition{from.line + 1, 0}, key, control);
    case Qt::Key_Home:
        return control ? TextPosition{} : TextPosition{from.line, display.textStart()};
    case Qt::Key_End:
        if (control)
            return endOf(lineCount() - 1);
        // A wrapped display line ends before its trailing blank, where the next one starts.
        if (display.lineNumber() + 1 < layout.lineCount())
            return TextPosition{from.line,
                                layout.previousCursorPosition(display.textStart() + display.textLength())};
        return endOf(from.line);
    default:
        return from;
    }
}

// Up and Down keep to the x where a run of them started, so that a short line on the way
// does not pull the caret to the left for good.
void LineView::moveVertically(int lines, bool keepAnchor)
{
    const qreal x =
        goalX_.value_or(lineLayout(caret_.line).lineForTextPosition(caret_.column).cursorToX(caret_.column));
    moveCaret(verticallyStepped(caret_, lines, x), keepAnchor);
    // Has to come after moveCaret, which clears the goal as it does for every other caret move.
    goalX_ = x;
}

// The position `lines` display lines below (above, when negative), as near as may be to x;
// at either end of the text, its start or its end.
TextPosition LineView::verticallyStepped(TextPosition from, int lines, qreal x) const
{
    Top at = displayLineOf(from);
    for (; lines > 0; --lines) {
        const Top next = nextDisplayLine(at);
        // nextDisplayLine gives back its argument at the end of the text. Down on the last display
        // line therefore goes to the end of the text, and Up on the first to its start.
        if (next == at)
            return endOf(lineCount() - 1);
        at = next;
    }
    for (; lines < 0; ++lines) {
        const Top previous = previousDisplayLine(at);
        if (previous == at)
            return TextPosition{};
        at = previous;
    }
    return TextPosition{at.line, lineLayout(at.line).lineAt(at.subLine).xToCursor(x)};
}

TextPosition LineView::endOf(qsizetype line) const
{
    return TextPosition{line, static_cast<int>(lineLayout(line).text().size())};
}

void LineView::moveCaret(TextPosition to, bool keepAnchor)
{
    goalX_.reset();
    caret_ = to;
    if (!keepAnchor)
        anchor_ = to;
    ensureVisible(to);
    ensureVisibleAcross(to);
    viewport()->update();
    tellCaretMoved();
}

void LineView::tellCaretMoved() const
{
    // offsetOf may have to build the offset table, which decodes every line; without an
    // accessibility client that work is skipped.
    if (!QAccessible::isActive())
        return;
    auto* self = const_cast<LineView*>(this);  // the event names the object, it changes nothing
    QAccessibleTextCursorEvent moved(self, static_cast<int>(offsetOf(caret_)));
    QAccessible::updateAccessibility(&moved);
    const qsizetype from = offsetOf(std::min(anchor_, caret_));
    const qsizetype to = offsetOf(std::max(anchor_, caret_));
    QAccessibleTextSelectionEvent selected(self, static_cast<int>(from), static_cast<int>(to));
    QAccessible::updateAccessibility(&selected);
}

LineView::Top LineView::displayLineOf(TextPosition position) const
{
    return Top{position.line, lineLayout(position.line).lineForTextPosition(position.column).lineNumber()};
}

// Returns `at` itself when there is no further display line, and previousDisplayLine does the same
// at the start. The loops of the callers end on that equality.
LineView::Top LineView::nextDisplayLine(Top at) const
{
    if (at.subLine + 1 < lineLayout(at.line).lineCount())
        return Top{at.line, at.subLine + 1};
    return at.line + 1 < lineCount() ? Top{at.line + 1, 0} : at;
}

LineView::Top LineView::previousDisplayLine(Top at) const
{
    if (at.subLine > 0)
        return Top{at.line, at.subLine - 1};
    return at.line > 0 ? Top{at.line - 1, lineLayout(at.line - 1).lineCount() - 1} : at;
}

// How far below the view's top a display line is drawn, when it is in view; the walk ends
// at the view's bottom.
std::optional<qreal> LineView::displayLineY(Top at) const
{
    if (at < top_)
        return std::nullopt;
    const qreal room = viewport()->height() - 2 * kMargin;
    qreal y = 0;
    for (Top walk = top_; walk < at; walk = nextDisplayLine(walk)) {
        y += lineLayout(walk.line).lineAt(walk.subLine).height();
        if (y >= room)
            return std::nullopt;
    }
    // A display line cut off at the bottom does not count as in view. The top one does even when
    // it is taller than the view, since no scrolling could show more of it.
    if (y + lineLayout(at.line).lineAt(at.subLine).height() > room && at != top_)
        return std::nullopt;
    return y;
}

// Above the view, its display line goes to the top; below, to the bottom.
void LineView::ensureVisible(TextPosition position)
{
    const Top at = displayLineOf(position);
    if (displayLineY(at))
        return;
    if (at < top_) {
        setTop(at);
        return;
    }
    qreal room = viewport()->height() - 2 * kMargin - lineLayout(at.line).lineAt(at.subLine).height();
    Top top = at;
    for (Top previous = previousDisplayLine(top); previous != top; previous = previousDisplayLine(top)) {
        room -= lineLayout(previous.line).lineAt(previous.subLine).height();
        if (room < 0)
            break;
        top = previous;
    }
    setTop(top);
}

std::optional<QRectF> LineView::cursorRect(TextPosition position) const
{
    const Top at = displayLineOf(position);
    const std::optional<qreal> y = displayLineY(at);
    if (!y)
        return std::nullopt;
    const QTextLine line = lineLayout(at.line).lineAt(at.subLine);
    return QRectF(kMargin - scrollX() + line.cursorToX(position.column), kMargin + *y, 1, line.height());
}

// A view narrower than its columns scrolls sideways to the caret.
void LineView::ensureVisibleAcross(TextPosition position)
{
    QScrollBar* bar = horizontalScrollBar();
    if (bar->maximum() == 0)
        return;
    const int x =
        qRound(lineLayout(position.line).lineForTextPosition(position.column).cursorToX(position.column));
    const int room = viewport()->width() - 2 * kMargin;
    if (x < bar->value())
        bar->setValue(x);
    else if (x > bar->value() + room)
        bar->setValue(x - room);
}

// Fills offsets_ on first use: the start of each line, then the total. A line end counts as one
// character even when it is CR LF, and a cut between pieces as none. "ab\ncd" gives 0, 3, 5.
qsizetype LineView::characterCount() const
{
    if (offsets_.empty()) {
        offsets_.reserve(lines_.size() + 1);
        qsizetype offset = 0;
        for (qsizetype line = 0; line < lineCount(); ++line) {
            offsets_.push_back(offset);
            offset += lineText(line).size() + (endsWithLineEnd(line) ? 1 : 0);
        }
        offsets_.push_back(offset);
    }
    return offsets_.back();
}

qsizetype LineView::offsetOf(TextPosition position) const
{
    // Called for its side effect: offsets_ must be filled before it is read.
    characterCount();
    return offsets_[static_cast<size_t>(position.line)] + position.column;
}

TextPosition LineView::positionOfOffset(qsizetype offset) const
{
    // Also fills offsets_, which the search below needs. Offsets outside the text go to its start
    // or end.
    offset = std::clamp<qsizetype>(offset, 0, characterCount());
    // The last line that starts at or before the offset.
    const auto after = std::upper_bound(offsets_.begin(), offsets_.end() - 1, offset);
    // The total at the end is left out of the search, so the largest offset still finds the last
    // line. In "ab\ncd" offset 2 gives {0,2}, 3 gives {1,0} and 5 gives {1,2}. An offset on a cut
    // gives the start of the later piece.
    const auto line = static_cast<qsizetype>(after - offsets_.begin()) - 1;
    const qsizetype column = std::min(offset - offsets_[static_cast<size_t>(line)], lineText(line).size());
    return TextPosition{line, static_cast<int>(column)};
}

// Joins lines with a single '\n', as the offsets count them, so the result has as many characters
// as the range holds within the text.
QString LineView::textBetween(qsizetype start, qsizetype end) const
{
    if (end <= start)
        return {};
    const TextPosition from = positionOfOffset(start);
    const TextPosition to = positionOfOffset(end);
    QString text = lineText(from.line).mid(from.column, from.line == to.line ? to.column - from.column : -1);
    for (qsizetype line = from.line + 1; line <= to.line; ++line) {
        if (endsWithLineEnd(line - 1))
            text += QLatin1Char('\n');
        text += line < to.line ? lineText(line) : lineText(line).left(to.column);
    }
    return text;
}

void LineView::wheelEvent(QWheelEvent* event)
{
    // A sideways turn (a tilted wheel, Shift on some desktops) moves the columns into view.
    if (std::abs(event->angleDelta().x()) > std::abs(event->angleDelta().y())) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Fine-grained wheels (touch pads) send parts of a notch; they add up to whole lines.
    wheelRest_ += event->angleDelta().y() * QApplication::wheelScrollLines();
    const int lines = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRest_ -= lines * QWheelEvent::DefaultDeltasPerStep;
    scrollByDisplayLines(-lines);
    event->accept();
}

void LineView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const TextPosition at = positionAt(event->position().toPoint());
    // With Shift the old anchor stays and the click extends the selection to the caret.
    if (!event->modifiers().testFlag(Qt::ShiftModifier))
        anchor_ = at;
    caret_ = at;
    goalX_.reset();
    selecting_ = true;
    viewport()->update();
    tellCaretMoved();
}

void LineView::mouseMoveEvent(QMouseEvent* event)
{
    if (selecting_ && event->buttons().testFlag(Qt::LeftButton))
        dragTo(event->position().toPoint());
}

void LineView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        selecting_ = false;
        dragTimer_.stop();
    }
}

void LineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The release of the first click has cleared selecting_, so moving the mouse during the second
    // does not drag the word's selection away.
    if (event->button() == Qt::LeftButton)
        selectWordAt(positionAt(event->position().toPoint()));
}

// A drag above or below the view keeps scrolling while the button is held there.
void LineView::dragTo(QPoint point)
{
    dragPoint_ = point;
    const QRect area = viewport()->rect();
    // The height is held within the view, so a pointer outside it selects up to the display line
    // at the edge; autoScroll then brings the next one there.
    caret_ = positionAt(QPoint(point.x(), std::clamp(point.y(), area.top(), area.bottom())));
    if (point.y() < area.top() || point.y() > area.bottom())
        dragTimer_.start();
    else
        dragTimer_.stop();
    viewport()->update();
    tellCaretMoved();
}

void LineView::autoScroll()
{
    // The timer runs only while the pointer is above or below the view, so a height that is not
    // negative means below.
    scrollByDisplayLines(dragPoint_.y() < 0 ? -1 : 1);
    // Repeats the last pointer position, as no move event comes while the mouse is held still;
    // this carries the caret to the line just scrolled in.
    dragTo(dragPoint_);
}

void LineView::selectWordAt(TextPosition position)
{
    const QString text = lineText(position.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(position.column);
    // When the position is where a word starts, it is the start itself; going back would take in
    // what lies before. In "ab cd" column 3 gives 3 to 5, column 1 gives 0 to 2.
    const qsizetype start = finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)
                                ? position.column
                                : std::max<qsizetype>(0, finder.toPreviousBoundary());
    // The search backwards has moved the finder, so it is set again before looking for the end.
    finder.setPosition(position.column);
    qsizetype end = finder.toNextBoundary();
    if (end < 0)
        end = text.size();
    select(TextPosition{position.line, static_cast<int>(start)},
           TextPosition{position.line, static_cast<int>(end)});
}

// The reference stays valid until the next call: a full cache starts again.
const QTextLayout& LineView::lineLayout(qsizetype line) const
{
    if (const auto found = layouts_.find(line); found != layouts_.end())
        return *found->second;
    if (layouts_.size() >= kMaxLayouts)
        layouts_.clear();
    auto layout = std::make_unique<QTextLayout>(lineText(line), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(tabStop_);
    option.setTabs(tabs_);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    const qreal width = textWidth();
    qreal y = 0;
    for (QTextLine textLine = layout->createLine(); textLine.isValid(); textLine = layout->createLine()) {
        const qreal indent = y > 0 ? continuationIndent(layout->text(), textLine.textStart()) : 0;
        textLine.setLineWidth(width - indent);
        textLine.setPosition(QPointF(indent, y));
        y += textLine.height();
    }
    layout->endLayout();
    return *layouts_.emplace(line, std::move(layout)).first->second;
}

// The display lines of the font's height that fit in the view, at least one.
int LineView::pageLines() const
{
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

// A view narrower than the least width scrolls sideways anyway: its lines then go whole, rather
// than wrap their last field into a strip out of sight.
qreal LineView::textWidth() const
{
    const auto view = static_cast<qreal>(std::max(1, viewport()->width() - 2 * kMargin));
    return view >= leastWidth_ ? view : std::max(leastWidth_, wholeWidth_);
}

int LineView::scrollX() const { return horizontalScrollBar()->value(); }

// A display line that starts inside the field of column k (the k-th tab before it) starts
// where that column does; room is left for a few characters at least.
qreal LineView::continuationIndent(const QString& text, int start) const
{
    if (columnLefts_.isEmpty())
        return 0;
    const auto tabs = QStringView(text).first(start).count(QLatin1Char('\t'));
    if (tabs == 0)
        return 0;
    const qreal left = columnLefts_[std::min(tabs, columnLefts_.size()) - 1];
    const qreal leastRoom = 4 * fontMetrics().averageCharWidth();
    return std::max<qreal>(0, std::min(left, textWidth() - leastRoom));
}

void LineView::forgetLayouts()
{
    layouts_.clear();
    // The last top was worked out from the heights of the dropped layouts, so it goes with them.
    last_.reset();
}

// The scroll bar counts lines; the last line's value stands for the last top when that top
// lies inside a tall line, so that the bar's end is the text's end.
void LineView::updateScrollRange()
{
    last_.reset();
    const Top last = lastTop();
    const int maximum =
        static_cast<int>(std::min<qsizetype>(last.line + (last.subLine > 0 ? 1 : 0), INT_MAX));
    settingScrollBar_ = true;
    verticalScrollBar()->setRange(0, maximum);
    verticalScrollBar()->setPageStep(pageLines());
    settingScrollBar_ = false;
    const int across = viewport()->width() - 2 * kMargin;
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(textWidth())) - across));
    horizontalScrollBar()->setPageStep(std::max(1, across));
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth() * 4));
    setTop(top_);
}

// The lowest top that still fills the view: the display lines from it to the end fit.
LineView::Top LineView::lastTop() const
{
    // Kept until the heights change, since every setTop asks for it. Working it out lays out lines
    // from the end backwards only until the view is full.
    if (last_)
        return *last_;
    qreal room = viewport()->height() - 2 * kMargin;
    // A view too low for even the last display line still shows it at the top.
    Top fits{lineCount() - 1, lineLayout(lineCount() - 1).lineCount() - 1};
    for (qsizetype line = lineCount() - 1; line >= 0 && room >= 0; --line) {
        const QTextLayout& layout = lineLayout(line);
        for (int sub = layout.lineCount() - 1; sub >= 0; --sub) {
            room -= layout.lineAt(sub).height();
            if (room < 0)
                break;
            fits = Top{line, sub};
        }
    }
    last_ = fits;
    return fits;
}

void LineView::setTop(Top top)
{
    const Top last = lastTop();
    // Must come before the layout lookup: the bar's largest value can stand for a line past the
    // last one, such as {10,0} in a text of ten lines, and is brought back to the last top here.
    top = std::clamp(top, Top{}, last);
    // After a widening the line may have fewer display lines than before, so a subLine of 5 in a
    // line that now has 3 becomes 2.
    top.subLine = std::min(top.subLine, lineLayout(top.line).lineCount() - 1);
    top_ = top;
    settingScrollBar_ = true;
    verticalScrollBar()->setValue(top_ == last ? verticalScrollBar()->maximum()
                                               : static_cast<int>(std::min<qsizetype>(top_.line, INT_MAX)));
    settingScrollBar_ = false;
    viewport()->update();
}

void LineView::onScrollBarMoved(int value)
{
    if (settingScrollBar_)
        return;
    setTop(Top{value, 0});
}

}  // namespace ui
