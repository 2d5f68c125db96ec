#include "ui/LineView.h"

#include "platform/DisplayName.h"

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
#include <cstring>

namespace ui {
namespace {

constexpr int kMargin = LineView::kTextMargin;
// Enough layouts for several screens; past this the cache starts again.
constexpr size_t kMaxLayouts = 2048;
constexpr int kDragScrollMs = 50;

}  // namespace

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::WheelFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LineView::onScrollBarMoved);
    dragTimer_.setInterval(kDragScrollMs);
    connect(&dragTimer_, &QTimer::timeout, this, &LineView::autoScroll);
    setText(QByteArray());
}

LineView::~LineView() = default;

void LineView::setText(const QByteArray& bytes)
{
    bytes_ = bytes;
    starts_ = std::vector<qsizetype>{0};  // moved in, so a cleared view gives the old index back
    const char* const data = bytes_.constData();
    const char* const end = data + bytes_.size();
    for (const char* at = data; at < end;) {
        const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at));
        if (found == nullptr)
            break;
        at = static_cast<const char*>(found) + 1;
        starts_.push_back(at - data);
    }
    anchor_ = caret_ = TextPosition{};
    top_ = Top{};
    forgetLayouts();
    updateScrollRange();
    setTop(Top{});
}

void LineView::clear() { setText(QByteArray()); }

QByteArrayView LineView::lineBytes(qsizetype line) const
{
    const auto index = static_cast<size_t>(line);
    const qsizetype begin = starts_[index];
    qsizetype end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : bytes_.size();
    if (end > begin && bytes_[end - 1] == '\r')
        --end;
    return QByteArrayView(bytes_).sliced(begin, end - begin);
}

QString LineView::lineText(qsizetype line) const { return platform::DisplayText(lineBytes(line)); }

QString LineView::plainText() const
{
    QString text;
    for (qsizetype line = 0; line < lineCount(); ++line) {
        if (line > 0)
            text += QLatin1Char('\n');
        text += lineText(line);
    }
    return text;
}

void LineView::setTabStopDistance(qreal distance)
{
    if (distance == tabStop_)
        return;
    tabStop_ = distance;
    forgetLayouts();
    updateScrollRange();
    viewport()->update();
}

QString LineView::selectedText() const
{
    const TextPosition from = std::min(anchor_, caret_);
    const TextPosition to = std::max(anchor_, caret_);
    if (from.line == to.line)
        return lineText(from.line).mid(from.column, to.column - from.column);
    QString text = lineText(from.line).mid(from.column);
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        text += QStringLiteral("\r\n") + lineText(line);
    text += QStringLiteral("\r\n") + lineText(to.line).left(to.column);
    return text;
}

void LineView::select(TextPosition anchor, TextPosition caret)
{
    anchor_ = anchor;
    caret_ = caret;
    viewport()->update();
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
    if (viewport()->width() <= 2 * kMargin)
        return text;
    const QTextLine line = lineLayout(0).lineAt(0);
    return text.mid(line.textStart(), line.textLength());
}

void LineView::scrollToStart() { setTop(Top{}); }

void LineView::scrollToEnd() { setTop(lastTop()); }

void LineView::scrollByDisplayLines(int count)
{
    Top top = top_;
    const Top last = lastTop();
    for (; count > 0 && top < last; --count) {
        if (top.subLine + 1 < lineLayout(top.line).lineCount())
            ++top.subLine;
        else
            top = Top{top.line + 1, 0};
    }
    for (; count < 0 && top > Top{}; ++count) {
        if (top.subLine > 0)
            --top.subLine;
        else
            top = Top{top.line - 1, lineLayout(top.line - 1).lineCount() - 1};
    }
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
            return TextPosition{line, hit.xToCursor(point.x() - kMargin)};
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
    qreal y = kMargin - lineLayout(top_.line).lineAt(top_.subLine).y();
    for (qsizetype line = top_.line; line < lineCount() && y < bottom; ++line) {
        const QTextLayout& layout = lineLayout(line);
        QList<QTextLayout::FormatRange> selections;
        if (from != to && from.line <= line && line <= to.line) {
            const int start = line == from.line ? from.column : 0;
            const int end = line == to.line ? to.column : static_cast<int>(layout.text().size());
            selections.append(QTextLayout::FormatRange{start, end - start, selected});
        }
        layout.draw(&painter, QPointF(kMargin, y), selections);
        y += layout.boundingRect().height();
    }
}

void LineView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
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

// Read-only: keys move the view, not a caret.
void LineView::keyPressEvent(QKeyEvent* event)
{
    // A page less one line, so that the last line read stays in view.
    const int page = std::max(1, pageLines() - 1);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Up:
        scrollByDisplayLines(-1);
        break;
    case Qt::Key_Down:
        scrollByDisplayLines(1);
        break;
    case Qt::Key_PageUp:
        scrollByDisplayLines(-page);
        break;
    case Qt::Key_PageDown:
        scrollByDisplayLines(page);
        break;
    case Qt::Key_Space:
        scrollByDisplayLines(shift ? -page : page);
        break;
    case Qt::Key_Home:
        scrollToStart();
        break;
    case Qt::Key_End:
        scrollToEnd();
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LineView::wheelEvent(QWheelEvent* event)
{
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
    if (!event->modifiers().testFlag(Qt::ShiftModifier))
        anchor_ = at;
    caret_ = at;
    selecting_ = true;
    viewport()->update();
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
    if (event->button() == Qt::LeftButton)
        selectWordAt(positionAt(event->position().toPoint()));
}

// A drag above or below the view keeps scrolling while the button is held there.
void LineView::dragTo(QPoint point)
{
    dragPoint_ = point;
    const QRect area = viewport()->rect();
    caret_ = positionAt(QPoint(point.x(), std::clamp(point.y(), area.top(), area.bottom())));
    if (point.y() < area.top() || point.y() > area.bottom())
        dragTimer_.start();
    else
        dragTimer_.stop();
    viewport()->update();
}

void LineView::autoScroll()
{
    scrollByDisplayLines(dragPoint_.y() < 0 ? -1 : 1);
    dragTo(dragPoint_);
}

void LineView::selectWordAt(TextPosition position)
{
    const QString text = lineText(position.line);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    finder.setPosition(position.column);
    const qsizetype start = finder.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem)
                                ? position.column
                                : std::max<qsizetype>(0, finder.toPreviousBoundary());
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
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine textLine = layout->createLine(); textLine.isValid(); textLine = layout->createLine()) {
        textLine.setLineWidth(textWidth());
        textLine.setPosition(QPointF(0, y));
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

qreal LineView::textWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

void LineView::forgetLayouts()
{
    layouts_.clear();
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
    setTop(top_);
}

// The lowest top that still fills the view: the display lines from it to the end fit.
LineView::Top LineView::lastTop() const
{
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
    top = std::clamp(top, Top{}, last);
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
