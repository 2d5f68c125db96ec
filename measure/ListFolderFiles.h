#pragma once
#include "measure/LineBuffer.h"

#include <functional>
#include <string>

namespace measure {

// Asked once per file: true when the file-list option "詳細あり" is chosen at that moment.
using DetailsChosen = std::function<bool()>;

// Walks `folderPath` as CountFolder does and appends one line per file to `lines`: the
// file's full path (raw bytes), or, when `detailsChosen()` is true for that file,
// "PATH, LENGTH, TIME" (plain decimal length, time text in the user's short date and long
// time; the date alone at exactly midnight). Lines are raw bytes; the time text is UTF-8.
void ListFolderFiles(const std::string& folderPath, LineBuffer& lines, const DetailsChosen& detailsChosen);

}  // namespace measure
