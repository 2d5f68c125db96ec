/*
 * Keeps the counted trees of a folder's rows with a running byte total, and serves them as a Qt
 * tree model that builds a folder's entries when they are first asked for. setTops makes the top
 * items; ensureChildren appends deeper ones to items_. An index's internal id is the item's
 * position in items_, so items are not erased or moved to another number until the next setTops,
 * and sorting changes only the child lists and each item's row. data reads an item's figures from
 * its tree in the chosen measure, and graft puts another tree's entries under a folder.
 */
#include "ui/Breakdown.h"

#include "measure/CountFolder.h"
#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "report/Figures.h"
#include "report/NumberText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace ui {

namespace {

int64_t FolderBytesOf(const KeptRow& row)
{
    return row.tree ? static_cast<int64_t>(row.tree->folderBytes()) : 0;
}

}  // namespace

void KeptCount::keep(KeptRow row)
{
    // The new row is weighed before it is moved away below; an older row of the same id is taken
    // off afterwards. Replacing 100 bytes by 150 takes the total from 100 to 250, then to 150.
    folderBytes_ += FolderBytesOf(row);
    // try_emplace leaves a known id's position alone, so the row is replaced in its old place. For
    // a new id the stored position is the size before push_back, which is where the row lands.
    const auto [it, added] = positions_.try_emplace(row.rowId, rows_.size());
    if (added) {
        rows_.push_back(std::move(row));
        return;
    }
    folderBytes_ -= FolderBytesOf(rows_[it->second]);
    rows_[it->second] = std::move(row);
}

bool KeptCount::drop(const std::vector<quint64>& rowIds)
{
    const std::unordered_set<quint64> going(rowIds.begin(), rowIds.end());
    const size_t before = rows_.size();
    // The predicate runs once for each row, so its subtraction counts a dropped row once. Repeated
    // ids fall together in the set, and ids not kept match nothing.
    std::erase_if(rows_, [&](const KeptRow& row) {
        if (!going.contains(row.rowId))
            return false;
        folderBytes_ -= FolderBytesOf(row);
        return true;
    });
    if (rows_.size() == before)
        return false;
    // Erasing moves later rows forward, so the old positions would lead to wrong rows or past the
    // end. With ids 5, 6, 7 at 0, 1, 2, dropping 5 puts 6 at 0 and 7 at 1.
    positions_.clear();
    for (size_t i = 0; i < rows_.size(); ++i)
        positions_.emplace(rows_[i].rowId, i);
    return true;
}

// Null for an id with nothing kept. The pointer is into rows_ and holds only until the next keep
// or drop, which may move the rows.
const KeptRow* KeptCount::rowOf(quint64 id) const
{
    const auto it = positions_.find(id);
    return it != positions_.end() ? &rows_[it->second] : nullptr;
}

int64_t KeptCount::folderBytes(quint64 except) const
{
    const KeptRow* left = except != 0 ? rowOf(except) : nullptr;
    return folderBytes_ - (left != nullptr ? FolderBytesOf(*left) : 0);
}

QString ShareText(int64_t part, int64_t whole)
{
    // An uncounted entry arrives as -1 bytes and gets no text, as does a share of nothing. A part
    // of 0 in a whole above 0 is still shown, as zero percent.
    if (whole <= 0 || part < 0)
        return {};
    const double percent = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    return QLocale::system().toString(percent, 'f', 1) + QLatin1Char('%');
}

namespace {

// Thousandths, rounded to the nearest: 1 of 3 gives 333 and 2 of 3 gives 667. Uncounted (-1) and
// empty parts give 0, which ShareBarDelegate draws as no bar.
int Permille(int64_t part, int64_t whole)
{
    if (whole <= 0 || part <= 0)
        return 0;
    return static_cast<int>(std::llround(1000.0 * static_cast<double>(part) / static_cast<double>(whole)));
}

QString Grouped(int64_t value, int shift = 0) { return report::GroupedNumberText(value, shift, 0, 0); }

}  // namespace

BreakdownModel::BreakdownModel(QObject* parent) : QAbstractItemModel(parent) {}

void BreakdownModel::setTops(std::vector<BreakdownTop> tops)
{
    // The reset invalidates every index handed out before, persistent ones too. A caller that
    // wants the selection back must note the entry's top beforehand, as countRest does.
    beginResetModel();
    tops_ = std::move(tops);
    items_.clear();
    topItems_.clear();
    grafts_.clear();
    for (size_t i = 0; i < tops_.size(); ++i) {
        Item item;
        item.top = static_cast<int>(i);
        item.tree = tops_[i].tree.get();
        // A tree that holds nothing counts as no tree. Kind::Folder therefore implies a tree that
        // is neither null nor empty, which needsCounting and hasChildren rely on when they read
        // item.tree unchecked.
        item.kind = !tops_[i].tree || tops_[i].tree->empty()        ? Kind::Uncounted
                    : tops_[i].kind == BreakdownTop::Kind::OwnFiles ? Kind::OwnFiles
                                                                    : Kind::Folder;
        items_.push_back(item);
        topItems_.push_back(static_cast<int>(i));
    }
    sortChildren(topItems_);
    endResetModel();
}

void BreakdownModel::setOnDisk(bool onDisk)
{
    if (onDisk == onDisk_)
        return;
    emit layoutAboutToBeChanged();
    // Persistent indexes, such as a view's selection, are noted as item numbers: sorting leaves
    // those alone, while the rows change.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> itemsBefore;
    itemsBefore.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        itemsBefore.push_back(itemOf(index));
    onDisk_ = onDisk;
    sortChildren(topItems_);
    for (Item& item : items_)
        if (item.built)
            sortChildren(item.children);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int item = itemsBefore[static_cast<size_t>(i)];
        // The row is read after the sort: an entry that moved from row 3 to row 0 gets an index
        // with row 0, its old column and the same internal id.
        after.append(item < 0 ? QModelIndex()
                              : createIndex(items_[static_cast<size_t>(item)].row, before[i].column(),
                                            static_cast<quintptr>(item)));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    // Every figure and share follows the measure.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

BreakdownModel::Place BreakdownModel::placeOf(const QModelIndex& index) const
{
    const int at = itemOf(index);
    if (at < 0)
        return {};
    const Item& item = items_[static_cast<size_t>(at)];
    // A folder counted again is the root, node 0, of its graft, so callers get paths and files
    // from the new tree. figuresOf still reads item.tree.
    if (item.graft >= 0)
        return {item.kind, grafts_[static_cast<size_t>(item.graft)].get(), 0, item.top};
    return {item.kind, item.tree, item.node, item.top};
}

int64_t BreakdownModel::wholeBytes() const
{
    int64_t whole = 0;
    for (const int item : topItems_) {
        const int64_t bytes = bytesOf(items_[static_cast<size_t>(item)]);
        // An uncounted entry gives -1, which must not lower the sum.
        if (bytes > 0)
            whole += bytes;
    }
    return whole;
}

int BreakdownModel::itemOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

measure::TreeFigures BreakdownModel::figuresOf(const Item& item) const
{
    const measure::FolderTree* tree = item.tree;
    if (item.kind == Kind::Uncounted || tree == nullptr)
        return {};
    if (item.kind == Kind::OwnFiles)
        return tree->ownFiles(item.node);
    return tree->node(item.node).figures;
}

int64_t BreakdownModel::bytesOf(const Item& item) const
{
    // -1 tells an uncounted entry from a counted one of 0 bytes, and sorts it below every counted
    // one.
    return counted(item) ? figuresOf(item).bytes(onDisk_) : -1;
}

int64_t BreakdownModel::parentBytesOf(const Item& item) const
{
    if (item.parent < 0)
        return wholeBytes();
    return bytesOf(items_[static_cast<size_t>(item.parent)]);
}

void BreakdownModel::sortChildren(std::vector<int>& children) const
{
    std::stable_sort(children.begin(), children.end(), [this](int a, int b) {
        const Item& x = items_[static_cast<size_t>(a)];
        const Item& y = items_[static_cast<size_t>(b)];
        return bytesOf(x) > bytesOf(y);
    });
    // The row is stored with the item so that parent() can make an index without searching the
    // list. Every change of order must renew it.
    for (size_t i = 0; i < children.size(); ++i)
        items_[static_cast<size_t>(children[i])].row = static_cast<int>(i);
}

// A folder's entries: its kept subfolders, and the files directly in it where it has both
// (or where some subfolders were not kept); a folder of files alone is its files.
void BreakdownModel::ensureChildren(int at) const
{
    if (items_[static_cast<size_t>(at)].built)
        return;
    // makeChildren appends to items_, which may move every Item in memory. The item is therefore
    // looked up by number before and after the call, and makeChildren works on a copy of the
    // parent; a reference would dangle.
    items_[static_cast<size_t>(at)].built = true;
    std::vector<int> children = makeChildren(at);
    items_[static_cast<size_t>(at)].children = std::move(children);
}

std::vector<int> BreakdownModel::makeChildren(int at) const
{
    const Item parent = items_[static_cast<size_t>(at)];
    std::vector<int> children;
    if (parent.kind != Kind::Folder)
        return children;
    // A grafted folder is read from the root of its own tree. Its children take over that tree and
    // its node numbers, so their figures are those of the new count.
    const measure::FolderTree& tree =
        parent.graft >= 0 ? *grafts_[static_cast<size_t>(parent.graft)] : *parent.tree;
    const measure::FolderTree::Index folder = parent.graft >= 0 ? 0 : parent.node;
    const measure::FolderTree::Node& node = tree.node(folder);
    for (uint32_t c = 0; c < node.childCount; ++c) {
        Item child;
        child.kind = Kind::Folder;
        child.top = parent.top;
        child.tree = &tree;
        // A node's subfolders lie side by side: with firstChild 10 and childCount 3 they are nodes
        // 10, 11 and 12.
        child.node = node.firstChild + c;
        child.parent = at;
        children.push_back(static_cast<int>(items_.size()));
        items_.push_back(child);
    }
    const measure::TreeFigures own = tree.ownFiles(folder);
    // A folder with 2 subfolders and 5 files gets an entry for the files. One with files alone and
    // nothing left out does not, as the entry would only repeat the folder. Where subfolders were
    // not kept it is made in any case, and noteOf says that it includes them.
    if ((node.childCount > 0 && (own.files > 0 || !own.whole())) || !tree.childrenKept(folder)) {
        Item ownFiles;
        ownFiles.kind = Kind::OwnFiles;
        ownFiles.top = parent.top;
        ownFiles.tree = &tree;
        ownFiles.node = folder;
        ownFiles.parent = at;
        children.push_back(static_cast<int>(items_.size()));
        items_.push_back(ownFiles);
    }
    sortChildren(children);
    return children;
}

bool BreakdownModel::needsCounting(const QModelIndex& index) const
{
    const int at = itemOf(index);
    if (at < 0)
        return false;
    const Item& item = items_[static_cast<size_t>(at)];
    // After a graft the answer is no, even if the new tree left something out as well, so
    // countBelow does not count the same folder again.
    return item.kind == Kind::Folder && item.graft < 0 && !item.tree->childrenKept(item.node);
}

void BreakdownModel::graft(const QModelIndex& index, std::shared_ptr<const measure::FolderTree> tree)
{
    const QModelIndex folder = index.siblingAtColumn(0);
    const int at = itemOf(folder);
    if (at < 0 || !tree || tree->empty())
        return;
    // This sets `built` even for a folder never opened. Otherwise the next rowCount would build a
    // second set of entries over the grafted ones without telling the views.
    ensureChildren(at);
    const int before = static_cast<int>(items_[static_cast<size_t>(at)].children.size());
    if (before > 0) {
        // The old entries go as removed rows, so views and persistent indexes let go of them.
        // Their items stay in items_ without a parent list, because erasing them would shift the
        // numbers of others.
        beginRemoveRows(folder, 0, before - 1);
        items_[static_cast<size_t>(at)].children.clear();
        endRemoveRows();
    }
    grafts_.push_back(std::move(tree));
    items_[static_cast<size_t>(at)].graft = static_cast<int>(grafts_.size() - 1);
    // makeChildren reads item.graft, so that is set first. The new list is attached only after
    // beginInsertRows, because rowCount must still answer 0 when the insertion is announced.
    std::vector<int> children = makeChildren(at);
    if (!children.empty()) {
        beginInsertRows(folder, 0, static_cast<int>(children.size()) - 1);
        items_[static_cast<size_t>(at)].children = std::move(children);
        endInsertRows();
    }
    emit dataChanged(folder, folder.siblingAtColumn(kColumns - 1));
}

QModelIndex BreakdownModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= kColumns)
        return {};
    const int at = itemOf(parent);
    // Built before the reference below is taken, since building may move the items that hold the
    // children vectors.
    if (at >= 0)
        ensureChildren(at);
    const std::vector<int>& children = at < 0 ? topItems_ : items_[static_cast<size_t>(at)].children;
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex BreakdownModel::parent(const QModelIndex& child) const
{
    const int at = itemOf(child);
    if (at < 0)
        return {};
    const int parent = items_[static_cast<size_t>(at)].parent;
    if (parent < 0)
        return {};
    return createIndex(items_[static_cast<size_t>(parent)].row, 0, static_cast<quintptr>(parent));
}

int BreakdownModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const int at = itemOf(parent);
    if (at < 0)
        return static_cast<int>(topItems_.size());
    ensureChildren(at);
    return static_cast<int>(items_[static_cast<size_t>(at)].children.size());
}

int BreakdownModel::columnCount(const QModelIndex& /*parent*/) const { return kColumns; }

bool BreakdownModel::hasChildren(const QModelIndex& parent) const
{
    const int at = itemOf(parent);
    if (at < 0)
        return !topItems_.empty();
    if (parent.column() != 0)
        return false;
    // Answered from the tree's own counts, so a view can draw an expander without the entries
    // below being built.
    const Item& item = items_[static_cast<size_t>(at)];
    if (item.kind != Kind::Folder)
        return false;
    if (item.graft >= 0)
        return grafts_[static_cast<size_t>(item.graft)]->node(0).childCount > 0;
    return item.tree->node(item.node).childCount > 0 || !item.tree->childrenKept(item.node);
}

QString BreakdownModel::nameOf(const Item& item) const
{
    const BreakdownTop& top = tops_[static_cast<size_t>(item.top)];
    if (item.kind == Kind::OwnFiles)
        return QStringLiteral("(このフォルダのファイル)");
    QString name =
        item.parent < 0
            ? platform::DisplayText(top.name)
            : platform::DisplayText(QByteArray::fromStdString(std::string(item.tree->name(item.node))));
    if (counted(item) && !figuresOf(item).whole())
        name += QStringLiteral(" ※");
    return name;
}

QString BreakdownModel::noteOf(const Item& item) const
{
    const BreakdownTop& top = tops_[static_cast<size_t>(item.top)];
    QStringList notes;
    if (item.parent < 0 && top.kind == BreakdownTop::Kind::HiddenFolder)
        notes << QStringLiteral("隠しフォルダ（表にない）");
    if (item.parent < 0 && top.kind == BreakdownTop::Kind::OwnFiles)
        notes << QStringLiteral("表にないファイル");
    // Returns before item.tree is dereferenced below: for an uncounted entry it may be null.
    if (!counted(item)) {
        notes << QStringLiteral("未集計");
        return notes.join(QStringLiteral("、"));
    }
    const measure::FolderTree& tree = *item.tree;
    const measure::TreeFigures figures = figuresOf(item);
    if (item.kind == Kind::Folder && tree.notOpened(item.node)) {
        notes << QStringLiteral("※ 開けませんでした");
    } else if (!figures.whole()) {
        measure::CountTotals partial;
        partial.unreadableFolders = figures.unreadableFolders;
        partial.unexaminedEntries = figures.unexaminedEntries;
        notes << QStringLiteral("※ ") +
                     report::PartialTip(partial).replace(QLatin1Char('\n'), QStringLiteral("、"));
    }
    // A folder counted again no longer invites Enter, although the tree of its pass still lacks
    // the subfolders.
    if (item.graft >= 0)
        notes << QStringLiteral("開いたときに数え直しました");
    else if (!tree.childrenKept(item.node))
        notes << (item.kind == Kind::OwnFiles
                      ? QStringLiteral("保持していない下位フォルダを含む")
                      : QStringLiteral("下位フォルダの一部は保持していません（Enter で数えます）"));
    return notes.join(QStringLiteral("、"));
}

QVariant BreakdownModel::data(const QModelIndex& index, int role) const
{
    const int at = itemOf(index);
    if (at < 0)
        return {};
    const Item& item = items_[static_cast<size_t>(at)];
    const int column = index.column();
    const bool isCounted = counted(item);
    const measure::TreeFigures figures = figuresOf(item);
    const int64_t bytes = isCounted ? figures.bytes(onDisk_) : -1;
    const int64_t parentBytes = parentBytesOf(item);
    const int64_t whole = wholeBytes();
    if (role == kBytesRole)
        return QVariant::fromValue<qint64>(bytes);
    // The parent's share in its own column, the share of the whole in the others: 200 bytes in a
    // folder of 400, with 1000 in all, give 500 and 200.
    if (role == kPermilleRole)
        return column == kParentShareColumn ? Permille(bytes, parentBytes) : Permille(bytes, whole);
    if (role == Qt::TextAlignmentRole)
        return column == kNameColumn || column == kNoteColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                              : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole && column == kNameColumn && item.parent < 0 &&
        tops_[static_cast<size_t>(item.top)].tree)
        return QStringLiteral("集計: ") +
               platform::DateTimeText(tops_[static_cast<size_t>(item.top)].countedAt.toLocalTime());
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const bool speech = role == Qt::AccessibleTextRole;
    switch (column) {
    case kNameColumn:
        return nameOf(item);
    case kBytesColumn:
        return !isCounted ? QString() : speech ? Grouped(bytes) + QStringLiteral(" バイト") : Grouped(bytes);
    case kMbColumn:
        return !isCounted ? QString()
               : speech   ? Grouped(bytes, 20) + QStringLiteral(" MB")
                          : Grouped(bytes, 20);
    case kParentShareColumn:
        if (!isCounted)
            return QString();
        return speech ? QStringLiteral("親の ") + ShareText(bytes, parentBytes)
                      : ShareText(bytes, parentBytes);
    case kWholeShareColumn:
        if (!isCounted)
            return QString();
        return speech ? QStringLiteral("全体の ") + ShareText(bytes, whole) : ShareText(bytes, whole);
    case kFilesColumn:
        return !isCounted ? QString()
               : speech   ? Grouped(figures.files) + QStringLiteral(" ファイル")
                          : Grouped(figures.files);
    case kNoteColumn:
        return noteOf(item);
    default:
        return {};
    }
}

QVariant BreakdownModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // In the order of Column. A new column needs an entry there and here, a higher kColumns, and a
    // width in BreakdownWindow::build.
    static const QString headers[kColumns] = {QStringLiteral("フォルダ"),
                                              QStringLiteral("Bytes"),
                                              QStringLiteral("MB"),
                                              QStringLiteral("親に対する割合"),
                                              QStringLiteral("全体に対する割合"),
                                              QStringLiteral("ファイル数"),
                                              QStringLiteral("注記")};
    if (role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return headers[section];
    if (role == Qt::ToolTipRole && section == kParentShareColumn)
        return QStringLiteral("すぐ上のフォルダの合計に対する割合。棒も同じ割合です");
    if (role == Qt::ToolTipRole && section == kWholeShareColumn)
        return QStringLiteral(
            "選んだフォルダ全体（集計した行・隠しフォルダ・このフォルダのファイルの合計）に対する割合");
    return {};
}

}  // namespace ui
