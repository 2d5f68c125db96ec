#pragma once
#include "measure/WalkAhead.h"

#include <cstdint>
#include <string>

namespace measure {

class WalkControl;

// Walks `folderPath` and all its subfolders, depth first, adding every file (anything that
// is not a directory: links, FIFOs and sockets included, never opened) to `files` and its
// size to `bytes`: the size on disk when `onDisk`, else the length. Asks `control` once per
// entry whether to go on and returns from every level as soon as it says no. A folder that
// cannot be read adds nothing, and one more to `unreadableFolders` where given. `folderPath`
// never ends in '/' (except the root itself).
// Helper threads may walk ahead of the count to fill the kernel's caches (WalkAhead), as
// `helpers` allows; they change no figure and have ended when the count returns.
void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files, bool onDisk,
                 WalkControl& control, int32_t* unreadableFolders = nullptr,
                 WalkAheadMode helpers = WalkAheadModeFromEnvironment());

}  // namespace measure
