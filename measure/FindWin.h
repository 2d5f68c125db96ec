#pragma once
// Windows builds only: the system's directory search as the walks and the search use it.
// FindFirstFileExW asks for no short names (FindExInfoBasic) and fetches in large batches, on
// the long form of the folder's path (platform/WinText.h), so a name ending in a dot or a
// blank is read as itself and a path past MAX_PATH is read at all.
#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>

namespace measure {

// One search over one folder's entries, closed when it goes.
class FolderFind {
public:
    // `folder` is the folder's long form ("\\?\C:\a").
    explicit FolderFind(const std::wstring& folder);
    ~FolderFind();
    FolderFind(const FolderFind&) = delete;
    FolderFind& operator=(const FolderFind&) = delete;

    // Whether the search started; else error() tells why.
    bool started() const { return handle_ != INVALID_HANDLE_VALUE; }
    // The current entry (the first once started).
    const WIN32_FIND_DATAW& entry() const { return data_; }
    // Moves to the next entry; false at the end (error() ERROR_NO_MORE_FILES) or on a failure.
    bool next();
    DWORD error() const { return error_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data_{};
    DWORD error_ = 0;
};

inline bool IsDotOrDotDot(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// A folder the walks enter: a directory that is no reparse point. A link or a junction to a
// folder, and any other reparse point, is an entry like a file and is never followed, so every
// walk stays in its tree and ends.
inline bool IsFolderToEnter(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

inline int64_t LengthOf(const WIN32_FIND_DATAW& data)
{
    return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// A file time (UTC) as seconds since 1970.
time_t UnixTimeOf(const FILETIME& time);

// A folder whose search did not start because it is gone (moved or removed since it was
// listed) was never there to be read; any other is one the user should hear of.
bool VanishedError(DWORD error);

// The space files take on their volume, as the system's disk-space accounting reckons it: the
// length rounded up to the volume's allocation unit; a compressed or sparse file by what the
// system says it occupies (GetCompressedFileSizeW), rounded the same way. One unit is asked
// per volume and kept.
class DiskSpace {
public:
    // The file `name` of the folder `folder` (its long form) as its listing gave it; the system
    // is asked only for a compressed or sparse file.
    int64_t of(const WIN32_FIND_DATAW& data, const std::wstring& folder, const wchar_t* name);

private:
    int64_t unitOf(const std::wstring& folder);

    std::unordered_map<std::wstring, int64_t> units_;  // by volume root
    std::wstring lastFolder_;
    int64_t lastUnit_ = 0;
};

}  // namespace measure
