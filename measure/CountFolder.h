#pragma once
#include "measure/WalkAhead.h"

#include <cstdint>
#include <string>

namespace measure {

class WalkControl;

// What one row's count found out about the disk, for the next row of the same pass: rows of
// one folder lie on one disk, so when one was read from a cold disk the next one is likely
// cold too, and its helpers start at its first entry instead of after the count has been
// seen waiting (which costs a few percent of a row of ten thousand entries).
struct ColdCacheHint {
    bool lastRowCold = false;  // the last row's helpers had to read from the disk
};

// When a count takes helper threads, and the hint its pass keeps across rows (none for a
// count on its own). Made from a mode alone as well, so a mode converts to it.
struct CountHelpers {
    CountHelpers(WalkAheadMode mode = WalkAheadModeFromEnvironment(), ColdCacheHint* hint = nullptr)
        : mode(mode), hint(hint)
    {
    }
    WalkAheadMode mode;
    ColdCacheHint* hint;
};

// Walks `folderPath` and all its subfolders, depth first, adding every file (anything that
// is not a directory: links, FIFOs and sockets included, never opened) to `files` and its
// size to `bytes`: the size on disk when `onDisk`, else the length. Asks `control` once per
// entry whether to go on and returns from every level as soon as it says no. A folder that
// cannot be read adds nothing, and one more to `unreadableFolders` where given. `folderPath`
// never ends in '/' (except the root itself).
// Helper threads may walk ahead of the count to fill the kernel's caches (WalkAhead), as
// `helpers` allows; they change no figure and have ended when the count returns. A pass that
// counts several rows keeps one hint for all of them (see ColdCacheHint).
void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files, bool onDisk,
                 WalkControl& control, int32_t* unreadableFolders = nullptr, CountHelpers helpers = {});

}  // namespace measure
