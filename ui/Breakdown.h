#pragma once
// The breakdown of a counted folder: what the count passes kept of each row's tree
// (KeptCount), and the tree model the breakdown window shows of it (BreakdownModel): the rows,
// every folder below them ordered by size, each folder's own files, and what no row counts.
#include "measure/FolderTree.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace ui {

// What a count pass kept of one row's tree.
struct KeptRow {
    quint64 rowId = 0;
    QByteArray name;
    QDateTime countedAt;  // in any time spec; shown in local time
    std::shared_ptr<const measure::FolderTree> tree;
};

// The trees kept of the table's folder, a row's from the last pass that counted it. A change
// of folder drops them; nothing is saved. A row is found, and the folders' bytes summed, without
// a look at every row: a pass keeps a row at a time, and a folder may have tens of thousands.
class KeptCount {
public:
    QByteArray folder;
    quint64 version = 0;  // raised by every change, so a window can tell it is out of date

    // The row's tree replaces what was kept of it before.
    void keep(KeptRow row);
    // What was kept of these rows goes (their folders went); false when none was kept.
    bool drop(const std::vector<quint64>& rowIds);
    const KeptRow* rowOf(quint64 id) const;
    // What the kept folders take, the row `except` aside.
    int64_t folderBytes(quint64 except = 0) const;

private:
    std::vector<KeptRow> rows_;
    std::unordered_map<quint64, size_t> positions_;
    int64_t folderBytes_ = 0;
};

// The budget every kept tree of a folder shares.
inline constexpr int64_t kKeptTreeBudget = int64_t{512} << 20;

// An entry at the top of the breakdown: a row (counted or not), a hidden subfolder, or the
// files lying in the chosen folder.
struct BreakdownTop {
    enum class Kind { Row, HiddenFolder, OwnFiles };
    Kind kind = Kind::Row;
    QByteArray name;                                  // raw
    std::shared_ptr<const measure::FolderTree> tree;  // null: not counted
    QDateTime countedAt;
};

class BreakdownModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column {
        kNameColumn,
        kBytesColumn,
        kMbColumn,
        kParentShareColumn,
        kWholeShareColumn,
        kFilesColumn,
        kNoteColumn
    };
    static constexpr int kColumns = 7;
    // The size in the measure shown (qint64), -1 when not counted; the share of the parent in
    // thousandths (int), for the bar.
    static constexpr int kBytesRole = Qt::UserRole + 1;
    static constexpr int kPermilleRole = Qt::UserRole + 2;

    enum class Kind { Folder, OwnFiles, Uncounted };
    // What an entry stands for: a kept folder, the files directly in one, or a row not counted.
    struct Place {
        Kind kind = Kind::Uncounted;
        const measure::FolderTree* tree = nullptr;
        measure::FolderTree::Index node = 0;
        int top = -1;
    };

    explicit BreakdownModel(QObject* parent = nullptr);

    void setTops(std::vector<BreakdownTop> tops);
    const std::vector<BreakdownTop>& tops() const { return tops_; }
    bool onDisk() const { return onDisk_; }
    // Orders every entry again by the measure; the view keeps its expansion and selection.
    void setOnDisk(bool onDisk);
    Place placeOf(const QModelIndex& index) const;
    // A kept folder whose subfolders the budget left out, not counted again yet.
    bool needsCounting(const QModelIndex& index) const;
    // The folder at `index` counted again (`tree`, its own, of the same folder): its entries
    // are the new tree's from now on; its own figures stay those of the pass.
    void graft(const QModelIndex& index, std::shared_ptr<const measure::FolderTree> tree);
    // The sum of the entries at the top, in the measure shown: the whole the shares are of.
    int64_t wholeBytes() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Item {
        Kind kind = Kind::Uncounted;
        int top = -1;
        const measure::FolderTree* tree = nullptr;  // the tree `node` is of
        measure::FolderTree::Index node = 0;
        int graft = -1;   // the folder counted again: grafts_'s tree holds its entries
        int parent = -1;  // item, -1 at the top
        int row = 0;      // among its parent's children
        bool built = false;
        std::vector<int> children;
    };
    void ensureChildren(int item) const;
    std::vector<int> makeChildren(int item) const;
    void sortChildren(std::vector<int>& children) const;
    measure::TreeFigures figuresOf(const Item& item) const;
    bool counted(const Item& item) const { return item.kind != Kind::Uncounted; }
    int64_t bytesOf(const Item& item) const;
    int64_t parentBytesOf(const Item& item) const;
    QString nameOf(const Item& item) const;
    QString noteOf(const Item& item) const;
    int itemOf(const QModelIndex& index) const;

    std::vector<BreakdownTop> tops_;
    std::vector<std::shared_ptr<const measure::FolderTree>> grafts_;
    mutable std::vector<Item> items_;
    mutable std::vector<int> topItems_;
    bool onDisk_ = true;
};

// A share as "12.3%" (regional decimal separator); empty when the whole is 0.
QString ShareText(int64_t part, int64_t whole);

}  // namespace ui
