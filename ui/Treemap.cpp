#include "ui/Treemap.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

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

// What a screen reader is told of the map: every tile an object of its own, named with its
// name, size and share; the first level's below the map, the second level's below their tile,
// so that it can move through them as through the tree. The tiles' objects are made when first
// asked for and go with the layout they were made of.
class TreemapAccessible : public QAccessibleWidget {
public:
    explicit TreemapAccessible(Treemap* map) : QAccessibleWidget(map, QAccessible::List) {}
    ~TreemapAccessible() override { forget(); }
    TreemapAccessible(const TreemapAccessible&) = delete;
    TreemapAccessible& operator=(const TreemapAccessible&) = delete;

    const Treemap& map() const { return *static_cast<const Treemap*>(object()); }
    // The tiles below `parent` (a first-level tile), or the first level for none.
    std::vector<size_t> childrenOf(std::optional<size_t> parent) const;
    QAccessibleInterface* tile(size_t index) const;
    // The child of those below `parent` whose tile holds the point of the screen.
    QAccessibleInterface* tileAt(std::optional<size_t> parent, int x, int y) const;
    QRect screenRect(size_t index) const;

    int childCount() const override { return static_cast<int>(childrenOf(std::nullopt).size()); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override { return tileAt(std::nullopt, x, y); }

private:
    void forget() const;

    mutable std::vector<QAccessible::Id> ids_;  // by tile; 0 where not made yet
    mutable quint64 layout_ = 0;
};

class TileAccessible : public QAccessibleInterface {
public:
    TileAccessible(const TreemapAccessible& owner, size_t index)
        : owner_(owner), index_(index), layout_(owner.map().layoutNumber())
    {
    }

    // A tile of a layout since replaced, or of a map going, tells nothing.
    bool isValid() const override
    {
        return owner_.object() != nullptr && owner_.map().layoutNumber() == layout_ &&
               index_ < owner_.map().tiles().size();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_.window(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        if (!isValid())
            return nullptr;
        if (level() == 1)
            return const_cast<TreemapAccessible*>(&owner_);
        const std::vector<size_t> first = owner_.childrenOf(std::nullopt);
        for (const size_t i : first)
            if (owner_.map().tiles()[i].first == owner_.map().tiles()[index_].first)
                return owner_.tile(i);
        return nullptr;
    }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<size_t> below = children();
        return index >= 0 && index < static_cast<int>(below.size())
                   ? owner_.tile(below[static_cast<size_t>(index)])
                   : nullptr;
    }
    int childCount() const override { return static_cast<int>(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<size_t> below = children();
        for (size_t i = 0; i < below.size(); ++i)
            if (owner_.tile(below[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return level() == 1 ? owner_.tileAt(index_, x, y) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? TileText(*owner_.map().tiles()[index_].entry)
                                                   : QString();
    }
    void setText(QAccessible::Text /*t*/, const QString& /*text*/) override {}
    QRect rect() const override { return isValid() ? owner_.screenRect(index_) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !owner_.map().isVisible();
        return state;
    }

private:
    int level() const { return isValid() ? owner_.map().tiles()[index_].level : 0; }
    std::vector<size_t> children() const
    {
        return level() == 1 ? owner_.childrenOf(index_) : std::vector<size_t>{};
    }

    const TreemapAccessible& owner_;
    size_t index_;
    quint64 layout_;
};

std::vector<size_t> TreemapAccessible::childrenOf(std::optional<size_t> parent) const
{
    std::vector<size_t> below;
    if (object() == nullptr)
        return below;
    const std::vector<TreemapTile>& tiles = map().tiles();
    for (size_t i = 0; i < tiles.size(); ++i) {
        const bool wanted =
            parent ? tiles[i].level == 2 && tiles[i].first == tiles[*parent].first : tiles[i].level == 1;
        if (wanted)
            below.push_back(i);
    }
    return below;
}

QAccessibleInterface* TreemapAccessible::tile(size_t index) const
{
    if (object() == nullptr)
        return nullptr;
    if (layout_ != map().layoutNumber()) {
        forget();
        layout_ = map().layoutNumber();
    }
    if (index >= map().tiles().size())
        return nullptr;
    ids_.resize(map().tiles().size(), 0);
    if (ids_[index] == 0)
        ids_[index] = QAccessible::registerAccessibleInterface(new TileAccessible(*this, index));
    return QAccessible::accessibleInterface(ids_[index]);
}

QAccessibleInterface* TreemapAccessible::tileAt(std::optional<size_t> parent, int x, int y) const
{
    for (const size_t i : childrenOf(parent))
        if (screenRect(i).contains(x, y))
            return tile(i);
    return nullptr;
}

QRect TreemapAccessible::screenRect(size_t index) const
{
    const QRect local = map().tiles()[index].rect.toAlignedRect();
    return local.translated(map().mapToGlobal(QPoint(0, 0)));
}

QAccessibleInterface* TreemapAccessible::child(int index) const
{
    const std::vector<size_t> first = childrenOf(std::nullopt);
    return index >= 0 && index < static_cast<int>(first.size()) ? tile(first[static_cast<size_t>(index)])
                                                                : nullptr;
}

int TreemapAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const std::vector<size_t> first = childrenOf(std::nullopt);
    for (size_t i = 0; i < first.size(); ++i)
        if (tile(first[i]) == child)
            return static_cast<int>(i);
    return -1;
}

void TreemapAccessible::forget() const
{
    for (const QAccessible::Id id : ids_)
        if (id != 0)
            QAccessible::deleteAccessibleInterface(id);
    ids_.clear();
}

QAccessibleInterface* TreemapAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ui::Treemap") && object != nullptr && object->isWidgetType())
        return new TreemapAccessible(static_cast<Treemap*>(object));
    return nullptr;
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
    static const bool told = [] {
        QAccessible::installFactory(TreemapAccessibleFactory);
        return true;
    }();
    (void)told;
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

void Treemap::layOut()
{
    tiles_ = TreemapLayout(entries_, QRectF(rect()), 2, fontMetrics().height() + 2);
    ++layoutNumber_;
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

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
