#pragma once
// The one-thread traversal: depth first, every entry in the order the directory search gives
// it, "." and ".." included. The walkers of a count or a file list (CountFolder, ListRows) keep
// to what it does; tests hold them to it.
//
// For every entry: ask the control whether to go on, and end the whole walk (every level,
// closing what it opened) when it says no; skip "." and ".."; walk a directory to its end;
// hand anything else to the sink as a file.
// Symbolic links are files (never followed), FIFOs and devices are files (never opened). A
// folder that cannot be opened adds nothing (the sink hears that it was not read, or that it
// vanished), and a top folder that is a link is one of them; a failed read ends that folder's
// listing (the sink hears of it); an entry that vanished before it was examined is passed
// over, one that could not be examined is told (one the walk had no need to examine is handed
// over as listed). No walk enters a mount of a kernel pseudo file system
// (platform::ExamineFolder), the top folder included, nor a folder met again below itself
// through a bind mount (the same device and inode as a folder it is in).
//
// Paths longer than PATH_MAX and trees thousands of levels deep are walked fully: every
// folder is opened relative to its parent's descriptor, and below the first levels (fewer
// under a low descriptor limit; more let go when the process runs out) a folder's
// descriptor is let go while its subfolder runs and got back through "..", checked
// to be the same folder: when it is not (the subfolder was moved away meanwhile), it is opened
// again by its names from the nearest folder still held, and when that fails too, its listing
// ends and the sink hears of a folder not wholly read.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace measure {

// A file met by the walk, from the walk's own examination of it (lstat semantics). A file
// handed to a sink that did not want figures may not have been examined: its figures are 0.
struct WalkedFile {
    std::string_view path;     // folder path + "/" + name, raw bytes; valid during the call
    int64_t length = 0;        // st_size
    int64_t diskBytes = 0;     // GetSizeOnDisk of its examination
    time_t modified = 0;       // st_mtime
    bool withFigures = false;  // the sink wanted its figures when the walk met it
};

// Why the system refused a folder or an entry to the walk.
enum class Refusal {
    NoRight,    // no permission to it
    ReadError,  // anything else: an I/O error, a broken file system
};

// What a walk does with its files. The walk owns the traversal; a sink sees only files, and
// the folders (their paths, raw bytes, valid during the call) it could not list whole.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual void fileFound(const WalkedFile& file) = 0;
    // A folder of the tree that could not be opened (`listedInPart` false: it adds nothing)
    // or listed to its end (true: it adds what was listed before the error).
    virtual void folderNotRead(std::string_view /*folder*/, bool /*listedInPart*/, Refusal /*why*/) {}
    // An entry of `folder` listed but not examined: it is not handed over.
    virtual void entryNotExamined(std::string_view /*folder*/, Refusal /*why*/) {}
    // The tree changed under the walk: `folder` vanished or moved away since it was listed.
    virtual void folderChanged(std::string_view /*folder*/) {}
    // Whether the next file's figures (length, size on disk, time) are wanted. Asked per file,
    // before the control's turn and again after it, so an answer may change between files.
    // When no, the walk takes a file's kind from its directory entry where the file system
    // tells it and does not examine the file.
    virtual bool wantsFigures() { return true; }
};

// Whether the walk examines (lstat) an entry of directory type `type` (DT_DIR, DT_REG, ...)
// before handing it over: a directory never (its type is all the walk needs), an entry of
// unknown type (DT_UNKNOWN: file systems that do not tell) always, since it may be a
// directory; any other entry only when its figures are wanted.
bool MustExamine(unsigned char type, bool figuresWanted);

// Who decides how long a walk runs. The walks know nothing of windows: the caller's control
// is where the window gets its turn (the main window processes its pending messages there)
// and where a stop is answered.
class WalkControl {
public:
    virtual ~WalkControl() = default;
    // Asked once per directory entry, "." and ".." included, before the entry is looked at.
    // False ends the walk: that entry and everything after it is left alone.
    virtual bool goOn() = 0;
    // Told by a count, just before goOn, how many files of its row it has counted so far, for
    // a control that shows the count's progress.
    virtual void countedSoFar(int32_t files) { (void)files; }
};

// Walks `folderPath` (which may end in '/' only when it is the root) and hands every file of
// the tree to `sink`. An exception from the sink or the control ends every level, closing
// what it opened.
void Walk(const std::string& folderPath, FileSink& sink, WalkControl& control);

}  // namespace measure
