#pragma once
// The directory search that lists a folder's entries with their attributes, length and stamp:
// Start(pattern, mask) -> first entry, Next() -> next entry, Close(). The subfolder listing
// below is built on it; the walks read folders through DirReader, which examines less.
//
// Names are raw bytes exactly as the kernel gives them. "." and ".." come first, as callers
// expect; they skip them by name. Attribute bits: directory (16) when the entry itself is a
// directory (a symbolic link never is, so no walk follows one), hidden (2) when the name
// begins with '.', read-only (1) when no write permission bit is set; system, volume label
// and archive never. An entry is passed over when it holds a special bit (2, 4, 8, 16) that
// the mask lacks. An entry that vanishes between being listed and being examined is passed
// over. Files are never opened.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace measure {

enum Attribute : uint32_t {
    kReadOnly = 1,
    kHidden = 2,
    kSystem = 4,
    kVolumeLabel = 8,
    kDirectory = 16,
    kArchive = 32,
};

constexpr uint32_t kMaskAll = 63;          // the walks: nothing is passed over
constexpr uint32_t kMaskDirectories = 16;  // the subfolder listing: hidden entries passed over

struct DirEntry {
    std::string name;  // raw bytes, no folder
    uint32_t attributes = 0;
    uint32_t sizeHigh = 0;  // length = sizeHigh * 2^32 + sizeLow
    uint32_t sizeLow = 0;
    uint16_t dosDate = 0;  // last-write time, local, MS-DOS date and time
    uint16_t dosTime = 0;
    int64_t diskBytes = -1;  // GetSizeOnDisk of the same examination; -1 when not known

    int64_t length() const { return static_cast<int64_t>((uint64_t(sizeHigh) << 32) | sizeLow); }
    bool isDirectory() const { return (attributes & kDirectory) != 0; }
};

// Result codes: 0 an entry is given; anything else: none (the errno, or -1 at the end).
constexpr int kSearchOk = 0;
constexpr int kSearchEnd = -1;

// One search over one folder. Closed on every way out (the destructor); closing twice, or
// closing a search that never started, does nothing.
class DirSearch {
public:
    DirSearch();
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    // `pattern` is a folder path followed by "/*.*" (or "/*"). Fills `first` and returns
    // kSearchOk, or returns another code and leaves nothing open.
    int Start(const std::string& pattern, uint32_t mask, DirEntry& first);
    int Next(DirEntry& entry);
    void Close();
    bool isOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether `folder` can be used at all: opened, listed and entered (its entries examined). A
// folder of mode 0 cannot be opened; one of mode 644 can be listed but not entered.
bool CanReadFolder(const std::string& folder);

// The names of a folder's subfolders in the order the folder gives them, hidden ones passed
// over, "." and ".." left out; none when the folder cannot be read. An empty folder is the
// root. The folder table, the directory list and the benchmarks all list through this.
std::vector<std::string> SubfolderNames(const std::string& folder);

// Every name in `folder`, "." and ".." left out, in the folder's order (the saved lists a
// history reads); false when the folder cannot be listed whole.
bool NamesInFolder(const std::string& folder, std::vector<std::string>& names);

}  // namespace measure
