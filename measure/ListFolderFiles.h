#pragma once
#include "measure/LineBuffer.h"

#include <ctime>
#include <functional>
#include <string>

namespace measure {

class WalkControl;

// How the file list writes a file's line. Both are asked for every file, so a change of the
// option while the walk runs holds from the next file on.
struct FileLineFormat {
    // True when the line is to carry the length and time ("詳細あり" chosen at that moment).
    std::function<bool()> detailsChosen;
    // Appends the time text of a last-write time, in the caller's display format.
    std::function<void(LineBuffer& lines, time_t modified)> appendTimeText;
};

// Walks `folderPath` as CountFolder does and appends one line per file to `lines`: the
// file's full path (raw bytes), or, when `format.detailsChosen()` is true for that file,
// "PATH, LENGTH, TIME" (plain decimal length, then `format.appendTimeText`).
void ListFolderFiles(const std::string& folderPath, LineBuffer& lines, const FileLineFormat& format,
                     WalkControl& control);

}  // namespace measure
