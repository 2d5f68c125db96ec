#pragma once
// The result list: its format, its writer and its reader, in one place (docs/result-list.md
// describes the format for other programs). Lines are bytes: UTF-8 text around the raw name
// and path bytes of each row, which are never decoded and re-encoded; only their control
// characters are written as '?' (platform/DisplayName.h), so that one line is one row.
// QtCore only: the command line reads lists without a display, and the tests without a window.
#include "platform/WholeFile.h"
#include "report/Figures.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace report {

// ---------------------------------------------------------------------------------------------
// The format's fixed texts

inline QByteArray MeasureName(bool sizeModeOnDisk)
{
    return sizeModeOnDisk ? QByteArrayLiteral("ディスク上のサイズ") : QByteArrayLiteral("ファイルサイズ");
}

// What follows the date-and-time text on a result list's title line.
inline QByteArray TitleMeasureText(bool sizeModeOnDisk)
{
    return " 【 " + MeasureName(sizeModeOnDisk) + " 】";
}

inline QByteArray ResultListColumnLine()
{
    return QByteArrayLiteral("Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath");
}

// ---------------------------------------------------------------------------------------------
// Writing

// One row of the folder table as the reports read it.
struct ReportRow {
    QByteArray caption;                 // the subfolder's name, raw bytes
    int mark = 0;                       // 0 not tested, 1 OK, 2 Over
    std::optional<RowFigures> figures;  // what the last pass counted; nothing when it did not count the row
    QByteArray path;                    // JoinFolderPath(current folder, caption), raw bytes
};

// What follows the folder's name in a row whose tree held folders that could not be read: its
// figures are not the whole, and a comparison takes them as not counted.
inline QByteArray UnreadableSuffix() { return QByteArrayLiteral(" ※"); }

// The largest file read as a result list: a list is one line per subfolder, so this holds
// several hundred thousand. Comparing two lists of this size takes about 1 GB.
inline constexpr qsizetype kMaxResultListBytes = qsizetype{64} * 1024 * 1024;

// The five figure fields of a row line: bytes, KB, MB, GB and files in plain digits, the GB
// figure with the regional decimal separator when it is '.' or ',', else with '.'.
std::array<QByteArray, 5> FigureFields(const RowFigures& figures);

// The result list: the title line (date-and-time text of `now`, then the measure's name),
// the column line and one tab-separated line per row, in the order given. `limitText` is the
// size limit edit's text, put unchanged into the OK/Over marks. A row without figures is
// written as not counted: its mark "*", its figure fields empty.
QList<QByteArray> ResultListLines(const QList<ReportRow>& rows, bool sizeModeOnDisk, const QString& limitText,
                                  const QDateTime& now);

// The line an unattended run prints on standard error for a row whose figures are not its whole
// tree's: the row's path (control characters as '?') and why (report::PartialTip), on one line.
QByteArray UnreadableFoldersLine(const QByteArray& path, const measure::CountTotals& totals);

// ---------------------------------------------------------------------------------------------
// Reading back

// One row line of a result list. A row that was not counted has neither figure.
struct ListedFolder {
    QByteArray folder;  // the name as written, control characters as '?'
    QByteArray path;    // as written; what matches a folder from one list to the other
    std::optional<int64_t> bytes;
    std::optional<int64_t> files;
    bool unreadable = false;  // the folder ends with UnreadableSuffix(): its figures are partial
};

struct ResultList {
    QByteArray title;  // the title line: date and time, then the measure
    bool onDisk = true;
    std::vector<ListedFolder> folders;
};

// The result list that `text` holds, or nothing when it is not one this program writes: the
// whole of one, its last line ended too, every figure well formed. Lines end in CR LF as
// written, or in LF alone as an editor may have saved them; a leading UTF-8 byte-order mark
// is passed over, and a list the Windows program wrote in its ANSI code page is read from it
// (platform::TextFromFileBytes). The title, names and paths are kept with their control characters as '?'.
std::optional<ResultList> ParseResultList(const QByteArray& text);

// The list that ResultListLines would write, as ParseResultList reads it back, made from the
// numbers themselves: what the table is compared as.
ResultList ResultListOf(const QList<ReportRow>& rows, bool sizeModeOnDisk, const QDateTime& now);

// True when `start`, the first bytes of a file, begins with a result list's title line and
// column line: enough to refuse any other file before reading it whole.
bool StartsAsResultList(const QByteArray& start);

// A file read as a result list: the list, or the text that says why it is not one (a file
// larger than kMaxResultListBytes is refused unread). The file is opened once, so a pipe or a
// FIFO named on the command line (`<(cat list.txt)`) is read like a file; `wait` says whether
// a FIFO waits for its writer.
struct ReadResultList {
    std::optional<ResultList> list;
    QString failure;
};
ReadResultList ReadResultListFile(const QByteArray& path,
                                  platform::FileReader::Wait wait = platform::FileReader::Wait::No);

// The lines with CR LF after every one, the last included: how every report's text is stored.
QByteArray JoinLinesCrLf(const QList<QByteArray>& lines);

}  // namespace report
