#pragma once
// The folder table ListView1: one row per listed subfolder with its mark and five figure
// cells, shown in a report view. The model owns the rows; the view owns the model and the
// name-sort mode. Figures live here only as text; code that needs a number reads it back.
//
// Each row has an identity that lasts as long as the row: code that keeps a row across
// message processing (the count pass) keeps its identity and finds the row again by it,
// since an ordering can move rows and a change of folder removes them all.
#include "measure/CountFolder.h"
#include "report/Figures.h"
#include "ui/FolderPath.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ui {

inline constexpr int kColumnCount = 6;
inline constexpr std::array<int, kColumnCount> kColumnWidths = {200, 104, 88, 64, 56, 80};

struct FolderRow {
    quint64 id = 0;               // identity, unique within the program's run
    QByteArray name;              // the subfolder's name, raw bytes as the directory search gives them
    QString display;              // the name for the eye (platform::DisplayText)
    int mark = 0;                 // 0 not tested, 1 within the limit, 2 over
    report::FigureCells cells;    // empty until a count pass writes all five together
    measure::CountTotals totals;  // what the last count found; not whole: the sign and its reasons
    int64_t shareBytes = -1;      // the Bytes cell as read back when written, for the share bar; -1 none
};

// The orderings a click on a column header asks for.
enum class HeaderOrder { Name, Size };

// A counted row's share of the largest row's bytes, in percent (0 to 100); -1 when the row or
// every row is uncounted or empty.
int SharePercent(int64_t bytes, int64_t largest);

// The text a screen reader gives a row's name cell: its mark's word ("OK", "Over") first.
QString NameCellSpeech(const FolderRow& row);

// The sign beside the name of a row whose figures are not its whole tree's, and its tooltip
// (report::PartialTip).
inline constexpr char16_t kUnreadableSign[] = u" ※";

class FolderTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FolderTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const FolderRow& row(int position) const { return rows_[static_cast<size_t>(position)]; }
    // The current position of the row with this identity; -1 when the row is gone.
    int positionOf(quint64 id) const;
    // Raised by every removal of the rows: a row of an older generation is gone.
    quint64 generation() const { return generation_; }
    // The largest Bytes figure of the counted rows; -1 while none is counted.
    int64_t largestBytes() const { return largest_; }
    // The identities of the rows, in their order.
    std::vector<quint64> idsInOrder() const;

    void removeAllRows();
    void appendRows(const std::vector<QByteArray>& names);
    void setMark(int position, int mark);
    void setFigures(int position, int mark, const report::FigureCells& cells,
                    const measure::CountTotals& totals = {});

    // Orders the rows once (stable), moving selection and current row with them.
    // `before(a, b)` is true when the row at position a is to come before the row at b.
    template <class Before>
    void sortPositions(Before before);
    void sortByName();

private:
    void applyOrder(const std::vector<int>& order);
    void findLargest();

    std::vector<FolderRow> rows_;
    std::vector<int> positions_;  // position of the row whose id is firstId_ + index
    quint64 firstId_ = 1;
    quint64 nextId_ = 1;
    quint64 generation_ = 0;
    int64_t largest_ = -1;
    std::array<QIcon, 3> markIcons_;
};

class FolderTable : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTable(QWidget* parent = nullptr);

    FolderTableModel* folderModel() const { return model_; }
    int rowCount() const { return model_->rowCount(); }
    const FolderRow& rowAt(int position) const { return model_->row(position); }
    bool isRowSelected(int position) const;

    // On: the rows are kept in name order (switching it on sorts them). Setting the mode to the
    // value it has does nothing.
    bool nameSortMode() const { return nameSort_; }
    void setNameSortMode(bool on);

    // On: the current row is framed even while the table does not have the keyboard focus
    // (a count pass shows the row it walks so).
    bool currentRowFramed() const { return currentFramed_; }
    void setCurrentRowFramed(bool on);

    // The ordering in force, shown by the header's sort sign: on the name column, or on the size
    // column last clicked (the Bytes column until one is).
    void showOrder(HeaderOrder order, bool largerFirst);

signals:
    // A click on the name header or on one of the four size headers; the file-count header
    // orders nothing. `again`: the click was on the size header that shows the ordering.
    void orderClicked(ui::HeaderOrder order, bool again);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;

private:
    void headerClicked(int section);
    void showSortSign();

    FolderTableModel* model_;
    bool nameSort_ = true;
    bool currentFramed_ = false;
    HeaderOrder shownOrder_ = HeaderOrder::Name;
    bool largerFirst_ = true;
    int sizeSection_ = 1;
};

// Removes every row and sets the six column widths.
void ResetFolderTable(FolderTable* table);

// measure::SubfolderNames as raw bytes: the names of `folder`'s subfolders, hidden ones and
// "." / ".." left out, in the folder's order.
std::vector<QByteArray> SubfolderNameBytes(const QByteArray& folder);

// Appends one row for each subfolder of `folder` that is neither hidden nor "." / "..".
// `folder` has no trailing '/'; the root is given as "". With name-sort mode on, the table
// ends in name order after one sort.
void ListSubFolders(const QByteArray& folder, FolderTable* table);

// A row's KB figure as the size orderings read it (report::SizeKeyOf).
report::SizeKey SizeKeyOf(const FolderRow& row);

template <class Before>
void FolderTableModel::sortPositions(Before before)
{
    std::vector<int> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), before);
    applyOrder(order);
}

}  // namespace ui
