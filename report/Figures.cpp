#include "report/Figures.h"

#include "report/NumberText.h"

#include <QStringList>

namespace report {
int RowMark(int64_t bytes, bool limitTest, int limitMb)
{
    if (!limitTest)
        return kMarkNone;
    return bytes > static_cast<int64_t>(limitMb) * kBytesPerMb ? kMarkOver : kMarkOk;
}

FigureCells FigureTexts(int64_t bytes, int64_t files)
{
    return {GroupedNumberText(bytes, 0, 15, 0), GroupedNumberText(bytes, 10, 11, 0),
            GroupedNumberText(bytes, 20, 7, 0), GroupedNumberText(bytes, 30, 6, 2),
            GroupedNumberText(files, 0, 8, 0)};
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

SizeKey SizeKeyOf(const QString& kbCell)
{
    if (kbCell.isEmpty())
        return std::nullopt;
    return ReadFigure(kbCell);
}

int CompareBySize(const SizeKey& a, const SizeKey& b, SizeDirection direction)
{
    // Ascending, a row never counted first; the larger-first order is its mirror image.
    const auto ascending = [](const SizeKey& x, const SizeKey& y) {
        if (x == y)
            return 0;
        if (!x || !y)
            return x ? 1 : -1;
        return *x < *y ? -1 : 1;
    };
    return direction == SizeDirection::LargerFirst ? ascending(b, a) : ascending(a, b);
}

}  // namespace report
