#include "ui/FolderTable.h"

#include "measure/DirSearch.h"
#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "report/NameOrder.h"
#include "report/NumberText.h"
#include "ui/MarkImages.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ui {
namespace {

const std::array<QString, kColumnCount>& Headers()
{
    static const std::array<QString, kColumnCount> headers = {
        QStringLiteral("フォルダ"), QStringLiteral("Bytes"), QStringLiteral("KB"),
        QStringLiteral("MB"),       QStringLiteral("GB"),    QStringLiteral("ファイル数")};
    return headers;
}

// Grid lines between the cells, as a report view with grid lines draws them.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// FolderTableModel

FolderTableModel::FolderTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The same picture in every mode: a selected row keeps its mark's true colours.
    for (int mark = 0; mark < static_cast<int>(markIcons_.size()); ++mark) {
        const QPixmap picture = QPixmap::fromImage(MarkImage(mark));
        QIcon& icon = markIcons_[static_cast<size_t>(mark)];
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(picture, QIcon::Selected);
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
        return r.unreadable > 0 ? r.display + QString::fromUtf16(kUnreadableSign) : r.display;
    case Qt::ToolTipRole:
        return column == 0 && r.unreadable > 0 ? QVariant(report::UnreadableTip(r.unreadable)) : QVariant();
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
                                  int32_t unreadable)
{
    FolderRow& r = rows_[static_cast<size_t>(position)];
    r.mark = mark;
    r.cells = cells;
    r.unreadable = unreadable;
    emit dataChanged(index(position, 0), index(position, kColumnCount - 1));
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
    header()->setSectionsClickable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The selection is hidden while the table does not have the keyboard focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    setPalette(p);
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

void FolderTable::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit leftClicked();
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
