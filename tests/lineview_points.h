#pragma once
// Where a text position of a LineView is drawn, for tests that point at it with a mouse.
#include "ui/LineView.h"

#include <QPoint>
#include <QTextLayout>

namespace test_support {

// The middle of the position's character cell in the view's viewport, while the view's top
// is the start of the text.
inline QPoint PointOf(const ui::LineView& view, ui::TextPosition position)
{
    qreal y = ui::LineView::kTextMargin;
    for (qsizetype line = 0; line < position.line; ++line)
        y += view.lineLayout(line).boundingRect().height();
    const QTextLine line = view.lineLayout(position.line).lineForTextPosition(position.column);
    return QPointF(ui::LineView::kTextMargin + line.cursorToX(position.column) + 1,
                   y + line.y() + line.height() / 2)
        .toPoint();
}

}  // namespace test_support
