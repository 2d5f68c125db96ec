#pragma once
// The folder table ListView1: one row per listed subfolder with its mark and five figure
// cells, shown in a report view. The model owns the rows; the view owns the model and the
// name-sort mode. A row keeps the numbers its last count found and which pass made them; the
// cells' texts are made from them when they are shown, in the regional settings then in force.
//
// The rows the last pass counted are current. Any other counted row (a pass stopped before it,
// or one started since) still shows its earlier count, greyed, in the last pass's measure (a
// count gives both), with "前回の集計" and the measure and time; it has no mark, no share bar,
// and the orderings, totals and reports take it as not counted.
//
// The rows follow the folder: a subfolder made there gets a row (not counted, and marked as
// new), and the row of one removed or moved away goes. A row whose folder a pass finds gone
// when it comes to count it is marked so and gets no figures.
//
// Each row has an identity that lasts as long as the row: code that keeps a row across
// message processing (the count pass) keeps its identity and finds the row again by it,
// since an ordering can move rows, a folder that goes takes its row, and a change of folder
// removes them all.
#include "measure/CountFolder.h"
#include "report/Figures.h"
#include "ui/FolderPath.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QString>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ui {

inline constexpr int kColumnCount = 6;
inline constexpr std::array<int, kColumnCount> kColumnWidths = {200, 104, 88, 64, 56, 80};

// A count pass, as the rows it counted remember it.
struct PassStamp {
    quint64 number = 0;  // 0: no pass yet
    bool onDisk = true;  // its measure
    QDateTime started;
    bool operator==(const PassStamp&) const = default;
};

// What a row's last count found, and the pass that made it.
struct RowCount {
    measure::CountTotals totals;
    PassStamp pass;
};

struct FolderRow {
    quint64 id = 0;                 // identity, unique within the program's run
    QByteArray name;                // the subfolder's name, raw bytes as the directory search gives them
    QString display;                // the name for the eye (platform::DisplayText)
    int mark = 0;                   // 0 not tested, 1 within the limit, 2 over
    std::optional<RowCount> count;  // nothing until a pass counts the row
    bool appeared = false;          // made after the folder was listed, and not counted since
    bool gone = false;              // not there when the last pass came to count it
};

// The figures a row's count found in one measure (the count gives both).
report::RowFigures FiguresOf(const RowCount& count, bool onDisk);

// The orderings a click on a column header asks for.
enum class HeaderOrder { Name, Size };

// `bytes` as a share of `whole`, in percent (0 to 100); -1 when the row is uncounted or the
// whole is empty. The share bar is measured against the largest row (it reads best); the per
// cent a person is told is of the sum of the counted rows.
int SharePercent(int64_t bytes, int64_t whole);

// What the per-cent figures are a share of, said once (the Bytes header's tooltip and the
// table's accessible description).
inline constexpr char16_t kShareMeaning[] =
    u"割合は集計した行の合計に対するものです（棒の長さは最も大きい行に対する比）";

// The sign beside the name of a row whose figures are not its whole tree's, and its tooltip
// (report::PartialTip).
inline constexpr char16_t kUnreadableSign[] = u" ※";
// The sign beside the name of a row whose figures are of an earlier pass.
inline constexpr char16_t kEarlierSign[] = u"（前回）";
// The signs beside the name of a row made since the folder was listed, and of one whose folder
// was gone when the pass came to count it.
inline constexpr char16_t kNewSign[] = u"（新規）";
inline constexpr char16_t kGoneSign[] = u"（見つかりません）";

class FolderTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FolderTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const FolderRow& row(int position) const { return rows_[static_cast<size_t>(position)]; }
    // The pass the current figures are of: the last one started.
    const PassStamp& lastPass() const { return lastPass_; }
    // True when the last pass counted the row.
    bool isCurrent(const FolderRow& row) const { return row.count && row.count->pass == lastPass_; }
    // The number a figure column shows of the row (bytes in the measure, or files); nothing
    // for a row never counted.
    std::optional<int64_t> figureValue(int position, int column) const;
    // The row's figures when the last pass counted it; nothing otherwise.
    std::optional<report::RowFigures> currentFigures(int position) const;
    // The figures the row shows, in the last pass's measure: its own count's, of that pass or
    // an earlier one; nothing for a row never counted.
    std::optional<report::RowFigures> shownFigures(const FolderRow& row) const;
    // The five cells as they read now; empty for a row never counted.
    report::FigureCells shownCells(const FolderRow& row) const;
    // What a person is told of a row's figures from an earlier pass; empty for any other row.
    QString earlierTip(const FolderRow& row) const;
    // What a person is told of a new row or of one whose folder was gone; empty for any other.
    static QString stateTip(const FolderRow& row);
    // The text a screen reader gives a row's name cell: its mark's word ("OK", "Over") first,
    // then the name with its signs, and where its figures come from when not from the last pass.
    QString nameCellSpeech(const FolderRow& row) const;
    // The current position of the row with this identity; -1 when the row is gone.
    int positionOf(quint64 id) const;
    // Raised by every removal of all the rows (a change of folder): a row of an older
    // generation is gone. Rows that go one by one with their folders (followListing) raise
    // nothing: the others stay.
    quint64 generation() const { return generation_; }
    // The row's bytes for its share bar: -1 unless the last pass counted it.
    int64_t shareBytes(const FolderRow& row) const;
    // The largest Bytes figure of the current rows; -1 while none is counted.
    int64_t largestBytes() const { return largest_; }
    // The sum of the Bytes figures of the current rows (at most INT64_MAX); 0 while none is counted.
    int64_t sumBytes() const { return sum_; }
    // The identities of the rows, in their order.
    std::vector<quint64> idsInOrder() const;

    void removeAllRows();
    // `appeared`: the names are of folders made since the folder was listed.
    void appendRows(const std::vector<QByteArray>& names, bool appeared = false);
    // The rows as the folder's subfolders are now (`names`): the row of a name not among them
    // goes, a name without a row gets one at the end, appeared; every other row keeps its
    // identity, its place among the others and its figures. The identities of the rows that
    // went, and whether any came.
    struct Followed {
        std::vector<quint64> removed;
        bool added = false;
    };
    Followed followListing(const std::vector<QByteArray>& names);
    // A pass starts: from now on its rows are current, and every row counted before is of an
    // earlier pass, without a mark, until the pass counts it.
    void beginPass(bool onDisk, const QDateTime& started);
    void setMark(int position, int mark);
    // The row's count by the last pass begun.
    void setCount(int position, int mark, const measure::CountTotals& totals);
    // The last pass found the row's folder gone: no mark, and its figures stay what they were.
    void setGone(int position);
    // Every shown figure made again (the regional settings changed).
    void refreshFigures();

    // Orders the rows once (stable), moving selection and current row with them.
    // `before(a, b)` is true when the row at position a is to come before the row at b.
    template <class Before>
    void sortPositions(Before before);
    void sortByName();

signals:
    // The figures of the rows first to last were written or made again: their texts may be
    // wider than before.
    void figuresChanged(int first, int last);
    // Every figure is made again in new regional settings.
    void figuresRemade();
    // The largest row changed, and with it every row's share bar.
    void barsChanged();

private:
    QString figureText(const FolderRow& row, int cell) const;
    QString figureSpeech(const FolderRow& row, int cell) const;
    void applyOrder(const std::vector<int>& order);
    void findLargestAndSum();
    void removeRowsNotIn(const std::vector<QByteArray>& names, std::vector<quint64>& removed);

    std::vector<FolderRow> rows_;
    std::vector<int> positions_;  // position of the row whose id is firstId_ + index
    quint64 firstId_ = 1;
    quint64 nextId_ = 1;
    quint64 generation_ = 0;
    PassStamp lastPass_;
    int64_t largest_ = -1;
    int64_t sum_ = 0;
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
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
    void changeEvent(QEvent* event) override;

private:
    void headerClicked(int section);
    void showSortSign();
    // Widens the figure columns to the widest figure of the rows first to last; never narrower
    // than the design's widths.
    void fitFigureColumns(int first, int last);
    // True when `text` surely fits in `room` pixels without being shaped.
    bool fitsUnshaped(const QFontMetrics& metrics, const QString& text, int room);
    int advanceOf(const QFontMetrics& metrics, QChar c);
    int figurePadding() const;
    // The font or the regional settings changed: nothing measured before holds.
    void forgetFits();

    // The largest figure of a column seen to fit without shaping, and in how much room.
    struct ShownFit {
        int64_t upTo = -1;
        int room = 0;
    };

    FolderTableModel* model_;
    // The advance of each character a figure has held, in the font they were measured in, and
    // the widest digit or separator.
    std::unordered_map<char16_t, int> advances_;
    int widestDigit_ = -1;  // -1: to be measured, with the padding
    int padding_ = 0;
    QFont advancesFont_;
    std::array<ShownFit, kColumnCount> fits_{};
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

// A row's KB figure as the size orderings read it: nothing for a row the last pass did not count.
report::SizeKey SizeKeyOf(const FolderTableModel& rows, int position);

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
