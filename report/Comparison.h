#pragma once
// Comparing two result lists: one line for every folder found in either list, the largest
// growth first, whichever locale wrote their figures and whichever measure they were counted in.
// QtCore only: the command line compares without a display, and the tests without a window.
#include "report/ResultList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace report {

enum class ChangeKind {
    Grown,
    Shrunk,
    Unchanged,
    Added,       // only in the newer list
    Removed,     // only in the older list
    NotCounted,  // in both, not counted in one of them; or not read whole and its direction not known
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
    // holds the folder did not count it, or both sides' figures are lower bounds.
    std::optional<int64_t> byteChange;
    // A side's figures are of a tree not read whole (` ※`): lower bounds, shown as "≥". Then
    // the change is a bound too: at least byteChange when only the newer side is one, at most
    // it when only the older side is.
    bool oldPartial = false;
    bool newPartial = false;
};

// Every folder of either list, matched by path (the n-th row of a path in one list with the
// n-th of that path in the other), ordered by the change in bytes, largest growth first, then
// the folders whose change is not known; equal changes by path.
std::vector<FolderChange> CompareResultLists(const ResultList& older, const ResultList& newer);

// The comparison as text lines: the two title lines, a warning line when the lists were
// counted in different measures, the column line, then one tab-separated line per folder:
// mark of change, folder, old bytes, new bytes, change in bytes, change in per cent (one
// decimal, the regional decimal separator), old and new file counts, path. A field that a
// list does not hold is empty. A side not read whole has its figures after "≥" and the mark
// " ※" after the mark of change; the change is then "≥N" or "≤N" (a bound), or, both sides
// being bounds, not known (mark "※" alone).
QList<QByteArray> ComparisonLines(const ResultList& older, const ResultList& newer);

// The caption of a comparison's viewer.
QString ComparisonCaption();

}  // namespace report
