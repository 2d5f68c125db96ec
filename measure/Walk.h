#pragma once
// The one traversal behind both folder walks (CountFolder, ListFolderFiles): depth first,
// every entry in the order the directory search gives it, "." and ".." included.
//
// For every entry: process pending messages; if StopRequested is set, end this folder (each
// enclosing folder then fetches its next entry and, if there is one, does the same); skip
// "." and ".."; walk a directory to its end; hand anything else to the sink as a file.
// Symbolic links are files (never followed), FIFOs and devices are files (never opened). A
// folder that cannot be opened adds nothing (the sink hears of it unless it vanished), and a
// top folder that is a link is one of them; a failed read ends that folder's listing; an
// entry that vanished before it was examined is passed over. No walk enters a mount of a
// kernel pseudo file system (platform::ExamineFolder), the top folder included.
//
// Paths longer than PATH_MAX and trees thousands of levels deep are walked fully: every
// folder is opened relative to its parent's descriptor, and below the first levels a
// folder's descriptor is let go while its subfolder runs and got back through "..".
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace measure {

// A file met by the walk, from the walk's own examination of it (lstat semantics).
struct WalkedFile {
    std::string_view path;  // folder path + "/" + name, raw bytes; valid during the call
    int64_t length = 0;     // st_size
    int64_t diskBytes = 0;  // st_blocks * 512, the figure GetSizeOnDisk answers for it
    time_t modified = 0;    // st_mtime
};

// What a walk does with its files. The walk owns the traversal; a sink sees only files.
class FileSink {
public:
    virtual ~FileSink() = default;
    // Called once as each folder's listing has started; the answer is handed back with every
    // file of that folder (the count reads SizeMode here, once per folder level).
    virtual bool FolderStarted() = 0;
    virtual void FileFound(const WalkedFile& file, bool folderSetting) = 0;
    // A folder of the tree that could not be opened (no right to it, say); it adds nothing.
    virtual void FolderNotRead() {}
};

// Walks `folderPath` (which may end in '/' only when it is the root) and hands every file of
// the tree to `sink`. An exception from the sink ends every level, closing what it opened.
void Walk(const std::string& folderPath, FileSink& sink);

}  // namespace measure
