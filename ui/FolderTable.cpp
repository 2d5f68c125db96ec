#include "ui/FolderTable.h"

#include "measure/DirSearch.h"
#include "platform/DisplayName.h"
#include "platform/PlatformError.h"
#include "platform/Regional.h"
#include "report/NameOrder.h"
#include "report/NumberText.h"
#include "ui/MarkImages.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <cmath>

namespace ui {
namespace {

constexpr std::array<qreal, 7> kMarkScales = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// The Bytes cell read back for the share bar; -1 for an empty cell or one that does not read
// back (the bar is only a picture of the figure: it never stops a pass).
int64_t ShareBytesOf(const QString& bytesCell)
{
    if (bytesCell.isEmpty())
        return -1;
    try {
        return report::ReadFigure(bytesCell);
    } catch (const platform::PlatformError&) {
        return -1;
    }
}

const std::array<QString, kColumnCount>& Headers()
{
    static const std::array<QString, kColumnCount> headers = {
        QStringLiteral("フォルダ"), QStringLiteral("Bytes"), QStringLiteral("KB"),
        QStringLiteral("MB"),       QStringLiteral("GB"),    QStringLiteral("ファイル数")};
    return headers;
}

constexpr int kFirstFigureColumn = 1;

// A logical x coordinate moved to the nearest device pixel's edge, so that a bar's ends are
// sharp at fractional scales too.
qreal OnDevicePixel(qreal x, qreal scale) { return std::round(x * scale) / scale; }

// The grid lines between the cells, as a report view with grid lines draws them, and behind a
// counted row's figures its share bar: one bar across the five figure columns, as long against
// their width as the row's bytes are against the largest row's.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() >= kFirstFigureColumn)
            paintFigure(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }

private:
    // Background, bar, then the text, so that the bar never covers a digit.
    void paintFigure(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QStyle* style = view_->style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, view_);
        paintBar(painter, cell, index);
        // The same margins as the style keeps in the other cells.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        const QRect textRect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &cell, view_).adjusted(margin, 0, -margin, 0);
        const bool selected = (cell.state & QStyle::State_Selected) != 0;
        const QPalette::ColorGroup group =
            (cell.state & QStyle::State_Active) != 0 ? QPalette::Active : QPalette::Inactive;
        painter->save();
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(textRect, static_cast<int>(cell.displayAlignment),
                          cell.fontMetrics.elidedText(cell.text, Qt::ElideLeft, textRect.width()));
        painter->restore();
    }

    void paintBar(QPainter* painter, const QStyleOptionViewItem& cell, const QModelIndex& index) const
    {
        const auto* rows = static_cast<const FolderTableModel*>(index.model());
        const int percent = SharePercent(rows->row(index.row()).shareBytes, rows->largestBytes());
        if (percent <= 0)
            return;
        const QHeaderView* header = view_->header();
        const int spanLeft = header->sectionViewportPosition(kFirstFigureColumn);
        const int spanRight =
            header->sectionViewportPosition(kColumnCount - 1) + header->sectionSize(kColumnCount - 1);
        const qreal scale = painter->device()->devicePixelRatioF();
        const qreal barRight = OnDevicePixel(spanLeft + (spanRight - spanLeft) * percent / 100.0, scale);
        const QRectF bar(QPointF(spanLeft, cell.rect.top() + 2), QPointF(barRight, cell.rect.bottom() - 1));
        const QRectF piece = bar.intersected(QRectF(cell.rect));
        if (piece.isEmpty())
            return;
        // A tint of the text's own colour keeps the digits legible on light and dark palettes,
        // selected or not.
        const bool selected = (cell.state & QStyle::State_Selected) != 0;
        QColor tint = cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
        tint.setAlphaF(selected ? 0.3F : 0.35F);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(piece, tint);
        painter->restore();
    }

    QTreeView* view_;
};

// The name as the cell shows it, with the sign of a count that is not the whole tree's.
QString ShownName(const FolderRow& row)
{
    return row.totals.whole() ? row.display : row.display + QString::fromUtf16(kUnreadableSign);
}

}  // namespace

int SharePercent(int64_t bytes, int64_t largest)
{
    if (bytes < 0 || largest <= 0)
        return -1;
    return static_cast<int>(std::llround(100.0 * static_cast<double>(bytes) / static_cast<double>(largest)));
}

QString NameCellSpeech(const FolderRow& row)
{
    QString speech = ShownName(row);
    if (row.mark == report::kMarkOk)
        speech.prepend(QStringLiteral("OK "));
    else if (row.mark == report::kMarkOver)
        speech.prepend(QStringLiteral("Over "));
    // What the tooltip shows of a partial row is heard too.
    if (!row.totals.whole())
        speech +=
            QLatin1Char(' ') + report::PartialTip(row.totals).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return speech;
}

// ---------------------------------------------------------------------------------------------
// FolderTableModel

FolderTableModel::FolderTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The same picture in every mode: a selected row keeps its mark's true colours. One picture
    // for each common scale, so that none is drawn stretched.
    for (int mark = 0; mark < static_cast<int>(markIcons_.size()); ++mark) {
        QIcon& icon = markIcons_[static_cast<size_t>(mark)];
        for (const qreal scale : kMarkScales) {
            const QPixmap picture = QPixmap::fromImage(MarkImage(mark, scale));
            icon.addPixmap(picture, QIcon::Normal);
            icon.addPixmap(picture, QIcon::Selected);
        }
    }
}

int FolderTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FolderTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FolderTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const FolderRow& r = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column != 0)
            return r.cells[static_cast<size_t>(column - 1)];
        return ShownName(r);
    case Qt::AccessibleTextRole:
        // The figures without the blanks that align them on screen.
        if (column == 0)
            return NameCellSpeech(r);
        if (column == kFirstFigureColumn && SharePercent(r.shareBytes, largest_) >= 0)
            return QStringLiteral("%1 (%2%)")
                .arg(r.cells[report::kBytesCell].trimmed())
                .arg(SharePercent(r.shareBytes, largest_));
        return r.cells[static_cast<size_t>(column - 1)].trimmed();
    case Qt::ToolTipRole:
        return column == 0 && !r.totals.whole() ? QVariant(report::PartialTip(r.totals)) : QVariant();
    case Qt::DecorationRole:
        if (column == 0 && r.mark >= 0 && r.mark < static_cast<int>(markIcons_.size()))
            return markIcons_[static_cast<size_t>(r.mark)];
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(column == 0 ? Qt::AlignLeft : Qt::AlignRight) |
                                   Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant FolderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Headers()[static_cast<size_t>(section)];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(section == 0 ? Qt::AlignLeft : Qt::AlignRight) |
                                   Qt::AlignVCenter);
    return {};
}

int FolderTableModel::positionOf(quint64 id) const
{
    if (id < firstId_ || id >= nextId_)
        return -1;
    return positions_[static_cast<size_t>(id - firstId_)];
}

void FolderTableModel::removeAllRows()
{
    beginResetModel();
    rows_.clear();
    positions_.clear();
    firstId_ = nextId_;
    ++generation_;
    largest_ = -1;
    endResetModel();
}

void FolderTableModel::appendRows(const std::vector<QByteArray>& names)
{
    if (names.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(names.size()) - 1);
    rows_.reserve(rows_.size() + names.size());
    for (const QByteArray& name : names) {
        FolderRow r;
        r.id = nextId_++;
        r.name = name;
        r.display = platform::DisplayText(name);
        positions_.push_back(static_cast<int>(rows_.size()));
        rows_.push_back(std::move(r));
    }
    endInsertRows();
}

void FolderTableModel::setMark(int position, int mark)
{
    rows_[static_cast<size_t>(position)].mark = mark;
    const QModelIndex cell = index(position, 0);
    emit dataChanged(cell, cell, {Qt::DecorationRole});
}

void FolderTableModel::setFigures(int position, int mark, const report::FigureCells& cells,
                                  const measure::CountTotals& totals)
{
    FolderRow& r = rows_[static_cast<size_t>(position)];
    r.mark = mark;
    r.cells = cells;
    r.totals = totals;
    const int64_t before = r.shareBytes;
    r.shareBytes = ShareBytesOf(cells[report::kBytesCell]);
    if (r.shareBytes > largest_) {
        largest_ = r.shareBytes;
    } else if (before == largest_ && r.shareBytes < before) {
        findLargest();
    } else {
        emit dataChanged(index(position, 0), index(position, kColumnCount - 1));
        return;
    }
    // A new largest row changes every row's share.
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

void FolderTableModel::findLargest()
{
    largest_ = -1;
    for (const FolderRow& r : rows_)
        largest_ = std::max(largest_, r.shareBytes);
}

std::vector<quint64> FolderTableModel::idsInOrder() const
{
    std::vector<quint64> ids;
    ids.reserve(rows_.size());
    for (const FolderRow& r : rows_)
        ids.push_back(r.id);
    return ids;
}

void FolderTableModel::sortByName()
{
    std::vector<report::NamedItem> items;
    items.reserve(rows_.size());
    for (const FolderRow& r : rows_)
        items.push_back({&r.display, &r.name});
    applyOrder(report::NameOrder(items));
}

void FolderTableModel::applyOrder(const std::vector<int>& order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPosition(order.size());
    std::vector<FolderRow> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const size_t from = static_cast<size_t>(order[i]);
        newPosition[from] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[from]));
    }
    rows_ = std::move(sorted);
    for (size_t i = 0; i < rows_.size(); ++i)
        positions_[static_cast<size_t>(rows_[i].id - firstId_)] = static_cast<int>(i);

    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newPosition[static_cast<size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---------------------------------------------------------------------------------------------
// FolderTable

FolderTable::FolderTable(QWidget* parent) : QTreeView(parent), model_(new FolderTableModel(this))
{
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setSortingEnabled(false);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header(), &QHeaderView::sectionClicked, this, &FolderTable::headerClicked);
    showSortSign();
}

void FolderTable::headerClicked(int section)
{
    // The header turns its sign by itself on every click; the sign follows the ordering only.
    showSortSign();
    if (section == 0) {
        emit orderClicked(HeaderOrder::Name, shownOrder_ == HeaderOrder::Name);
    } else if (section < kColumnCount - 1) {
        const bool again = shownOrder_ == HeaderOrder::Size && section == sizeSection_;
        sizeSection_ = section;
        emit orderClicked(HeaderOrder::Size, again);
    }
}

void FolderTable::showOrder(HeaderOrder order, bool largerFirst)
{
    shownOrder_ = order;
    largerFirst_ = largerFirst;
    showSortSign();
}

void FolderTable::showSortSign()
{
    if (shownOrder_ == HeaderOrder::Name)
        header()->setSortIndicator(0, Qt::AscendingOrder);
    else
        header()->setSortIndicator(sizeSection_, largerFirst_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

bool FolderTable::isRowSelected(int position) const { return selectionModel()->isRowSelected(position, {}); }

void FolderTable::setNameSortMode(bool on)
{
    if (on == nameSort_)
        return;
    nameSort_ = on;
    if (on)
        model_->sortByName();
}

void FolderTable::setCurrentRowFramed(bool on)
{
    if (on == currentFramed_)
        return;
    currentFramed_ = on;
    viewport()->update();
}

void FolderTable::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    QTreeView::drawRow(painter, option, index);
    if (!currentFramed_ || index.row() != currentIndex().row())
        return;
    painter->save();
    painter->setPen(palette().color(QPalette::Active, QPalette::Highlight));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// Operations

void ResetFolderTable(FolderTable* table)
{
    table->folderModel()->removeAllRows();
    for (int column = 0; column < kColumnCount; ++column)
        table->header()->resizeSection(column, kColumnWidths[static_cast<size_t>(column)]);
}

std::vector<QByteArray> SubfolderNameBytes(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    for (const std::string& name : measure::SubfolderNames(folder.toStdString()))
        names.emplace_back(name.data(), static_cast<qsizetype>(name.size()));
    return names;
}

void ListSubFolders(const QByteArray& folder, FolderTable* table)
{
    table->folderModel()->appendRows(SubfolderNameBytes(folder));
    if (table->nameSortMode())
        table->folderModel()->sortByName();
}

report::SizeKey SizeKeyOf(const FolderRow& row) { return report::SizeKeyOf(row.cells[report::kKbCell]); }

}  // namespace ui
