/*
 * Wraps the system's folder search and works out file times and on-disk sizes from what it
 * returns. FolderFind's constructor already loads the first entry, so a caller checks started(),
 * reads entry() and only then calls next(). DiskSpace::of rounds a size up to the unit that unitOf
 * finds for the volume; unitOf keeps its answers in the object, so one DiskSpace should serve many
 * files.
 */
#include "measure/FindWin.h"

namespace measure {
namespace {

// File times count 100 ns from 1601; Unix times seconds from 1970.
constexpr int64_t kTicksPerSecond = 10'000'000;
// 134,774 days (369 years with 89 leap days) of 86,400 seconds.
constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;

int64_t RoundedUp(int64_t bytes, int64_t unit)
{
    // An unknown unit (0) leaves the length as it is; otherwise 4097 bytes in units of 4096 give
    // (1 + 1) * 4096 = 8192.
    if (unit <= 1 || bytes <= 0)
        return bytes;
    return (bytes / unit + (bytes % unit != 0 ? 1 : 0)) * unit;
}

// The volume's root for a long path ("\\?\C:\", or a folder a volume is mounted on).
std::wstring VolumeRootOf(const std::wstring& folder)
{
    std::wstring root(folder.size() + 2, L'\0');
    if (GetVolumePathNameW(folder.c_str(), root.data(), static_cast<DWORD>(root.size())) == 0)
        return {};
    root.resize(wcslen(root.c_str()));
    return root;
}

}  // namespace

FolderFind::FolderFind(const std::wstring& folder)
{
    std::wstring pattern = folder;
    if (pattern.empty() || pattern.back() != L'\\')
        pattern.push_back(L'\\');
    pattern.push_back(L'*');
    handle_ = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data_, FindExSearchNameMatch, nullptr,
                               FIND_FIRST_EX_LARGE_FETCH);
    if (handle_ == INVALID_HANDLE_VALUE)
        error_ = GetLastError();
}

FolderFind::~FolderFind()
{
    if (handle_ != INVALID_HANDLE_VALUE)
        FindClose(handle_);
}

bool FolderFind::next()
{
    if (handle_ == INVALID_HANDLE_VALUE)
        return false;
    if (FindNextFileW(handle_, &data_) != 0)
        return true;
    // Read before FindClose, which may overwrite it. Resetting the handle keeps the destructor
    // from closing it again, and later calls return false with error_ unchanged.
    error_ = GetLastError();
    FindClose(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return false;
}

time_t UnixTimeOf(const FILETIME& time)
{
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return static_cast<time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
}

bool VanishedError(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

int64_t DiskSpace::of(const WIN32_FIND_DATAW& data, const std::wstring& folder, const wchar_t* name)
{
    const int64_t unit = unitOf(folder);
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE)) == 0)
        return RoundedUp(LengthOf(data), unit);
    const std::wstring file = folder + L'\\' + name;
    DWORD high = 0;
    const DWORD low = GetCompressedFileSizeW(file.c_str(), &high);
    // 0xFFFFFFFF can also be the true low half of a large size, so the last error has to decide.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return RoundedUp(LengthOf(data), unit);  // gone meanwhile: as its listing had it
    return RoundedUp(static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low), unit);
}

// A tree's folders lie on one volume (a volume mounted inside is a reparse point, never
// entered), so the last folder's unit nearly always serves.
int64_t DiskSpace::unitOf(const std::wstring& folder)
{
    // lastFolder_ holds a volume root, not a folder. While empty it must not match, since an empty
    // prefix fits any path.
    if (!lastFolder_.empty() && folder.compare(0, lastFolder_.size(), lastFolder_) == 0)
        return lastUnit_;
    const std::wstring root = VolumeRootOf(folder);
    auto found = units_.find(root);
    if (found == units_.end()) {
        DWORD sectorsPerCluster = 0;
        DWORD bytesPerSector = 0;
        DWORD freeClusters = 0;
        DWORD clusters = 0;
        int64_t unit = 0;  // unknown: lengths as they are
        if (!root.empty() && GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector,
                                               &freeClusters, &clusters) != 0)
            unit = static_cast<int64_t>(sectorsPerCluster) * bytesPerSector;
        // A failed query is kept too, as 0, and not repeated for that root.
        found = units_.emplace(root, unit).first;
    }
    lastFolder_ = root;
    lastUnit_ = found->second;
    return lastUnit_;
}

}  // namespace measure
