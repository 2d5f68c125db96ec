#include "measure/DirSearchCommon.h"

#include "measure/DosTime.h"
#include "measure/FindWin.h"
#include "platform/WinText.h"

#include <optional>
#include <string_view>

namespace measure {

namespace {

// A search holds the system's search, or for the root the drives it lists.
struct Search {
    std::optional<FolderFind> find;
    std::wstring folder;
    std::vector<std::string> drives;  // the root's entries, given from the back
    uint32_t mask = 0;
    DiskSpace space;
};

// The design's bits are the system's own (read-only 1, hidden 2, system 4, directory 16,
// archive 32); a reparse point is no directory to the walks.
uint32_t AttributesOf(DWORD attributes)
{
    uint32_t bits = attributes & (kReadOnly | kHidden | kSystem | kDirectory | kArchive);
    if (!IsFolderToEnter(attributes))
        bits &= ~uint32_t{kDirectory};
    return bits;
}

}  // namespace

struct DirSearch::Impl : Search {};

namespace {

void FillEntry(Search& impl, const WIN32_FIND_DATAW& data, DirEntry& entry)
{
    entry.name = platform::Utf8FromWide(data.cFileName);
    entry.attributes = AttributesOf(data.dwFileAttributes);
    entry.sizeHigh = data.nFileSizeHigh;
    entry.sizeLow = data.nFileSizeLow;
    const DosStamp stamp = DosStampFromUnix(UnixTimeOf(data.ftLastWriteTime));
    entry.dosDate = stamp.date;
    entry.dosTime = stamp.time;
    entry.diskBytes = impl.space.of(data, impl.folder, data.cFileName);
}

// The current entry of the search when the mask lets it through, else the next that it does.
int CurrentOrNextMatching(Search& impl, DirEntry& entry, bool advanceFirst)
{
    if (!impl.find) {
        if (impl.drives.empty())
            return kSearchEnd;
        entry = DirEntry{};
        entry.name = impl.drives.back();
        entry.attributes = kDirectory;
        impl.drives.pop_back();
        return kSearchOk;
    }
    FolderFind& find = *impl.find;
    if (advanceFirst && !find.next())
        return find.error() == ERROR_NO_MORE_FILES ? kSearchEnd : static_cast<int>(find.error());
    for (;;) {
        const WIN32_FIND_DATAW& data = find.entry();
        if (!PassedOver(AttributesOf(data.dwFileAttributes), impl.mask)) {
            FillEntry(impl, data, entry);
            return kSearchOk;
        }
        if (!find.next())
            return find.error() == ERROR_NO_MORE_FILES ? kSearchEnd : static_cast<int>(find.error());
    }
}

// The root holds the drives, "C:" to "Z:", as folders.
std::vector<std::string> DrivesFromTheBack()
{
    std::vector<std::string> drives;
    const DWORD mask = GetLogicalDrives();
    for (int letter = 25; letter >= 0; --letter) {
        if ((mask & (DWORD{1} << letter)) != 0)
            drives.push_back(std::string(1, static_cast<char>('A' + letter)) + ':');
    }
    return drives;
}

}  // namespace

DirSearch::DirSearch() = default;
DirSearch::~DirSearch() { Close(); }

int DirSearch::Start(const std::string& pattern, uint32_t mask, DirEntry& first)
{
    Close();
    const std::optional<std::string> folder = FolderOfPattern(pattern);
    if (!folder)
        return ERROR_INVALID_NAME;
    auto impl = std::make_unique<Impl>();
    impl->mask = mask;
    if (*folder == "/") {
        impl->drives = DrivesFromTheBack();
    } else {
        impl->folder = platform::SystemPath(*folder);
        if (impl->folder.empty())
            return ERROR_INVALID_NAME;
        impl->find.emplace(impl->folder);
        if (!impl->find->started())
            return static_cast<int>(impl->find->error());
    }
    impl_ = std::move(impl);
    const int code = CurrentOrNextMatching(*impl_, first, false);
    if (code != kSearchOk)
        Close();
    return code;
}

int DirSearch::Next(DirEntry& entry)
{
    if (impl_ == nullptr)
        return kSearchEnd;
    return CurrentOrNextMatching(*impl_, entry, true);
}

void DirSearch::Close() { impl_.reset(); }

// The root holds the drives. A folder is usable when its listing starts: a drive's root
// without a single entry says so by "file not found".
bool CanReadFolder(const std::string& folder)
{
    if (folder.empty() || folder == "/")
        return true;
    const std::wstring system = platform::SystemPath(folder);
    if (system.empty())
        return false;
    const FolderFind find(system);
    return find.started() || find.error() == ERROR_FILE_NOT_FOUND;
}

bool NamesInFolder(const std::string& folder, std::vector<std::string>& names)
{
    const std::wstring system = platform::SystemPath(folder);
    if (system.empty())
        return false;
    FolderFind find(system);
    if (!find.started())
        return false;
    do {
        if (!IsDotOrDotDot(find.entry().cFileName))
            names.push_back(platform::Utf8FromWide(find.entry().cFileName));
    } while (find.next());
    return find.error() == ERROR_NO_MORE_FILES;
}

}  // namespace measure
