#include "ui/Treemap.h"

#include <QAccessible>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {
namespace {

// The worst aspect ratio of a row of areas `sum` (smallest `least`, largest `most`) laid
// along a side of `side`.
double Worst(double sum, double least, double most, double side)
{
    const double side2 = side * side;
    const double sum2 = sum * sum;
    return std::max(side2 * most / sum2, sum2 / (side2 * least));
}

// A coordinate on the nearest device pixel's edge, so that tiles are sharp at any scale.
qreal Snap(qreal x, qreal scale) { return std::round(x * scale) / scale; }

QRectF Snapped(const QRectF& r, qreal scale)
{
    return QRectF(QPointF(Snap(r.left(), scale), Snap(r.top(), scale)),
                  QPointF(Snap(r.right(), scale), Snap(r.bottom(), scale)));
}

bool DarkPalette(const QPalette& palette) { return palette.color(QPalette::Window).lightnessF() < 0.5; }

QColor TileColour(int first, int level, bool dark)
{
    const double hue = std::fmod(0.08 + first * 0.618034, 1.0);
    const double value = dark ? (level == 1 ? 0.45 : 0.6) : (level == 1 ? 0.78 : 0.92);
    const double saturation = dark ? 0.55 : (level == 1 ? 0.45 : 0.3);
    return QColor::fromHsvF(static_cast<float>(hue), static_cast<float>(saturation),
                            static_cast<float>(value));
}

QString TileText(const TreemapEntry& entry)
{
    return entry.shareText.isEmpty() ? entry.name : entry.name + QStringLiteral("  ") + entry.shareText;
}

}  // namespace

std::vector<QRectF> SquarifiedLayout(const std::vector<double>& sizes, const QRectF& area)
{
    std::vector<QRectF> rects(sizes.size(), QRectF(area.topLeft(), QSizeF(0, 0)));
    double total = 0;
    size_t n = 0;  // the entries that take room: those before the first of size 0 or less
    while (n < sizes.size() && sizes[n] > 0) {
        total += sizes[n];
        ++n;
    }
    if (n == 0 || area.width() <= 0 || area.height() <= 0)
        return rects;
    const double scale = area.width() * area.height() / total;
    QRectF rest = area;
    size_t i = 0;
    while (i < n) {
        const bool alongHeight = rest.width() >= rest.height();  // a column at the left
        const double side = alongHeight ? rest.height() : rest.width();
        size_t end = i + 1;
        double sum = sizes[i] * scale;
        double least = sum;
        double most = sum;
        while (end < n) {
            const double next = sizes[end] * scale;
            if (Worst(sum + next, std::min(least, next), std::max(most, next), side) >
                Worst(sum, least, most, side))
                break;
            sum += next;
            least = std::min(least, next);
            most = std::max(most, next);
            ++end;
        }
        // The last row takes what is left whole, so rounding leaves no gap at the edge.
        const double thickness = end == n ? (alongHeight ? rest.width() : rest.height()) : sum / side;
        double at = alongHeight ? rest.top() : rest.left();
        for (size_t k = i; k < end; ++k) {
            const double length = k + 1 == end ? (alongHeight ? rest.bottom() : rest.right()) - at
                                               : sizes[k] * scale / thickness;
            rects[k] = alongHeight ? QRectF(rest.left(), at, thickness, length)
                                   : QRectF(at, rest.top(), length, thickness);
            at += length;
        }
        if (alongHeight)
            rest.setLeft(rest.left() + thickness);
        else
            rest.setTop(rest.top() + thickness);
        i = end;
    }
    return rects;
}

std::vector<TreemapTile> TreemapLayout(const std::vector<TreemapEntry>& entries, const QRectF& area,
                                       qreal inset, qreal labelHeight)
{
    std::vector<TreemapTile> tiles;
    std::vector<double> sizes;
    sizes.reserve(entries.size());
    for (const TreemapEntry& entry : entries)
        sizes.push_back(static_cast<double>(entry.bytes));
    const std::vector<QRectF> rects = SquarifiedLayout(sizes, area);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (rects[i].isEmpty())
            continue;
        tiles.push_back({rects[i], 1, static_cast<int>(i), &entries[i]});
        QRectF inner = rects[i].adjusted(inset, inset, -inset, -inset);
        if (inner.height() > 3 * labelHeight)
            inner.setTop(inner.top() + labelHeight);
        if (inner.width() < 4 || inner.height() < 4)
            continue;
        std::vector<double> childSizes;
        childSizes.reserve(entries[i].children.size());
        for (const TreemapEntry& child : entries[i].children)
            childSizes.push_back(static_cast<double>(child.bytes));
        const std::vector<QRectF> childRects = SquarifiedLayout(childSizes, inner);
        for (size_t k = 0; k < childRects.size(); ++k)
            if (!childRects[k].isEmpty())
                tiles.push_back({childRects[k], 2, static_cast<int>(i), &entries[i].children[k]});
    }
    return tiles;
}

Treemap::Treemap(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 90);
    setAccessibleName(QStringLiteral("ツリーマップ"));
    setMouseTracking(true);
}

void Treemap::setEntries(std::vector<TreemapEntry> entries, const QString& caption)
{
    entries_ = std::move(entries);
    caption_ = caption;
    layOut();
    QStringList described;
    for (const TreemapEntry& entry : entries_)
        if (entry.bytes > 0)
            described << TileText(entry);
    setAccessibleDescription(caption_ + QStringLiteral("：") + described.join(QStringLiteral("、")));
    update();
}

void Treemap::layOut() { tiles_ = TreemapLayout(entries_, QRectF(rect()), 2, fontMetrics().height() + 2); }

const TreemapTile* Treemap::tileAt(const QPointF& at) const
{
    const TreemapTile* found = nullptr;
    for (const TreemapTile& tile : tiles_)
        if (tile.rect.contains(at) && (found == nullptr || tile.level > found->level))
            found = &tile;
    return found;
}

void Treemap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void Treemap::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const qreal scale = devicePixelRatioF();
    const bool dark = DarkPalette(palette());
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (tiles_.empty()) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("表示できるフォルダがありません"));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor frame = palette().color(QPalette::Base);
    const QColor text = dark ? QColor(240, 240, 240) : QColor(20, 20, 20);
    for (const TreemapTile& tile : tiles_) {
        const QRectF r = Snapped(tile.rect, scale);
        painter.fillRect(r, TileColour(tile.first, tile.level, dark));
        QPen pen(frame);
        pen.setWidthF(1.0 / scale);
        pen.setCosmetic(false);
        painter.setPen(pen);
        painter.drawRect(r.adjusted(0, 0, -1.0 / scale, -1.0 / scale));
        const QString label = TileText(*tile.entry);
        const QFontMetrics metrics = fontMetrics();
        const QRectF textRect = r.adjusted(3, 1, -3, -1);
        if (textRect.width() < metrics.horizontalAdvance(QStringLiteral("…")) * 3 ||
            textRect.height() < metrics.height())
            continue;
        painter.setPen(text);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
                         metrics.elidedText(label, Qt::ElideRight, static_cast<int>(textRect.width())));
    }
}

void Treemap::mousePressEvent(QMouseEvent* event)
{
    if (const TreemapTile* tile = tileAt(event->position());
        tile != nullptr && event->button() == Qt::LeftButton)
        emit entryClicked(tile->entry->key);
    QWidget::mousePressEvent(event);
}

void Treemap::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const TreemapTile* tile = tileAt(event->position());
        tile != nullptr && event->button() == Qt::LeftButton)
        emit entryDoubleClicked(tile->entry->key);
    QWidget::mouseDoubleClickEvent(event);
}

bool Treemap::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const TreemapTile* tile = tileAt(help->pos()))
            QToolTip::showText(help->globalPos(), TileText(*tile->entry), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace ui
