#pragma once
// The two reports' texts, built from a snapshot of the folder table so that they can be made
// and checked without the main window. Lines are bytes: UTF-8 text around the raw name and
// path bytes of each row, which are never decoded and re-encoded; only their control
// characters are written as '?' (platform/DisplayName.h), so that one line is one row.
#include "measure/LineBuffer.h"
#include "measure/ListFolderFiles.h"
#include "ui/NumberText.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>

namespace ui {

class TForm2;

// One row of the folder table as the reports read it.
struct ReportRow {
    QByteArray caption;            // the subfolder's name, raw bytes
    int mark = 0;                  // 0 not tested, 1 OK, 2 Over
    std::array<QString, 5> cells;  // Bytes, KB, MB, GB, file count, as the table shows them
    QByteArray path;               // JoinFolderPath(current folder, caption), raw bytes
};

// Trimmed, then the thousands separators removed: the locale's, whatever character it is, and
// ',' unless it is the locale's decimal separator. The decimal separator stays, so a GB figure
// keeps its decimals under every locale.
QString CleanCell(const QString& cell);

// The result list: the title line (date-and-time text of `now`, then the measure's name),
// the column line and one tab-separated line per row, in the order given. `limitText` is the
// size limit edit's text, put unchanged into the OK/Over marks.
QList<QByteArray> ResultListLines(const QList<ReportRow>& rows, bool sizeModeOnDisk, const QString& limitText,
                                  const QDateTime& now);

// The line an unattended run prints on standard error for a row whose tree held folders that
// could not be read: the row's path (control characters as '?') and how many.
QByteArray UnreadableFoldersLine(const QByteArray& path, int32_t folders);

// The caption of a result list viewer.
QString ResultListCaption();

// "[ caption (measure : B  KB  MB  GB)( path ) ]" for one selected row of the file list.
QByteArray FileListHeaderLine(const ReportRow& row, bool sizeModeOnDisk);

// The time texts of file lines: a last-write time as the local DOS stamp (even seconds, 1980
// to 2107) in the user's short date and long time; the date alone at midnight. Each distinct
// date and time is formatted once: the fields come from the stamp (localtime_r), so no local
// QDateTime is made, which would look the time zone up again for every file.
class FileTimeTexts;

// The file list's line format: the details as `detailsChosen` answers for each file, the time
// texts as FileTimeTexts writes them.
measure::FileLineFormat FileListLineFormat(std::function<bool()> detailsChosen);

class FileTimeTexts {
public:
    void appendTo(measure::LineBuffer& lines, time_t modified);

private:
    std::unordered_map<uint16_t, std::string> dates_;
    std::unordered_map<uint16_t, std::string> times_;
};

// The text of a file list: its lines sorted, every header line (beginning with '[') before
// every file line, each group ascending by the locale's case-insensitive collation of its
// UTF-8 text (lines the collation holds equal by their bytes), each line ended by CR LF.
QByteArray SortedFileListText(const measure::LineBuffer& lines);

// The caption of a file list viewer: "一覧 " and its first display line.
QString FileListCaption(const QString& firstDisplayLine);

// The unattended save of a result list: switches the viewer to plain text and writes its
// bytes as MakeDateTimeStamp(now) + ".txt" to usr::SaveFolder(ResultList) (the program's folder,
// or the user's documents folder), whole or not at all, replacing a file (or a link) of that
// name. Returns the path. PlatformError (CannotCreateFileText(path) / StreamWriteErrorText())
// when it cannot be written.
QByteArray SaveResultList(TForm2& viewer, const QDateTime& now);

// Prints a saved file's path and a line end on standard output, so that whoever started an
// unattended run learns where its list went.
void PrintSavedPath(const QByteArray& path);

}  // namespace ui
