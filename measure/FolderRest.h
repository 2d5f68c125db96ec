#pragma once
// What of a chosen folder no row of the table counts: its hidden subfolders (each counted as
// a row would be, CountFolder) and the files lying directly in it.
#include "measure/FolderTree.h"
#include "measure/Walk.h"

#include <string>
#include <vector>

namespace measure {

struct FolderRest {
    bool listed = false;  // the folder could be listed (to its end: `whole`)
    bool whole = false;
    std::vector<std::string> hiddenFolders;  // raw names, in the folder's order
    FolderTree files;                        // one folder, the chosen one: its own files, largest kept
};

// Lists `folder` (raw path, no trailing '/' but for the root): its hidden subfolders' names,
// and its files, each examined (lstat) and counted as a count counts a row's (a file of
// several links once). Asks `control` once per entry; a no ends it with what it found.
FolderRest ExamineFolderRest(const std::string& folder, WalkControl& control);

}  // namespace measure
