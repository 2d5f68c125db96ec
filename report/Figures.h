#pragma once
// A counted row's figures as the table, the reports and the orderings use them: the five
// figure texts, the mark against the size limit, and the size key that the size orderings
// compare.
#include "measure/CountFolder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace report {

inline constexpr int kMarkNone = 0;
inline constexpr int kMarkOk = 1;
inline constexpr int kMarkOver = 2;

// The figure cells, in the order of the table's columns 1 to 5.
using FigureCells = std::array<QString, 5>;
inline constexpr int kBytesCell = 0;
inline constexpr int kKbCell = 1;
inline constexpr int kFilesCell = 4;

// The size limit's unit.
inline constexpr int64_t kBytesPerMb = 1'048'576;

// The mark of a byte total against the size limit: 0 when the test is off, else 2 when the
// total is over limitMb * 1,048,576 bytes (64-bit), 1 otherwise.
int RowMark(int64_t bytes, bool limitTest, int limitMb);

// The five figure cells of a byte total and a file count; the selection total shows the same.
FigureCells FigureTexts(int64_t bytes, int64_t files);

// Why a row's figures are not its whole tree's (measure::CountTotals::whole()), one reason a
// line; empty for a row counted whole. The row's tooltip and what a screen reader says of it.
QString PartialTip(const measure::CountTotals& totals);

// A row's KB figure as the size orderings read it: its KB cell read back (ReadFigure), or
// nothing for a row that was never counted (an empty cell). Throws platform::PlatformError when
// the cell does not read back.
using SizeKey = std::optional<int64_t>;
SizeKey SizeKeyOf(const QString& kbCell);

// The two size orderings, numbered as the ordering buttons number them.
enum class SizeDirection { LargerFirst = 1, SmallerFirst = 2 };

// The size-ordering comparison of two rows' KB figures. Rows never counted come after every
// counted row in the order larger-first and before them in the order smaller-first. Negative
// when `a` comes first; equal figures compare equal. The figures are compared as numbers, so
// sizes whose KB text outgrows its field still order right.
int CompareBySize(const SizeKey& a, const SizeKey& b, SizeDirection direction);

}  // namespace report
