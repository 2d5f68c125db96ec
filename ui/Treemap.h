#pragma once
// A squarified treemap of a folder, two levels deep: its entries as tiles whose areas are as
// their sizes, each holding its own entries' tiles; coloured by the entry of the first level
// they lie in. The layout is a plain function; the widget draws it and tells which entry a
// click or a double click is on. It is a picture of what the breakdown's tree says: the tree
// and the lists stay what a screen reader reads; each tile carries its name, size and share as
// its tooltip, and is an accessible object of its own below the map (the second level below
// its tile).
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace ui {

// An entry of the map: `bytes` 0 or less takes no room.
struct TreemapEntry {
    QString name;
    int64_t bytes = 0;
    QString shareText;  // what a tooltip says of its share
    int key = -1;       // the caller's own mark for it
    std::vector<TreemapEntry> children;
};

// The rectangles of `sizes` (largest first) in `area`, squarified: laid out in rows along the
// shorter side, each row's tiles as near to squares as can be. Areas are as the sizes against
// their sum; entries of size 0 or less get an empty rectangle.
std::vector<QRectF> SquarifiedLayout(const std::vector<double>& sizes, const QRectF& area);

struct TreemapTile {
    QRectF rect;
    int level = 1;  // 1 or 2
    int first = 0;  // the entry of the first level it lies in
    const TreemapEntry* entry = nullptr;
};

// The tiles of two levels: the first level in `area`, each of its entries' own entries inside
// its tile, less a frame of `inset` and a band of `labelHeight` on top where that leaves room.
std::vector<TreemapTile> TreemapLayout(const std::vector<TreemapEntry>& entries, const QRectF& area,
                                       qreal inset = 2, qreal labelHeight = 0);

class Treemap : public QWidget {
    Q_OBJECT
public:
    explicit Treemap(QWidget* parent = nullptr);

    // `entries` ordered largest first; `caption` names the folder shown.
    void setEntries(std::vector<TreemapEntry> entries, const QString& caption);
    const std::vector<TreemapTile>& tiles() const { return tiles_; }
    // Raised at every layout of the tiles.
    quint64 layoutNumber() const { return layoutNumber_; }
    // The innermost tile at a point of the widget; null where none is.
    const TreemapTile* tileAt(const QPointF& at) const;

signals:
    void entryClicked(int key);
    void entryDoubleClicked(int key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void layOut();

    std::vector<TreemapEntry> entries_;
    std::vector<TreemapTile> tiles_;
    QString caption_;
    quint64 layoutNumber_ = 0;
};

}  // namespace ui
