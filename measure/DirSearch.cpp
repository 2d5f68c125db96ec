/*
 * Lists one folder through getdents64 and fstatat, turning each entry into attribute bits, a split
 * length, a DOS stamp and an on-disk size. Start opens the folder and gives the first match; Next
 * goes on from the same reader. Both go through NextMatching, which examines names relative to the
 * reader's descriptor, so that descriptor stays open until Close or the destructor drops the Impl.
 * The two free functions at the end use a DirReader directly, without a search.
 */
#include "measure/DirSearchCommon.h"

#include "measure/DirReader.h"
#include "measure/DosTime.h"
#include "measure/FileSizOnDisk.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace measure {

struct DirSearch::Impl {
    DirReader reader;
    uint32_t mask = 0;
};

namespace {

uint32_t AttributesOf(std::string_view name, const struct stat& st)
{
    uint32_t bits = 0;
    if (S_ISDIR(st.st_mode))
        bits |= kDirectory;
    // The size test keeps "." from counting as hidden, so a mask of 16 still gives both dot
    // entries, while a name such as "..." is hidden.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        bits |= kHidden;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        bits |= kReadOnly;
    return bits;
}

void FillEntry(std::string_view name, const struct stat& st, DirEntry& entry)
{
    const auto length = static_cast<uint64_t>(st.st_size);
    entry.name.assign(name);
    entry.attributes = AttributesOf(name, st);
    // A length of 5,000,000,000 becomes sizeHigh 1 and sizeLow 705,032,704.
    entry.sizeHigh = static_cast<uint32_t>(length >> 32);
    entry.sizeLow = static_cast<uint32_t>(length & 0xFFFFFFFFu);
    const DosStamp stamp = DosStampFromUnix(st.st_mtime);
    entry.dosDate = stamp.date;
    entry.dosTime = stamp.time;
    entry.diskBytes = GetSizeOnDisk(st);
}

// The next entry that is still there and that the mask lets through. An entry that vanished
// between being listed and being examined is passed over. Returns kSearchOk, or the errno of
// a failed read, or kSearchEnd.
int NextMatching(DirReader& reader, uint32_t mask, DirEntry& entry)
{
    RawEntry raw;
    while (reader.Next(raw)) {
        struct stat st {};
        if (::fstatat(reader.fd(), raw.name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const uint32_t attributes = AttributesOf(raw.name, st);
        if (PassedOver(attributes, mask))
            continue;
        FillEntry(raw.name, st, entry);
        return kSearchOk;
    }
    return reader.error() != 0 ? reader.error() : kSearchEnd;
}

}  // namespace

DirSearch::DirSearch() = default;
DirSearch::~DirSearch() { Close(); }

int DirSearch::Start(const std::string& pattern, uint32_t mask, DirEntry& first)
{
    Close();
    const std::optional<std::string> folder = FolderOfPattern(pattern);
    if (!folder)
        return EINVAL;
    const int fd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    impl_ = std::make_unique<Impl>(Impl{DirReader(UniqueFd(fd)), mask});
    const int code = NextMatching(impl_->reader, impl_->mask, first);
    if (code != kSearchOk)
        Close();
    return code;
}

int DirSearch::Next(DirEntry& entry)
{
    if (impl_ == nullptr)
        return kSearchEnd;
    return NextMatching(impl_->reader, impl_->mask, entry);
}

void DirSearch::Close() { impl_.reset(); }

bool CanReadFolder(const std::string& folder)
{
    UniqueFd fd(::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return false;
    // Looking anything up in it, "." too, needs the right to enter it.
    struct stat st {};
    if (::fstatat(fd.get(), ".", &st, 0) != 0)
        return false;
    DirReader reader(std::move(fd));
    RawEntry entry;
    // The reader makes up "." and ".." itself, so only asking for a third entry brings about a
    // real read. The loop ends at the first other name or at the end, and error() then tells
    // whether reading worked.
    while (reader.Next(entry) && IsDotOrDotDot(entry.name)) {
    }
    return reader.error() == 0;
}

// Appends to `names` without clearing it; when a read fails midway, the names found before it stay
// there though the result is false.
bool NamesInFolder(const std::string& folder, std::vector<std::string>& names)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DirReader reader{UniqueFd(fd)};
    RawEntry entry;
    while (reader.Next(entry)) {
        if (!IsDotOrDotDot(entry.name))
            names.emplace_back(entry.name);
    }
    return reader.error() == 0;
}

}  // namespace measure
