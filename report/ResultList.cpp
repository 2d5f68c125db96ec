#include "report/ResultList.h"

#include "platform/DisplayName.h"
#include "platform/PlatformError.h"
#include "platform/Regional.h"
#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"
#include "report/NumberText.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <limits>

namespace report {
namespace {

QString MarkText(int mark, const QString& limitText)
{
    switch (mark) {
    case kMarkOk:
        return QStringLiteral("[ OK (%1MB)]").arg(limitText);
    case kMarkOver:
        return QStringLiteral("[Over(%1MB)]").arg(limitText);
    default:
        return QStringLiteral("*");
    }
}

// The folder field: the name, and the sign of a count that could not read the whole tree.
QByteArray FolderField(const ReportRow& row)
{
    QByteArray field = platform::ControlsAsQuestionMarks(row.caption);
    if (row.figures && !row.figures->whole)
        field += UnreadableSuffix();
    return field;
}

QByteArray RowLine(const ReportRow& row, const QString& limitText)
{
    // A row the last pass did not count is "not counted", whatever the table still shows of it.
    QByteArray line = MarkText(row.figures ? row.mark : kMarkNone, limitText).toUtf8();
    line += '\t';
    line += FolderField(row);
    const std::array<QByteArray, 5> fields =
        row.figures ? FigureFields(*row.figures) : std::array<QByteArray, 5>{};
    for (const QByteArray& field : fields) {
        line += '\t';
        line += field;
    }
    line += '\t';
    line += platform::ControlsAsQuestionMarks(row.path);
    return line;
}

QByteArray TitleLine(bool sizeModeOnDisk, const QDateTime& now)
{
    return platform::DateTimeText(now).toUtf8() + TitleMeasureText(sizeModeOnDisk);
}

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
    // The views point into the caller's text, which must outlive them.
    std::vector<QByteArrayView> lines;
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        QByteArrayView line = end < 0 ? text : text.first(end);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    }
    // Only trailing empty lines go. One in the middle stays and later fails as a row, so it makes
    // the list invalid.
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
        // The line must be longer than the measure's text, so that something stands where the date
        // belongs.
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
        // Tests before multiplying, since signed overflow is undefined. At 922337203685477580 a
        // next digit 7 is accepted and gives the largest value, while an 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The limit between the brackets is not examined, as it varies with the setting the list was
// written under.
bool IsMark(QByteArrayView mark)
{
    return mark == "*" || ((mark.startsWith("[ OK (") || mark.startsWith("[Over(")) && mark.endsWith("MB)]"));
}

// The GB figure: digits, the decimal separator of the locale that wrote it ('.' or ','), and
// digits again.
bool IsGigabyteFigure(QByteArrayView field)
{
    const qsizetype separator = std::max(field.indexOf('.'), field.indexOf(','));
    return separator > 0 && AllDigits(field.first(separator)) && AllDigits(field.sliced(separator + 1));
}

// The line's tab-separated fields, when it has exactly kFieldCount of them.
std::optional<std::array<QByteArrayView, kFieldCount>> FieldsOf(QByteArrayView line)
{
    std::array<QByteArrayView, kFieldCount> fields;
    // Takes the fields that end in a tab. What remains is the path, and a further tab in it means
    // too many fields.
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
    // Mark, folder name and absolute path are required of each row, even of one without figures.
    if (!IsMark(f[0]) || f[1].isEmpty() || !f[7].startsWith('/'))
        return std::nullopt;
    ListedFolder row{platform::ControlsAsQuestionMarks(f[1].toByteArray()),
                     platform::ControlsAsQuestionMarks(f[7].toByteArray()), std::nullopt, std::nullopt,
                     f[1].endsWith(UnreadableSuffix())};
    // The five figures are either all empty or all present. An empty set gives a row without bytes
    // or files, which the history shows as a gap.
    if (std::all_of(f.begin() + 2, f.begin() + 7, [](QByteArrayView figure) { return figure.isEmpty(); }))
        return row;  // not counted
    row.bytes = Figure(f[2]);
    row.files = Figure(f[6]);
    // KB, MB and GB are checked for form only and not kept, as the exact byte count is there. A
    // row with some figures missing fails here.
    if (!row.bytes || !row.files || !AllDigits(f[3]) || !AllDigits(f[4]) || !IsGigabyteFigure(f[5]))
        return std::nullopt;
    return row;
}

QString NotAResultListText(const QByteArray& path)
{
    return QStringLiteral("%1 は結果一覧ではありません").arg(platform::NameForMessage(path));
}

QString TooLargeText(const QByteArray& path)
{
    return QStringLiteral("%1 は結果一覧としては大きすぎます（%2 MB まで）")
        .arg(platform::NameForMessage(path))
        .arg(kMaxResultListBytes / (qsizetype{1024} * 1024));
}

QString ReadFailureText(const QByteArray& path)
{
    return QStringLiteral("%1: %2").arg(platform::NameForMessage(path), platform::StreamReadErrorText());
}

}  // namespace

std::array<QByteArray, 5> FigureFields(const RowFigures& figures)
{
    QString gigabytes = PlainNumberText(figures.bytes, 30, 2);
    // The list knows '.' and ',' alone: a regional separator beyond ASCII is written as '.'.
    if (const QString separator = platform::Regional().decimalSeparator;
        separator != QLatin1String(".") && separator != QLatin1String(","))
        gigabytes.replace(separator, QStringLiteral("."));
    return {PlainNumberText(figures.bytes, 0, 0).toUtf8(), PlainNumberText(figures.bytes, 10, 0).toUtf8(),
            PlainNumberText(figures.bytes, 20, 0).toUtf8(), gigabytes.toUtf8(),
            PlainNumberText(figures.files, 0, 0).toUtf8()};
}

QList<QByteArray> ResultListLines(const QList<ReportRow>& rows, bool sizeModeOnDisk, const QString& limitText,
                                  const QDateTime& now)
{
    QList<QByteArray> lines;
    lines.reserve(rows.size() + 2);
    lines.append(TitleLine(sizeModeOnDisk, now));
    lines.append(ResultListColumnLine());
    for (const ReportRow& row : rows)
        lines.append(RowLine(row, limitText));
    return lines;
}

QByteArray UnreadableFoldersLine(const QByteArray& path, const measure::CountTotals& totals)
{
    return platform::ControlsAsQuestionMarks(path) + ": " +
           PartialTip(totals).replace(QLatin1Char('\n'), QStringLiteral("、")).toUtf8();
}

std::optional<ResultList> ParseResultList(const QByteArray& bytes)
{
    const QByteArray text = platform::TextFromFileBytes(bytes);
    // A list cut off (a full disk, a copy broken off) ends inside its last line.
    if (!text.endsWith('\n'))
        return std::nullopt;
    const std::vector<QByteArrayView> lines = LinesOf(WithoutByteOrderMark(text));
    if (lines.size() < 2 || lines[1] != ResultListColumnLine())
        return std::nullopt;
    const std::optional<bool> onDisk = TitleMeasure(lines[0]);
    if (!onDisk)
        return std::nullopt;
    ResultList list{platform::ControlsAsQuestionMarks(lines[0].toByteArray()), *onDisk, {}};
    list.folders.reserve(lines.size() - 2);
    for (size_t i = 2; i < lines.size(); ++i) {
        std::optional<ListedFolder> row = RowOf(lines[i]);
        if (!row)
            return std::nullopt;
        list.folders.push_back(std::move(*row));
    }
    return list;
}

ResultList ResultListOf(const QList<ReportRow>& rows, bool sizeModeOnDisk, const QDateTime& now)
{
    ResultList list{platform::ControlsAsQuestionMarks(TitleLine(sizeModeOnDisk, now)), sizeModeOnDisk, {}};
    list.folders.reserve(static_cast<size_t>(rows.size()));
    for (const ReportRow& row : rows) {
        ListedFolder folder{FolderField(row), platform::ControlsAsQuestionMarks(row.path), std::nullopt,
                            std::nullopt, row.figures && !row.figures->whole};
        if (row.figures) {
            folder.bytes = row.figures->bytes;
            folder.files = row.figures->files;
        }
        list.folders.push_back(std::move(folder));
    }
    return list;
}

bool StartsAsResultList(const QByteArray& startBytes)
{
    // Its first two lines alone: the start may end inside a character.
    const qsizetype firstEnd = startBytes.indexOf('\n');
    const qsizetype columnsEnd = firstEnd < 0 ? -1 : startBytes.indexOf('\n', firstEnd + 1);
    const QByteArray start =
        platform::TextFromFileBytes(columnsEnd < 0 ? startBytes : startBytes.first(columnsEnd + 1));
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

ReadResultList ReadResultListFile(const QByteArray& path, platform::FileReader::Wait wait)
{
    // One opening for the start and the rest: a pipe or a FIFO is read once.
    platform::FileReader file(path, wait);
    if (!file.opened())
        return {std::nullopt, platform::CannotOpenFileText(platform::NameForMessage(path))};
    QByteArray bytes;
    if (file.readUpTo(kStartBytes, bytes) != platform::ReadResult::Read)
        return {std::nullopt, ReadFailureText(path)};
    if (!StartsAsResultList(bytes))
        return {std::nullopt, NotAResultListText(path)};
    // A file known too large is refused before it is read.
    if (file.knownSize() > kMaxResultListBytes)
        return {std::nullopt, TooLargeText(path)};
    if (file.readUpTo(kMaxResultListBytes + 1, bytes) != platform::ReadResult::Read)
        return {std::nullopt, ReadFailureText(path)};
    if (bytes.size() > kMaxResultListBytes)
        return {std::nullopt, TooLargeText(path)};
    std::optional<ResultList> list = ParseResultList(bytes);
    if (!list)
        return {std::nullopt, NotAResultListText(path)};
    return {std::move(list), {}};
}

QByteArray JoinLinesCrLf(const QList<QByteArray>& lines)
{
    // Adds up the exact length, two bytes a line for CR LF, so the text is allocated once. The
    // last line gets its end too, which ParseResultList requires.
    qsizetype size = 0;
    for (const QByteArray& line : lines)
        size += line.size() + 2;
    QByteArray text;
    text.reserve(size);
    for (const QByteArray& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace report
