/*
 * Answers accessibility queries by translating between int offsets into a LineView's whole display
 * text and the view's own line-and-column positions. It keeps no text, caret or selection itself:
 * each call asks the view, so answers follow its current state. Offsets coming in go through
 * positionOfOffset, and those going out go through offsetOf and are capped by ToInt. The factory
 * at the end creates the object for a LineView widget.
 */
#include "ui/LineViewAccessible.h"

#include "ui/LineView.h"

#include <QString>
#include <climits>

namespace ui {
namespace {

// Offsets are ints to the accessibility interface; a text longer than that is read as far as
// INT_MAX goes.
int ToInt(qsizetype value) { return static_cast<int>(std::min<qsizetype>(value, INT_MAX)); }

}  // namespace

LineViewAccessible::LineViewAccessible(LineView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

LineView* LineViewAccessible::view() const { return static_cast<LineView*>(widget()); }

void* LineViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The class has two bases, so the cast picks the text interface's subobject before the pointer
    // becomes void*; a plain `this` would point at the wrong one.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LineViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // The role given in the constructor is EditableText, so this flag is what tells clients that
    // the text cannot be changed.
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void LineViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    *startOffset = ToInt(view()->offsetOf(std::min(view()->anchor(), view()->caret())));
    *endOffset = ToInt(view()->offsetOf(std::max(view()->anchor(), view()->caret())));
}

int LineViewAccessible::selectionCount() const { return view()->hasSelection() ? 1 : 0; }

// One selection at most: a new one replaces the old.
void LineViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void LineViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        view()->clearSelection();
}

void LineViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    // The start becomes the anchor and the end the caret.
    view()->select(view()->positionOfOffset(startOffset), view()->positionOfOffset(endOffset));
}

int LineViewAccessible::cursorPosition() const { return ToInt(view()->offsetOf(view()->caret())); }

void LineViewAccessible::setCursorPosition(int position)
{
    view()->moveCaret(view()->positionOfOffset(position), false);
}

QString LineViewAccessible::text(int startOffset, int endOffset) const
{
    return view()->textBetween(startOffset, endOffset);
}

int LineViewAccessible::characterCount() const { return ToInt(view()->characterCount()); }

QRect LineViewAccessible::characterRect(int offset) const
{
    const TextPosition at = view()->positionOfOffset(offset);
    const std::optional<QRectF> caret = view()->cursorRect(at);
    if (!caret)
        return {};
    // From this character's caret place to the next one's, on the same display line.
    const std::optional<QRectF> next = view()->cursorRect(TextPosition{at.line, at.column + 1});
    // At a wrap the next caret place is on another display line, so the cell keeps the caret's own
    // width.
    QRectF cell = *caret;
    if (next && next->top() == caret->top())
        cell.setRight(std::max(caret->right(), next->left()));
    return QRect(view()->viewport()->mapToGlobal(cell.topLeft().toPoint()), cell.size().toSize());
}

int LineViewAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // Screen points outside the viewport have no character; -1 reports that.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return ToInt(view()->offsetOf(view()->positionAt(local)));
}

void LineViewAccessible::scrollToSubstring(int startIndex, int /*endIndex*/)
{
    // Scrolling works by moving the caret, so the anchor follows it and a selection is lost.
    view()->moveCaret(view()->positionOfOffset(startIndex), false);
}

// Plain text: one run without attributes.
QString LineViewAccessible::attributes(int /*offset*/, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QAccessibleInterface* LineViewAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(LineView::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType())
        return new LineViewAccessible(static_cast<LineView*>(object));
    // Null lets Qt go on to other factories.
    return nullptr;
}

}  // namespace ui
