#include "report/Comparison.h"

#include "platform/Regional.h"

#include <QHash>
#include <algorithm>

namespace report {
namespace {

// A figure of a tree that could not be read whole is what was read: a lower bound, kept.
bool Partial(const ListedFolder& folder) { return folder.unreadable && folder.bytes.has_value(); }

ChangeKind KindOf(int64_t change)
{
    return change > 0 ? ChangeKind::Grown : change < 0 ? ChangeKind::Shrunk : ChangeKind::Unchanged;
}

FolderChange BothLists(const ListedFolder& old, const ListedFolder& now)
{
    FolderChange c{
        ChangeKind::NotCounted, now.folder, now.path, old.bytes, now.bytes, old.files, now.files, {}};
    c.oldPartial = Partial(old);
    c.newPartial = Partial(now);
    // Two lower bounds say nothing of the change between them.
    if (!old.bytes || !now.bytes || (c.oldPartial && c.newPartial))
        return c;
    // Both are at least 0, so the difference fits.
    c.byteChange = *now.bytes - *old.bytes;
    // A bound tells the direction only when it points away from zero: at least a growth, or
    // at most a shrink.
    const bool known = (!c.newPartial || *c.byteChange > 0) && (!c.oldPartial || *c.byteChange < 0);
    c.kind = known ? KindOf(*c.byteChange) : ChangeKind::NotCounted;
    return c;
}

FolderChange OlderOnly(const ListedFolder& old)
{
    FolderChange c{ChangeKind::Removed, old.folder, old.path, old.bytes, {}, old.files, {}, {}};
    c.oldPartial = Partial(old);
    if (old.bytes)
        c.byteChange = -*old.bytes;
    return c;
}

FolderChange NewerOnly(const ListedFolder& now)
{
    FolderChange c{ChangeKind::Added, now.folder, now.path, {}, now.bytes, {}, now.files, {}};
    c.newPartial = Partial(now);
    c.byteChange = now.bytes;
    return c;
}

// Known changes first, largest growth first; then by path. The sort is stable, so rows of the
// same path keep the order of their lists.
bool ComesBefore(const FolderChange& a, const FolderChange& b)
{
    if (a.byteChange.has_value() != b.byteChange.has_value())
        return a.byteChange.has_value();
    if (a.byteChange && *a.byteChange != *b.byteChange)
        return *a.byteChange > *b.byteChange;
    return a.path < b.path;
}

// ---------------------------------------------------------------------------------------------
// The comparison's text

QByteArray MarkOf(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Grown:
        return "+";
    case ChangeKind::Shrunk:
        return "-";
    case ChangeKind::Unchanged:
        return "=";
    case ChangeKind::Added:
        return QByteArrayLiteral("追加");
    case ChangeKind::Removed:
        return QByteArrayLiteral("削除");
    case ChangeKind::NotCounted:
        break;
    }
    return QByteArrayLiteral("未集計");
}

QByteArray Plain(const std::optional<int64_t>& value)
{
    return value ? QByteArray::number(*value) : QByteArray();
}

// A lower bound's figure: what was read, after "≥".
QByteArray Figure(const std::optional<int64_t>& value, bool partial)
{
    return value && partial ? "≥" + Plain(value) : Plain(value);
}

// Where the change is a bound: "≥" when only the newer side is a lower bound, "≤" when only
// the older side is.
QByteArray BoundSign(const FolderChange& c)
{
    if (c.newPartial && !c.oldPartial)
        return "≥";
    if (c.oldPartial && !c.newPartial)
        return "≤";
    return {};
}

// A change of a side not read whole: its mark and " ※", or "※" alone when its direction is not
// known.
QByteArray MarkText(const FolderChange& c)
{
    if (!c.oldPartial && !c.newPartial)
        return MarkOf(c.kind);
    return c.kind == ChangeKind::NotCounted ? QByteArrayLiteral("※") : MarkOf(c.kind) + " ※";
}

QByteArray Signed(const std::optional<int64_t>& value)
{
    if (!value)
        return {};
    return (*value > 0 ? "+" : "") + QByteArray::number(*value);
}

// The decimal digits of `value`, at least `minimum` of them.
QByteArray Digits(unsigned __int128 value, int minimum)
{
    QByteArray digits;
    do {
        digits.prepend(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0 || digits.size() < minimum);
    return digits;
}

// The change in per cent of the old bytes, to one decimal, halves away from zero; a change
// that rounds to nothing has no sign. Empty without old bytes to measure against.
QByteArray PerCent(const FolderChange& c)
{
    if (!c.byteChange || !c.oldBytes || *c.oldBytes <= 0)
        return {};
    // Tenths of a per cent; a folder that grew from a few bytes to many gigabytes goes beyond
    // 64 bits.
    const __int128 scaled = static_cast<__int128>(*c.byteChange) * 1000;
    const auto old = static_cast<unsigned __int128>(*c.oldBytes);
    const auto magnitude = static_cast<unsigned __int128>(scaled < 0 ? -scaled : scaled);
    const unsigned __int128 tenths = (magnitude * 2 + old) / (2 * old);
    const char* sign = tenths == 0 ? "" : scaled > 0 ? "+" : "-";
    const QByteArray digits = Digits(tenths, 2);
    return sign + digits.chopped(1) + platform::Regional().decimalSeparator.toUtf8() + digits.right(1);
}

QByteArray ChangeLine(const FolderChange& c)
{
    QByteArray line;
    line.reserve(c.folder.size() + c.path.size() + 96);
    const QByteArray bound = BoundSign(c);
    const QByteArray change = Signed(c.byteChange);
    const QByteArray perCent = PerCent(c);
    for (const QByteArray& field :
         {MarkText(c), c.folder, Figure(c.oldBytes, c.oldPartial), Figure(c.newBytes, c.newPartial),
          change.isEmpty() ? change : bound + change, perCent.isEmpty() ? perCent : bound + perCent,
          Figure(c.oldFiles, c.oldPartial), Figure(c.newFiles, c.newPartial)}) {
        line += field;
        line += '\t';
    }
    line += c.path;
    return line;
}

QByteArray MeasureWarning(bool olderOnDisk, bool newerOnDisk)
{
    return "警告: 前回は" + MeasureName(olderOnDisk) + "、今回は" + MeasureName(newerOnDisk) +
           "で集計した一覧です。増減には測り方の違いも含まれます。";
}

}  // namespace

std::vector<FolderChange> CompareResultLists(const ResultList& older, const ResultList& newer)
{
    QHash<QByteArray, std::vector<size_t>> newerByPath;
    for (size_t i = 0; i < newer.folders.size(); ++i)
        newerByPath[newer.folders[i].path].push_back(i);
    QHash<QByteArray, size_t> matchedOfPath;
    std::vector<bool> matched(newer.folders.size(), false);
    std::vector<FolderChange> changes;
    changes.reserve(older.folders.size() + newer.folders.size());
    for (const ListedFolder& old : older.folders) {
        const std::vector<size_t>& candidates = newerByPath.value(old.path);
        size_t& taken = matchedOfPath[old.path];
        if (taken < candidates.size()) {
            const size_t i = candidates[taken++];
            matched[i] = true;
            changes.push_back(BothLists(old, newer.folders[i]));
        } else {
            changes.push_back(OlderOnly(old));
        }
    }
    for (size_t i = 0; i < newer.folders.size(); ++i) {
        if (!matched[i])
            changes.push_back(NewerOnly(newer.folders[i]));
    }
    std::stable_sort(changes.begin(), changes.end(), ComesBefore);
    return changes;
}

QList<QByteArray> ComparisonLines(const ResultList& older, const ResultList& newer)
{
    QList<QByteArray> lines{"前回: " + older.title, "今回: " + newer.title};
    if (older.onDisk != newer.onDisk)
        lines.append(MeasureWarning(older.onDisk, newer.onDisk));
    lines.append(
        QByteArrayLiteral("Change\tFolder\tOldBytes\tNewBytes\tDiffBytes\tDiff%\tOldCount\tNewCount\tPath"));
    for (const FolderChange& change : CompareResultLists(older, newer))
        lines.append(ChangeLine(change));
    return lines;
}

QString ComparisonCaption() { return QStringLiteral("前回と比較"); }

}  // namespace report
