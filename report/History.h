#pragma once
// Sizes over time: many result lists joined into one table, a folder a row and a list a column,
// the lists in the order of the dates their title lines give. QtCore only: the command line
// reads the lists without a display, the chart draws from the table, and the tests need no
// window.
#include "report/ResultList.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

namespace report {

// A cell of the table: the folder's bytes, or one of these where there is no figure.
inline constexpr int64_t kNotInList = -1;  // the list does not hold the folder
inline constexpr int64_t kNotWhole = -2;   // held, but not counted: a gap, not 0

struct HistoryRow {
    QByteArray folder;           // the name in the newest list holding it, without the unreadable sign
    QByteArray path;             // what joins the lists
    std::vector<int64_t> bytes;  // one cell per list, oldest first
    // Per cell: its figure is of a tree not read whole (` ※`), a lower bound. Cells past its
    // end are whole.
    std::vector<bool> partial;
    bool partialAt(size_t column) const { return column < partial.size() && partial[column]; }
};

struct HistoryColumn {
    QDateTime when;        // invalid when neither the title line nor the file name tells it
    QByteArray name;       // "yyyy-MM-dd hh:mm:ss", or the title's date text when not understood
    QByteArray title;      // the list's title line
    QByteArray topFolder;  // the folder its rows lie in; empty for a list of no rows
    QByteArray source;     // the file it was read from
    bool onDisk = true;
};

struct History {
    std::vector<HistoryColumn> columns;  // oldest first
    std::vector<HistoryRow> rows;        // largest in the newest list first
    QList<QByteArray> warnings;          // mixed measures, several top folders, dates not read
};

// The date and time a list's title line names, read in the user's regional formats, else from
// a saved list's file name (YYYY-MMDD_hhmmss), else in the formats of a few other regions (a
// list written elsewhere). Invalid when none fits.
QDateTime ListDateTime(const QByteArray& title, const QByteArray& fileName);

// Joins lists one by one, holding only the table: each list's rows are let go once added.
class HistoryJoin {
public:
    void add(const ResultList& list, const QByteArray& source);
    // The table, columns ordered by date (lists of the same time, and those of no known time,
    // keep the order they were added in, the latter first) and rows by their last figure.
    History finish();

private:
    std::vector<HistoryColumn> columns_;
    std::vector<HistoryRow> rows_;
    QHash<QByteArray, std::vector<size_t>> rowsOfPath_;  // the n-th row of a path in a list joins the n-th
    std::vector<size_t> nameColumn_;                     // per row: the column its name was taken from
};

// The table as text lines: a title line, the warnings, the column line (Folder, Path, one
// column per list named by its date and time), one tab-separated line per folder in bytes,
// empty where a list has no figure for it, "≥" before a figure of a tree not read whole.
QList<QByteArray> HistoryLines(const History& history);

// The lists that the given paths name: a file is read as a result list; a folder gives every
// saved list in it (YYYY-MMDD_hhmmss.txt or its numbered form _N.txt; files of other names are
// passed over, and a file of that name that is no result list at all is noted and passed over).
// `wait` is for the files named (a FIFO named waits for its writer); in a folder nothing waits.
struct HistoryRead {
    History history;
    QString failure;       // why no table could be made; empty when it was
    QList<QString> notes;  // files passed over
};
HistoryRead ReadHistory(const QList<QByteArray>& paths,
                        platform::FileReader::Wait wait = platform::FileReader::Wait::No);

// The names of the saved lists in `folder` whose rows lie in `countedFolder`, in name order
// (which is the order they were saved in); lists of no rows and files that are no list are left
// out.
QList<QByteArray> SavedListsOf(const QByteArray& folder, const QByteArray& countedFolder);

// True when `name` is a file name an unattended run saves its list under.
bool IsSavedListName(const QByteArray& name);

}  // namespace report
