#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace measure {

class WalkControl;

// How the file list writes a file's line.
struct FileLineFormat {
    // Asked once per file: true when the line is to carry the length and time.
    std::function<bool()> detailsChosen;
    // The time text of a last-write time (the caller's display format).
    std::function<std::string(time_t modified)> timeText;
};

// Walks `folderPath` as CountFolder does and appends one line per file to `lines`: the
// file's full path (raw bytes), or, when `format.detailsChosen()` is true for that file,
// "PATH, LENGTH, TIME" (plain decimal length, `format.timeText` of its last-write time).
void ListFolderFiles(const std::string& folderPath, std::vector<std::string>& lines,
                     const FileLineFormat& format, WalkControl& control);

}  // namespace measure
