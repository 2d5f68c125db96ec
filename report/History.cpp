/*
 * Joins saved folder-size lists into one table over time and writes that table as tab-separated
 * lines. Each path given is read as a list, or opened as a folder of lists, and every parsed list
 * goes into one HistoryJoin as a new column. Until finish(), columns stand in the order added and
 * rows may be shorter than the column count. finish() sorts the columns by date before it sorts
 * the rows, because the row order depends on which column is newest. The join's members refer to
 * each other by index, so nothing may be reordered earlier.
 */
#include "report/History.h"

#include "measure/DirSearch.h"
#include "platform/DisplayName.h"
#include "platform/PathKind.h"
#include "platform/Regional.h"
#include "platform/WholeFile.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

namespace report {
namespace {

// ---------------------------------------------------------------------------------------------
// Dates

// The title line's date-and-time text: what comes before the measure's brackets.
QString DateTextOf(const QByteArray& title)
{
    // With no bracket the whole title is tried as a date, which then normally fails to parse and
    // leaves the date to the file name.
    const qsizetype bracket = title.lastIndexOf(" 【 ");
    return QString::fromUtf8(bracket < 0 ? title : title.first(bracket));
}

// `text` read in the short date and long time formats of `locale`, or as a date alone (the
// writer leaves the time out at midnight).
QDateTime InRegion(const QString& text, const QLocale& locale, const QString& shortDate,
                   const QString& longTime)
{
    QDateTime when = locale.toDateTime(text, shortDate + QLatin1Char(' ') + longTime);
    if (!when.isValid()) {
        const QDate date = locale.toDate(text, shortDate);
        if (date.isValid())
            when = QDateTime(date, QTime(0, 0));
    }
    // Two-digit years are read as 19xx; the lists are of this century.
    if (when.isValid() && !shortDate.contains(QLatin1String("yyyy")))
        when = when.addYears(100);
    // Still invalid when neither form fits, which tells ListDateTime to try its next source. A
    // year written "24" was read as 1924 and is 2024 by now.
    return when;
}

// Takes both formats from `locale` itself, where InRegion's other caller passes the user's own
// regional formats.
QDateTime InLocale(const QString& text, const QLocale& locale)
{
    return InRegion(text, locale, locale.dateFormat(QLocale::ShortFormat),
                    platform::LongTimeFormatFrom(locale.timeFormat(QLocale::ShortFormat)));
}

// Reads the time from a saved list's name: "2024-0131_093000_2.txt" gives 2024-01-31 09:30:00, the
// number after the time being ignored. The pattern checks digits only, so a month 13 matches and
// is turned down by the validity test at the end.
QDateTime FromFileName(const QByteArray& fileName)
{
    static const QRegularExpression stamp(
        QStringLiteral("^(\\d{4})-(\\d\\d)(\\d\\d)_(\\d\\d)(\\d\\d)(\\d\\d)(?:_\\d+)?\\.txt$"));
    const QRegularExpressionMatch m = stamp.match(QString::fromLatin1(fileName));
    if (!m.hasMatch())
        return {};
    const auto field = [&m](int i) { return m.captured(i).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    return date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
}

// A strict order for sorting: undated columns come before dated ones, and two undated ones are
// equal, so a stable sort leaves them as they were added. HistoryJoin::add uses the same order to
// choose a row's name, so both agree on what is newest.
bool Earlier(const HistoryColumn& a, const HistoryColumn& b)
{
    if (a.when.isValid() != b.when.isValid())
        return !a.when.isValid();
    return a.when.isValid() && a.when < b.when;
}

QByteArray ColumnName(const QDateTime& when, const QByteArray& title)
{
    if (when.isValid())
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    return DateTextOf(title).toUtf8();
}

// ---------------------------------------------------------------------------------------------
// The join

QByteArray WithoutUnreadableSign(const QByteArray& folder)
{
    return folder.endsWith(UnreadableSuffix()) ? folder.chopped(UnreadableSuffix().size()) : folder;
}

// A figure of a tree not read whole is kept, as the lower bound it is (HistoryRow::partial).
int64_t CellOf(const ListedFolder& folder) { return folder.bytes ? *folder.bytes : kNotWhole; }

// The row's last figure and the column it is in; column -1 for a row of no figure.
std::pair<qsizetype, int64_t> LastFigure(const HistoryRow& row)
{
    // Goes from the newest cell back. Both gap constants are negative, so the test skips them
    // while a true 0 counts as a figure: {5, -1, -2} gives column 0 and 5.
    for (auto i = static_cast<qsizetype>(row.bytes.size()); i-- > 0;) {
        if (row.bytes[static_cast<size_t>(i)] >= 0)
            return {i, row.bytes[static_cast<size_t>(i)]};
    }
    return {-1, 0};
}

// Sorts indices rather than columns, because the same permutation must then be applied to the
// cells of each row. With order {2, 0, 1}, the new cell 0 comes from old column 2.
void PutColumnsInOrder(std::vector<HistoryColumn>& columns, std::vector<HistoryRow>& rows)
{
    std::vector<size_t> order(columns.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&columns](size_t a, size_t b) { return Earlier(columns[a], columns[b]); });
    std::vector<HistoryColumn> sorted;
    sorted.reserve(columns.size());
    for (const size_t i : order)
        sorted.push_back(std::move(columns[i]));
    columns = std::move(sorted);
    std::vector<int64_t> cells(order.size());
    std::vector<bool> partial(order.size());
    for (HistoryRow& row : rows) {
        // A row ends at the last list that held it, so it is filled up first; reading through
        // `order` would otherwise run past its end.
        row.bytes.resize(order.size(), kNotInList);
        row.partial.resize(order.size(), false);
        for (size_t i = 0; i < order.size(); ++i) {
            cells[i] = row.bytes[order[i]];
            partial[i] = row.partial[order[i]];
        }
        // The swap hands the row's old storage back as the next scratch buffer. Its size is right
        // because the row was resized above.
        row.bytes.swap(cells);
        row.partial.swap(partial);
    }
}

// Rows holding a figure in the newest list first, the largest first; then those whose last
// figure is older, newer ones first; then the rows of no figure; equal ones by path.
void PutRowsInOrder(std::vector<HistoryRow>& rows)
{
    // Keys are taken before any row is moved. The columns must already be in date order, or a
    // key's column index would not mean age.
    std::vector<std::pair<qsizetype, int64_t>> keys;
    keys.reserve(rows.size());
    for (const HistoryRow& row : rows)
        keys.push_back(LastFigure(row));
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys, &rows](size_t a, size_t b) {
        // Pairs compare by column, then by bytes, both descending: {2, 10} precedes {1, 900}, and
        // {-1, 0} comes last. Rows of the same key and path keep their order, the sort being
        // stable.
        if (keys[a] != keys[b])
            return keys[a] > keys[b];
        return rows[a].path < rows[b].path;
    });
    std::vector<HistoryRow> sorted;
    sorted.reserve(rows.size());
    for (const size_t i : order)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

QList<QByteArray> Warnings(const std::vector<HistoryColumn>& columns)
{
    QList<QByteArray> warnings;
    // With no columns the lambda never runs, so columns[0] is not touched.
    const auto mixed = std::any_of(columns.begin(), columns.end(), [&columns](const HistoryColumn& c) {
        return c.onDisk != columns[0].onDisk;
    });
    if (mixed) {
        warnings.append("警告: " + MeasureName(true) + "と" + MeasureName(false) +
                        "で集計した一覧が混ざっています。推移には測り方の違いも含まれます。");
    }
    QList<QByteArray> tops;
    for (const HistoryColumn& c : columns) {
        // Lists without rows have no top folder and must not count as a differing one.
        if (!c.topFolder.isEmpty() && !tops.contains(c.topFolder))
            tops.append(c.topFolder);
    }
    if (tops.size() > 1)
        warnings.append("警告: 集計したフォルダが一覧によって違います: " + tops.join("、"));
    for (const HistoryColumn& c : columns) {
        if (!c.when.isValid())
            warnings.append("警告: 日時の分からない一覧を最も古いものとして並べました: " +
                            platform::ControlsAsQuestionMarks(c.source));
    }
    return warnings;
}

// ---------------------------------------------------------------------------------------------
// Reading the files

QString NotAResultListText(const QByteArray& path)
{
    return QStringLiteral("%1 は結果一覧ではないため飛ばしました").arg(platform::NameForMessage(path));
}

// The saved lists' names in `folder`, in order; false when it cannot be listed.
bool SavedListNames(const QByteArray& folder, std::vector<QByteArray>& names)
{
    std::vector<std::string> all;
    if (!measure::NamesInFolder(folder.toStdString(), all))
        return false;
    for (const std::string& each : all) {
        const QByteArray name(each.data(), static_cast<qsizetype>(each.size()));
        if (IsSavedListName(name))
            names.push_back(name);
    }
    // Digits of fixed width make byte order follow the time in the names, and '.' sorts before
    // '_', so the plain name precedes its numbered forms. As columns are sorted stably, this order
    // also decides between lists of the same time.
    std::sort(names.begin(), names.end());
    return true;
}

// A failed read answers true on purpose: AddFile then meets the file and reports the failure,
// where false would pass it over as a mere note.
bool StartsAsList(const QByteArray& path)
{
    QByteArray start;
    constexpr qsizetype kStart = qsizetype{64} * 1024;
    return platform::ReadFileStart(path, kStart, start) != platform::ReadResult::Read ||
           StartsAsResultList(start);
}

// Reads one list into the join; false with the failure when it is none or cannot be read.
bool AddFile(const QByteArray& path, platform::FileReader::Wait wait, HistoryJoin& join, QString& failure)
{
    ReadResultList read = ReadResultListFile(path, wait);
    if (!read.list) {
        failure = read.failure;
        return false;
    }
    join.add(*read.list, path);
    return true;
}

// Adds each saved list of a folder. One damaged list fails the whole folder, and so does a folder
// that yields no list; notes gathered before the failure stay in `out`.
bool AddFolder(const QByteArray& folder, HistoryJoin& join, HistoryRead& out)
{
    std::vector<QByteArray> names;
    if (!SavedListNames(folder, names)) {
        out.failure = QStringLiteral("フォルダ %1 は読めません").arg(platform::NameForMessage(folder));
        return false;
    }
    int added = 0;
    for (const QByteArray& name : names) {
        const QByteArray path = folder + (folder.endsWith('/') ? "" : "/") + name;
        // A file of a saved list's name that is nothing like a list is someone else's; one
        // that starts as a list but is not one whole (cut off, damaged) is a fault.
        if (!StartsAsList(path)) {
            out.notes.append(NotAResultListText(path));
            continue;
        }
        if (!AddFile(path, platform::FileReader::Wait::No, join, out.failure))
            return false;
        ++added;
    }
    if (added == 0) {
        out.failure =
            QStringLiteral("フォルダ %1 に結果一覧がありません").arg(platform::NameForMessage(folder));
        return false;
    }
    return true;
}

}  // namespace

QDateTime ListDateTime(const QByteArray& title, const QByteArray& fileName)
{
    // The sources are tried from the surest to the least sure: the user's formats, the file name
    // with its fixed form, then the other regions. Among those, a text that fits several goes to
    // the first, so changing their order can swap day and month.
    const QString text = DateTextOf(title);
    const platform::RegionalSettings& r = platform::Regional();
    QDateTime when = InRegion(text, r.locale, r.shortDateFormat, r.longTimeFormat);
    if (!when.isValid())
        when = FromFileName(fileName);
    const QLocale others[] = {
        QLocale(QLocale::Japanese, QLocale::Japan),        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::English, QLocale::UnitedKingdom), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::France),         QLocale::c()};
    for (const QLocale& locale : others) {
        if (when.isValid())
            break;
        when = InLocale(text, locale);
    }
    return when;
}

// Adds one column and puts each folder's figure in its row, making rows for paths not met before.
// A path listed twice gets two rows: if the next list holds it once, that figure joins the first
// row and the second has a gap.
void HistoryJoin::add(const ResultList& list, const QByteArray& source)
{
    const size_t column = columns_.size();
    HistoryColumn c;
    c.title = list.title;
    c.when = ListDateTime(list.title, platform::NameOf(source));
    c.name = ColumnName(c.when, list.title);
    c.topFolder = list.folders.empty() ? QByteArray() : platform::FolderOf(list.folders.front().path);
    c.source = source;
    c.onDisk = list.onDisk;
    columns_.push_back(std::move(c));
    // How many rows of each path this list has had so far.
    QHash<QByteArray, size_t> taken;
    for (const ListedFolder& folder : list.folders) {
        std::vector<size_t>& rowsOfPath = rowsOfPath_[folder.path];
        size_t& n = taken[folder.path];
        // `n` never exceeds the rows of this path, so equality means this occurrence has no row
        // yet.
        if (n == rowsOfPath.size()) {
            rowsOfPath.push_back(rows_.size());
            rows_.push_back({WithoutUnreadableSign(folder.folder), folder.path, {}, {}});
            nameColumn_.push_back(column);
        }
        const size_t r = rowsOfPath[n++];
        HistoryRow& row = rows_[r];
        // Fills the columns of the lists between that lacked this folder with kNotInList. Rows
        // this list lacks are not touched here; finish() fills them up.
        row.bytes.resize(column + 1, kNotInList);
        row.bytes[column] = CellOf(folder);
        row.partial.resize(column + 1, false);
        row.partial[column] = folder.unreadable && folder.bytes.has_value();
        // The name follows the newest list by date, whatever order the lists are added in; at
        // equal times the one added later wins. For a new row both columns are the same, and the
        // name is just set again.
        if (!Earlier(columns_[column], columns_[nameColumn_[r]])) {
            row.folder = WithoutUnreadableSign(folder.folder);
            nameColumn_[r] = column;
        }
    }
}

History HistoryJoin::finish()
{
    History history;
    // From here on rowsOfPath_ and nameColumn_ hold outdated indices, so the join is reset before
    // returning and can then start a new table.
    PutColumnsInOrder(columns_, rows_);
    PutRowsInOrder(rows_);
    history.warnings = Warnings(columns_);
    history.columns = std::move(columns_);
    history.rows = std::move(rows_);
    *this = HistoryJoin();
    return history;
}

QList<QByteArray> HistoryLines(const History& history)
{
    QList<QByteArray> lines;
    lines.reserve(static_cast<qsizetype>(history.rows.size()) + history.warnings.size() + 2);
    QByteArray title =
        "推移: 結果一覧 " + QByteArray::number(static_cast<qsizetype>(history.columns.size())) + " 件";
    // front() and back() need at least one column; without lists the title gives the count 0
    // alone.
    if (!history.columns.empty())
        title += "（" + history.columns.front().name + " 〜 " + history.columns.back().name + "）";
    lines.append(title);
    lines.append(history.warnings);
    QByteArray columns = "Folder\tPath";
    for (const HistoryColumn& c : history.columns)
        columns += '\t' + c.name;
    lines.append(columns);
    for (const HistoryRow& row : history.rows) {
        QByteArray line;
        line.reserve(row.folder.size() + row.path.size() + static_cast<qsizetype>(row.bytes.size()) * 12);
        line += row.folder;
        line += '\t';
        line += row.path;
        for (size_t column = 0; column < row.bytes.size(); ++column) {
            // The tab is written before the gap test, so an empty cell still holds its place and
            // later figures stay under their columns.
            line += '\t';
            if (row.bytes[column] < 0)
                continue;
            if (row.partialAt(column))
                line += "≥";
            line += QByteArray::number(row.bytes[column]);
        }
        lines.append(line);
    }
    return lines;
}

// All paths feed one join, so files and folders may be mixed, and a list named twice becomes two
// columns. The first failure ends the reading with `history` left empty.
HistoryRead ReadHistory(const QList<QByteArray>& paths, platform::FileReader::Wait wait)
{
    HistoryRead out;
    HistoryJoin join;
    for (const QByteArray& path : paths) {
        const bool read =
            platform::IsFolder(path) ? AddFolder(path, join, out) : AddFile(path, wait, join, out.failure);
        if (!read)
            return out;
    }
    out.history = join.finish();
    return out;
}

QList<QByteArray> SavedListsOf(const QByteArray& folder, const QByteArray& countedFolder)
{
    std::vector<QByteArray> names;
    QList<QByteArray> lists;
    if (!SavedListNames(folder, names))
        return lists;
    // As a list writes paths: control characters as '?'.
    QByteArray counted = platform::ControlsAsQuestionMarks(countedFolder);
    // "/data/" becomes "/data" to match the parent folder taken from a row's path, while "/" alone
    // is kept.
    if (counted.size() > 1 && counted.endsWith('/'))
        counted.chop(1);
    for (const QByteArray& name : names) {
        // Each list is read and parsed whole, but only its first row's path decides which folder
        // it belongs to.
        const ReadResultList read = ReadResultListFile(folder + "/" + name);
        if (read.list && !read.list->folders.empty() &&
            platform::FolderOf(read.list->folders.front().path) == counted)
            lists.append(name);
    }
    return lists;
}

bool IsSavedListName(const QByteArray& name)
{
    // Checks the shape only: "2024-9999_999999.txt" passes here, though FromFileName finds no date
    // in it.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{4}_\\d{6}(?:_\\d+)?\\.txt$"));
    return pattern.match(QString::fromLatin1(name)).hasMatch();
}

}  // namespace report
