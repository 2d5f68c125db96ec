#pragma once
// Comparing two result lists: one line for every folder found in either list, the largest
// growth first. A list is read back from its text alone (the title line, the column line and
// the row lines), whichever locale wrote its figures and whichever measure it was counted in.
// QtCore only: the command line compares without a display, and the tests without a window.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace ui {

// One row line of a result list. A row that was not counted has neither figure.
struct ListedFolder {
    QByteArray folder;  // the name as written, control characters as '?'
    QByteArray path;    // as written; what matches a folder from one list to the other
    std::optional<int64_t> bytes;
    std::optional<int64_t> files;
};

struct ResultList {
    QByteArray title;  // the title line: date and time, then the measure
    bool onDisk = true;
    std::vector<ListedFolder> folders;
};

// The result list that `text` holds, or nothing when it is not one this program writes. Lines
// end in CR LF as written, or in LF alone as an editor may have saved them; a leading UTF-8
// byte-order mark is passed over.
std::optional<ResultList> ParseResultList(const QByteArray& text);

// True when `start`, the first bytes of a file, begins with a result list's title line and
// column line: enough to refuse any other file before reading it whole.
bool StartsAsResultList(const QByteArray& start);

enum class ChangeKind {
    Grown,
    Shrunk,
    Unchanged,
    Added,       // only in the newer list
    Removed,     // only in the older list
    NotCounted,  // in both, not counted in one of them
};

struct FolderChange {
    ChangeKind kind = ChangeKind::Unchanged;
    QByteArray folder;
    QByteArray path;
    std::optional<int64_t> oldBytes;
    std::optional<int64_t> newBytes;
    std::optional<int64_t> oldFiles;
    std::optional<int64_t> newFiles;
    // New bytes minus old, a missing folder's bytes taken as 0; absent when a side that
    // holds the folder did not count it.
    std::optional<int64_t> byteChange;
};

// Every folder of either list, matched by path (the n-th row of a path in one list with the
// n-th of that path in the other), ordered by the change in bytes, largest growth first, then
// the folders whose change is not known; equal changes by path.
std::vector<FolderChange> CompareResultLists(const ResultList& older, const ResultList& newer);

// The comparison as text lines: the two title lines, a warning line when the lists were
// counted in different measures, the column line, then one tab-separated line per folder:
// mark of change, folder, old bytes, new bytes, change in bytes, change in per cent (one
// decimal, the regional decimal separator), old and new file counts, path. A field that a
// list does not hold is empty.
QList<QByteArray> ComparisonLines(const ResultList& older, const ResultList& newer);

// The caption of a comparison's viewer.
QString ComparisonCaption();

// A file read as a result list: the list, or the text that says why it is not one.
struct ReadResultList {
    std::optional<ResultList> list;
    QString failure;
};
ReadResultList ReadResultListFile(const QByteArray& path);

}  // namespace ui
