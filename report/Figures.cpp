/*
 * Turns a row's byte total and file count into cell texts, a mark against the size limit, and a
 * sort key. Nothing is kept between calls, so the functions can be called in any order. The cell
 * texts are for display: the size ordering goes from SizeKeyOf to CompareBySize and works on
 * numbers throughout.
 */
#include "report/Figures.h"

#include "report/NumberText.h"

#include <QStringList>

namespace report {
int RowMark(int64_t bytes, bool whole, bool limitTest, int limitMb)
{
    if (!limitTest)
        return kMarkNone;
    // What was read is already over the limit, so this is settled before `whole` is looked at. The
    // limit itself still passes: with limitMb 1, 1,048,576 bytes is within and 1,048,577 is over.
    if (bytes > static_cast<int64_t>(limitMb) * kBytesPerMb)
        return kMarkOver;
    return whole ? kMarkOk : kMarkNone;
}

QString FigureText(int64_t bytes, int64_t files, int cell)
{
    switch (cell) {
    case 0:
        return GroupedNumberText(bytes, 0, 15, 0);
    case 1:
        return GroupedNumberText(bytes, 10, 11, 0);
    case 2:
        return GroupedNumberText(bytes, 20, 7, 0);
    case 3:
        return GroupedNumberText(bytes, 30, 6, 2);
    default:
        return GroupedNumberText(files, 0, 8, 0);
    }
}

FigureCells FigureTexts(int64_t bytes, int64_t files)
{
    FigureCells cells;
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = FigureText(bytes, files, static_cast<int>(i));
    return cells;
}

namespace {

QStringList PartialReasons(const measure::CountTotals& totals)
{
    QStringList reasons;
    if (totals.unreadableFolders > 0)
        reasons << QStringLiteral("読み取れないフォルダが %1 個あります（数えていません）")
                       .arg(totals.unreadableFolders);
    if (totals.unexaminedEntries > 0)
        reasons << QStringLiteral("調べられない項目が %1 個あります（数えていません）")
                       .arg(totals.unexaminedEntries);
    if (totals.changedDuringCount)
        reasons << QStringLiteral("集計中にフォルダが移動または削除されました（集計後の状態とは異なります）");
    if (totals.saturated)
        reasons << QStringLiteral("合計が大きすぎて表せません（表せる最大の値で止めています）");
    return reasons;
}

}  // namespace

QString PartialTip(const measure::CountTotals& totals)
{
    return PartialReasons(totals).join(QLatin1Char('\n'));
}

SizeKey SizeKeyOf(std::optional<int64_t> bytes)
{
    if (!bytes)
        return std::nullopt;
    // Halves away from zero, as the KB cell rounds; no sum can overflow on the way.
    const int64_t kb = *bytes / 1024;
    // The remainder takes the sign of the bytes: 1,536 gives 1 and 512, so 2; -1,536 gives -1 and
    // -512, so -2; 1,535 stays 1.
    const int64_t rest = *bytes % 1024;
    return rest >= 512 ? kb + 1 : rest <= -512 ? kb - 1 : kb;
}

int CompareBySize(const SizeKey& a, const SizeKey& b, SizeDirection direction)
{
    // Ascending, a row never counted first; the larger-first order is its mirror image.
    const auto ascending = [](const SizeKey& x, const SizeKey& y) {
        if (x == y)
            return 0;
        // Two absent keys compared equal above, so exactly one is absent here.
        if (!x || !y)
            return x ? 1 : -1;
        return *x < *y ? -1 : 1;
    };
    return direction == SizeDirection::LargerFirst ? ascending(b, a) : ascending(a, b);
}

}  // namespace report
