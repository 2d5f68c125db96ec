#include "platform/WholeFileCommon.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A temporary of ours this old was left by a program that ended during its save.
constexpr time_t kStaleSeconds = time_t{24} * 60 * 60;

mode_t ModeOf(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0666; }

// The temporary file, created exclusively inside `folder`; its name in `name`.
UniqueFd CreateTemporary(int folder, mode_t mode, QByteArray& name)
{
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        name = TemporaryName();
        UniqueFd fd(
            ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return UniqueFd();
}

// Writes, flushes and closes; close() is where some file systems (NFS) report a full disk.
bool Fill(UniqueFd fd, const QByteArray& bytes)
{
    if (!WriteAll(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size())) || ::fsync(fd.get()) != 0)
        return false;
    return ::close(fd.release()) == 0;
}

struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Removes the temporaries of ours in `folder` that a save ended by force (a kill, a power cut)
// left a day or more ago: regular files of this user, named as we name them. A younger one may
// be another run's save under way. What cannot be removed stays for the next save.
void RemoveStaleTemporaries(int folder)
{
    UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing.valid())
        return;
    const std::unique_ptr<DIR, DirClose> dir(::fdopendir(listing.get()));
    if (!dir)
        return;
    listing.release();  // the listing owns it now
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsTemporaryName(entry->d_name))
            continue;
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < kStaleSeconds)
            continue;
        // A failure leaves the file for a later save; this save goes on regardless.
        static_cast<void>(::unlinkat(folder, entry->d_name, 0));
    }
}

// Gives the temporary the name `name` unless something holds it already.
Placing PlaceWithoutReplacing(int folder, const QByteArray& temporary, const QByteArray& name)
{
    if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return Placing::Placed;
    if (errno == EEXIST)
        return Placing::Taken;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return Placing::Refused;
    // The file system cannot rename without replacing (NFS, many FUSE ones): a hard link is
    // never made over an existing name either.
    if (::linkat(folder, temporary.constData(), folder, name.constData(), 0) != 0)
        return errno == EEXIST ? Placing::Taken : Placing::Refused;
    // The file is in place; a temporary name that cannot go is a stale one for a later save.
    static_cast<void>(::unlinkat(folder, temporary.constData(), 0));
    return Placing::Placed;
}

}  // namespace

WholeFileResult WriteThenPlace(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                               const std::function<bool(const PlaceAs& placeAs)>& place)
{
    if (NameOf(path).isEmpty())
        return WholeFileResult::CannotCreate;
    const UniqueFd folder(::open(FolderOf(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return WholeFileResult::CannotCreate;
    RemoveStaleTemporaries(folder.get());
    QByteArray temporary;
    UniqueFd file = CreateTemporary(folder.get(), ModeOf(access), temporary);
    if (!file.valid())
        return WholeFileResult::CannotCreate;
    // A temporary that cannot be removed is a stale one for a later save.
    if (!Fill(std::move(file), bytes)) {
        static_cast<void>(::unlinkat(folder.get(), temporary.constData(), 0));
        return WholeFileResult::WriteFailed;
    }
    const PlaceAs placeAs = [&folder, &temporary](const QByteArray& name, bool replace) {
        if (!replace)
            return PlaceWithoutReplacing(folder.get(), temporary, name);
        return ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) == 0
                   ? Placing::Placed
                   : Placing::Refused;
    };
    if (!place(placeAs)) {
        static_cast<void>(::unlinkat(folder.get(), temporary.constData(), 0));
        return WholeFileResult::CannotCreate;
    }
    return WholeFileResult::Written;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

struct FileReader::File {
    UniqueFd fd;
};

FileReader::FileReader(const QByteArray& path, Wait wait)
{
    UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | (wait == Wait::No ? O_NONBLOCK : 0)));
    if (!fd.valid())
        return;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode))
        knownSize_ = st.st_size;
    file_ = std::make_unique<File>(File{std::move(fd)});
}

FileReader::~FileReader() = default;

ReadResult FileReader::readUpTo(qsizetype limit, QByteArray& bytes)
{
    if (!opened())
        return ReadResult::CannotOpen;
    // A file's length known beforehand spares the copies of a growing buffer; a file that
    // grows meanwhile is read to its end all the same.
    if (knownSize_ >= 0)
        bytes.reserve(static_cast<qsizetype>(std::min<int64_t>(knownSize_, limit)));
    char buffer[64 * 1024];
    while (bytes.size() < limit) {
        const auto wanted = static_cast<size_t>(std::min<qsizetype>(limit - bytes.size(), sizeof buffer));
        const ssize_t n = ::read(file_->fd.get(), buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadResult::ReadFailed;
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return ReadResult::Read;
}

}  // namespace platform
