#pragma once
#include <cstdint>
#include <string>

namespace measure {

// Walks `folderPath` and all its subfolders, depth first, adding every file (anything that
// is not a directory: links, FIFOs and sockets included, never opened) to `files` and its
// size to `bytes`: the length when SizeMode is false, the size on disk when true (SizeMode
// is read once per folder level). Processes pending messages once per entry and returns from
// every level as soon as StopRequested is seen set, leaving it set. A folder that cannot be
// read adds nothing. `folderPath` never ends in '/' (except the root itself).
void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files);
// The same, adding to `unreadableFolders` each folder of the tree that could not be read.
void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files, int32_t& unreadableFolders);

}  // namespace measure
