#include "ui/ListComparison.h"

#include "platform/DisplayName.h"
#include "platform/PlatformError.h"
#include "platform/Regional.h"
#include "platform/WholeFile.h"
#include "ui/ResultListFormat.h"

#include <QByteArrayView>
#include <QHash>
#include <algorithm>
#include <array>
#include <limits>

namespace ui {
namespace {

// A row line's fields: mark, folder, Bytes, KB, MB, GB, Count, path.
constexpr qsizetype kFieldCount = 8;
// The title and column lines of a list are far shorter than this.
constexpr qsizetype kStartBytes = qsizetype{64} * 1024;

QByteArrayView WithoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
}

// The text's lines without their ends (CR LF or LF). Empty lines at the end, which an editor
// may have added, are dropped.
std::vector<QByteArrayView> LinesOf(QByteArrayView text)
{
    std::vector<QByteArrayView> lines;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    }
    while (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

// The measure a title line names, or nothing when it is no title line: some date-and-time
// text, then the measure's name in its brackets.
std::optional<bool> TitleMeasure(QByteArrayView line)
{
    for (const bool onDisk : {true, false}) {
        const QByteArray end = TitleMeasureText(onDisk);
        if (line.size() > end.size() && line.endsWith(end))
            return onDisk;
    }
    return std::nullopt;
}

bool AllDigits(QByteArrayView field)
{
    return !field.isEmpty() &&
           std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number of ASCII digits that fits a signed 64-bit integer.
std::optional<int64_t> Figure(QByteArrayView field)
{
    if (!AllDigits(field))
        return std::nullopt;
    int64_t value = 0;
    for (const char c : field) {
        const int digit = c - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsMark(QByteArrayView mark)
{
    return mark == "*" || ((mark.startsWith("[ OK (") || mark.startsWith("[Over(")) && mark.endsWith("MB)]"));
}

// The GB figure keeps the decimal separator of the locale that wrote it, whatever it is.
bool IsGigabyteFigure(QByteArrayView field)
{
    return !field.isEmpty() && field.front() >= '0' && field.front() <= '9';
}

// The line's tab-separated fields, when it has exactly kFieldCount of them.
std::optional<std::array<QByteArrayView, kFieldCount>> FieldsOf(QByteArrayView line)
{
    std::array<QByteArrayView, kFieldCount> fields;
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        const qsizetype tab = line.indexOf('\t');
        if (tab < 0)
            return std::nullopt;
        fields[i] = line.first(tab);
        line = line.sliced(tab + 1);
    }
    if (line.contains('\t'))
        return std::nullopt;
    fields.back() = line;
    return fields;
}

std::optional<ListedFolder> RowOf(QByteArrayView line)
{
    const auto fields = FieldsOf(line);
    if (!fields)
        return std::nullopt;
    const auto& f = *fields;
    if (!IsMark(f[0]) || f[1].isEmpty() || !f[7].startsWith('/'))
        return std::nullopt;
    ListedFolder row{f[1].toByteArray(), f[7].toByteArray(), std::nullopt, std::nullopt};
    if (std::all_of(f.begin() + 2, f.begin() + 7, [](QByteArrayView figure) { return figure.isEmpty(); }))
        return row;  // not counted
    row.bytes = Figure(f[2]);
    row.files = Figure(f[6]);
    if (!row.bytes || !row.files || !AllDigits(f[3]) || !AllDigits(f[4]) || !IsGigabyteFigure(f[5]))
        return std::nullopt;
    return row;
}

// ---------------------------------------------------------------------------------------------
// The comparison

FolderChange BothLists(const ListedFolder& old, const ListedFolder& now)
{
    FolderChange c{
        ChangeKind::NotCounted, now.folder, now.path, old.bytes, now.bytes, old.files, now.files, {}};
    if (!old.bytes || !now.bytes)
        return c;
    // Both are at least 0, so the difference fits.
    c.byteChange = *now.bytes - *old.bytes;
    c.kind = *c.byteChange > 0   ? ChangeKind::Grown
             : *c.byteChange < 0 ? ChangeKind::Shrunk
                                 : ChangeKind::Unchanged;
    return c;
}

FolderChange OlderOnly(const ListedFolder& old)
{
    FolderChange c{ChangeKind::Removed, old.folder, old.path, old.bytes, {}, old.files, {}, {}};
    if (old.bytes)
        c.byteChange = -*old.bytes;
    return c;
}

FolderChange NewerOnly(const ListedFolder& now)
{
    return {ChangeKind::Added, now.folder, now.path, {}, now.bytes, {}, now.files, now.bytes};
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
    for (const QByteArray& field : {MarkOf(c.kind), c.folder, Plain(c.oldBytes), Plain(c.newBytes),
                                    Signed(c.byteChange), PerCent(c), Plain(c.oldFiles), Plain(c.newFiles)}) {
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

QString NotAResultListText(const QByteArray& path)
{
    return QStringLiteral("%1 は結果一覧ではありません").arg(platform::NameForMessage(path));
}

// The file's first bytes, or its whole text, or why it cannot be read.
std::optional<QString> Read(const QByteArray& path, qsizetype limit, QByteArray& bytes)
{
    switch (platform::ReadFileStart(path, limit, bytes)) {
    case platform::ReadResult::Read:
        return std::nullopt;
    case platform::ReadResult::CannotOpen:
        return platform::CannotOpenFileText(platform::NameForMessage(path));
    case platform::ReadResult::ReadFailed:
        break;
    }
    return QStringLiteral("%1: %2").arg(platform::NameForMessage(path), platform::StreamReadErrorText());
}

}  // namespace

std::optional<ResultList> ParseResultList(const QByteArray& text)
{
    const std::vector<QByteArrayView> lines = LinesOf(WithoutByteOrderMark(text));
    if (lines.size() < 2 || lines[1] != ResultListColumnLine())
        return std::nullopt;
    const std::optional<bool> onDisk = TitleMeasure(lines[0]);
    if (!onDisk)
        return std::nullopt;
    ResultList list{lines[0].toByteArray(), *onDisk, {}};
    list.folders.reserve(lines.size() - 2);
    for (size_t i = 2; i < lines.size(); ++i) {
        std::optional<ListedFolder> row = RowOf(lines[i]);
        if (!row)
            return std::nullopt;
        list.folders.push_back(std::move(*row));
    }
    return list;
}

bool StartsAsResultList(const QByteArray& start)
{
    const QByteArrayView text = WithoutByteOrderMark(start);
    const qsizetype titleEnd = text.indexOf('\n');
    if (titleEnd < 0)
        return false;
    QByteArrayView title = text.first(titleEnd);
    if (title.endsWith('\r'))
        title.chop(1);
    const QByteArrayView rest = text.sliced(titleEnd + 1);
    const QByteArray columns = ResultListColumnLine();
    return TitleMeasure(title) && rest.startsWith(columns) &&
           (rest.size() == columns.size() || rest[columns.size()] == '\r' || rest[columns.size()] == '\n');
}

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

ReadResultList ReadResultListFile(const QByteArray& path)
{
    QByteArray bytes;
    if (std::optional<QString> failure = Read(path, kStartBytes, bytes))
        return {std::nullopt, *failure};
    if (!StartsAsResultList(bytes))
        return {std::nullopt, NotAResultListText(path)};
    if (std::optional<QString> failure = Read(path, std::numeric_limits<qsizetype>::max(), bytes))
        return {std::nullopt, *failure};
    std::optional<ResultList> list = ParseResultList(bytes);
    if (!list)
        return {std::nullopt, NotAResultListText(path)};
    return {std::move(list), {}};
}

}  // namespace ui
