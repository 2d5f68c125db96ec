#pragma once
// The file list of the selected folders: its header lines, its file lines (composed whole
// here, time text included) and its sorted text. The walk is the count's (measure::ListRows);
// this file decides what a line says.
#include "measure/LineBuffer.h"
#include "report/ResultList.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace measure {
class CountWalkers;
class WalkControl;
}  // namespace measure

namespace report {

// "[ caption (measure : B  KB  MB  GB)( path ) ]" for one selected row of the file list; the
// caption followed by UnreadableSuffix() when the row's figures are partial or its files could
// not all be listed (`listedWhole` false).
QByteArray FileListHeaderLine(const ReportRow& row, bool sizeModeOnDisk, bool listedWhole = true);

// The time texts of file lines: a last-write time as the local DOS stamp (even seconds, 1980
// to 2107) in the user's short date and long time; the date alone at midnight. Each distinct
// date and time is formatted once: the fields come from the stamp (localtime_r), so no local
// QDateTime is made, which would look the time zone up again for every file.
class FileTimeTexts {
public:
    void appendTo(measure::LineBuffer& lines, time_t modified);

private:
    std::unordered_map<uint16_t, std::string> dates_;
    std::unordered_map<uint16_t, std::string> times_;
};

// How a file list writes its file lines. `detailsChosen` is asked for every file: true when
// its line is to carry the length and time ("詳細あり" chosen at that moment), so a change of
// the option while the walk runs holds from the next file on; an empty function means names
// only. The time texts are shared by every folder listed with copies of one format.
struct FileLineFormat {
    std::function<bool()> detailsChosen;
    std::shared_ptr<FileTimeTexts> times = std::make_shared<FileTimeTexts>();
};

// Walks `folderPath` as CountFolder does and appends one line per file to `lines`: the
// file's full path (raw bytes), or, when `format.detailsChosen()` is true for that file,
// "PATH, LENGTH, TIME" (plain decimal length, then the time text). False when the walk could
// not list the tree whole: a folder it could not open or read to its end, an entry it could
// not examine, a folder that vanished or moved under it; `notListed`, when given, gets a line
// for each such folder (as RowListed's). The caller walks alone, its lines added as it meets
// the files.
bool ListFolderFiles(const std::string& folderPath, measure::LineBuffer& lines, const FileLineFormat& format,
                     measure::WalkControl& control, QList<QByteArray>* notListed = nullptr);

// Told that a row's lines are all in the list: whether it was listed whole, and a line for
// each folder of it that could not be, "PATH ※ why" (not opened or not read to its end, one
// holding entries that could not be examined, one that moved or vanished under the walk), to
// go among the file lines where that folder's files would be. False ends the list.
using RowListed = std::function<bool(size_t row, bool whole, const QList<QByteArray>& notListed)>;

// Lists every folder of `folderPaths` as ListFolderFiles lists one, on `walkers`: walkers out
// of work in a row take up the next, and `listed` is told each row on the caller's thread in
// row order, once its lines are in `lines`. `format.detailsChosen` is asked on the caller's
// thread, at each of its turns. A no from `control` ends every walk: the row under way is
// told with the lines listed of it, and no row after it gets any. True when every row was told.
bool ListFoldersFiles(const std::vector<std::string>& folderPaths, measure::LineBuffer& lines,
                      const FileLineFormat& format, measure::WalkControl& control,
                      measure::CountWalkers& walkers, const RowListed& listed);

// The text of a file list: its lines sorted, every header line (beginning with '[') before
// every file line, each group ascending by the locale's case-insensitive collation of its
// UTF-8 text (lines the collation holds equal by their bytes), each line ended by CR LF.
QByteArray SortedFileListText(const measure::LineBuffer& lines);

}  // namespace report
