#pragma once
// Tab stops that line up the columns of tab-separated text (result lists, comparisons): one
// stop per column, as wide as that column's widest field plus a gap, so that a long name
// widens its own column only; a column of figures gets a right stop, its figures ending at
// its right edge.
#include <QFontMetricsF>
#include <QList>
#include <QStringView>
#include <QTextOption>
#include <vector>

namespace ui {

class LineView;

// A column's fields as measured so far.
struct TextColumn {
    qreal widest = 0;
    qsizetype figures = 0;  // fields that are figures ("1,234", "-5.0", "+12.5%")
    qsizetype words = 0;    // other fields that are not empty
};

// Whether a field is a figure: digits with group and decimal separators, a sign before and a
// per cent sign after at most.
bool IsFigure(QStringView field);

// Whether a column is one of figures (more figures than other fields): its stop is a right one.
bool IsFigureColumn(const TextColumn& column);

// Adds the fields of one line (split at its tabs) to `columns`, which has one entry per column
// of the text. No stop follows the last column; its width is what a window needs to show it
// unwrapped.
void AddLineFields(QStringView line, const QFontMetricsF& metrics, std::vector<TextColumn>& columns);

// The stops for the tabs before the second column and after: left stops, right ones for the
// columns mostly of figures; `gap` between columns.
QList<QTextOption::Tab> ColumnTabs(const std::vector<TextColumn>& columns, qreal gap);

// Where each column after the first starts (a figure column's figures end at its stop, its
// room starts here), so that a field wrapped onto a line of its own goes on under its column.
// The last entry is where the last column starts.
QList<qreal> ColumnLefts(const std::vector<TextColumn>& columns, qreal gap);

// Sets the stops of `view`'s text: one per column of its tabbed lines, two blanks between
// columns, and the width to lay those lines out at the least (every column but the last, and
// room for some of the last); a text without tabs gets the default stops. Returns the width the
// columns ask for, the last one whole; 0 for a text without tabs.
qreal SetColumnStops(LineView& view);

}  // namespace ui
