#pragma once
// A counted row's figures as the table, the reports and the orderings use them: the numbers a
// count found, the five figure texts made from them where a person reads them, the mark
// against the size limit, and the size key that the size orderings compare.
#include "measure/CountFolder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace report {

inline constexpr int kMarkNone = 0;
inline constexpr int kMarkOk = 1;
inline constexpr int kMarkOver = 2;

// What one count found for a row, in the measure it is shown in.
struct RowFigures {
    int64_t bytes = 0;
    int64_t files = 0;
    bool whole = true;  // every folder of the tree was read
    bool operator==(const RowFigures&) const = default;
};

// The figure cells, in the order of the table's columns 1 to 5.
using FigureCells = std::array<QString, 5>;
inline constexpr int kBytesCell = 0;
inline constexpr int kKbCell = 1;
inline constexpr int kFilesCell = 4;

// The size limit's unit.
inline constexpr int64_t kBytesPerMb = 1'048'576;

// The mark of a byte total against the size limit: 0 when the test is off; 2 when the total is
// over limitMb * 1,048,576 bytes (64-bit), even when only part of the tree could be read; 1
// when it is within the limit and `whole`; 0 for a part within it, which says nothing of the whole.
int RowMark(int64_t bytes, bool whole, bool limitTest, int limitMb);

// The five figure cells of a byte total and a file count, in the regional settings in force;
// the selection total shows the same. FigureText is the one cell numbered `cell` (0 to 4).
FigureCells FigureTexts(int64_t bytes, int64_t files);
QString FigureText(int64_t bytes, int64_t files, int cell);

// Why a row's figures are not its whole tree's (measure::CountTotals::whole()), one reason a
// line; empty for a row counted whole. The row's tooltip and what a screen reader says of it.
QString PartialTip(const measure::CountTotals& totals);

// A row's KB figure as the size orderings read it: the bytes rounded to whole KB, as the KB
// cell shows them, or nothing for a row not counted.
using SizeKey = std::optional<int64_t>;
SizeKey SizeKeyOf(std::optional<int64_t> bytes);

// The two size orderings, numbered as the ordering buttons number them.
enum class SizeDirection { LargerFirst = 1, SmallerFirst = 2 };

// The size-ordering comparison of two rows' KB figures. Rows never counted come after every
// counted row in the order larger-first and before them in the order smaller-first. Negative
// when `a` comes first; equal figures compare equal. The figures are compared as numbers, so
// sizes whose KB text outgrows its field still order right.
int CompareBySize(const SizeKey& a, const SizeKey& b, SizeDirection direction);

}  // namespace report
