#include "platform/WholeFile.h"

#include "platform/DisplayName.h"
#include "platform/PlatformError.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Tries before giving up on finding a free temporary name (each try draws 48 random bits).
constexpr int kNameTries = 16;
// Numbered names tried before a save that never replaces gives up ("NAME_2.EXT" on).
constexpr int kNumberedNames = 1000;
// A temporary of ours this old was left by a program that ended during its save.
constexpr time_t kStaleSeconds = time_t{24} * 60 * 60;

constexpr char kTemporaryPrefix[] = ".morvik-";
constexpr char kTemporarySuffix[] = ".tmp";

mode_t ModeOf(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0666; }

// A hidden name that no save of ours and no user's file is likely to hold.
QByteArray TemporaryName()
{
    const quint64 random = QRandomGenerator::system()->generate64() & 0xffffffffffffULL;
    return kTemporaryPrefix + QByteArray::number(random, 36) + kTemporarySuffix;
}

// The temporary file, created exclusively inside `folder`; its name in `name`.
UniqueFd CreateTemporary(int folder, mode_t mode, QByteArray& name)
{
    for (int i = 0; i < kNameTries; ++i) {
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

// Exactly what TemporaryName() makes: the prefix, base-36 digits, the suffix.
bool IsTemporaryName(std::string_view name)
{
    const std::string_view prefix(kTemporaryPrefix);
    const std::string_view suffix(kTemporarySuffix);
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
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

// "NAME.EXT" as given for the first try, then "NAME_2.EXT", "NAME_3.EXT", ...
QByteArray NumberedName(const QByteArray& name, int number)
{
    if (number == 1)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype stemEnd = dot > 0 ? dot : name.size();
    return name.left(stemEnd) + '_' + QByteArray::number(number) + name.mid(stemEnd);
}

enum class Placing { Placed, Taken, Refused };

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

// Writes the bytes to a temporary in the folder of `path`, then `place` gives it its name
// (false: it could not). Stale temporaries of ours in that folder go first.
WholeFileResult WriteThenPlace(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                               const std::function<bool(int folder, const QByteArray& temporary)>& place)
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
    if (!Fill(std::move(file), bytes)) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return WholeFileResult::WriteFailed;
    }
    if (!place(folder.get(), temporary)) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return WholeFileResult::CannotCreate;
    }
    return WholeFileResult::Written;
}

[[noreturn]] void ThrowFor(WholeFileResult result, const QByteArray& path)
{
    if (result == WholeFileResult::WriteFailed)
        throw PlatformError(QStringLiteral("%1: %2").arg(NameForMessage(path), StreamWriteErrorText()));
    throw PlatformError(CannotCreateFileText(NameForMessage(path)));
}

}  // namespace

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

QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

WholeFileResult WriteWholeFile(const QByteArray& path, const QByteArray& bytes, FileAccess access)
{
    const QByteArray name = NameOf(path);
    return WriteThenPlace(path, bytes, access, [&name](int folder, const QByteArray& temporary) {
        return ::renameat(folder, temporary.constData(), folder, name.constData()) == 0;
    });
}

void WriteWholeFileOrThrow(const QByteArray& path, const QByteArray& bytes, FileAccess access)
{
    const WholeFileResult result = WriteWholeFile(path, bytes, access);
    if (result != WholeFileResult::Written)
        ThrowFor(result, path);
}

WholeFileResult WriteNewWholeFile(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                                  QByteArray& written)
{
    const QByteArray name = NameOf(path);
    QByteArray placed;
    const WholeFileResult result =
        WriteThenPlace(path, bytes, access, [&name, &placed](int folder, const QByteArray& temporary) {
            for (int number = 1; number <= kNumberedNames; ++number) {
                const QByteArray candidate = NumberedName(name, number);
                const Placing placing = PlaceWithoutReplacing(folder, temporary, candidate);
                if (placing == Placing::Placed)
                    placed = candidate;
                if (placing != Placing::Taken)
                    return placing == Placing::Placed;
            }
            return false;
        });
    if (result == WholeFileResult::Written)
        written = path.left(path.size() - name.size()) + placed;
    return result;
}

WholeFileResult WriteWholeFileUnlessTaken(const QByteArray& path, const QByteArray& bytes, FileAccess access,
                                          bool& taken)
{
    const QByteArray name = NameOf(path);
    taken = false;
    return WriteThenPlace(path, bytes, access, [&name, &taken](int folder, const QByteArray& temporary) {
        const Placing placing = PlaceWithoutReplacing(folder, temporary, name);
        taken = placing == Placing::Taken;
        return placing == Placing::Placed;
    });
}

void ThrowWriteFailure(WholeFileResult result, const QByteArray& path) { ThrowFor(result, path); }

QByteArray WriteNewWholeFileOrThrow(const QByteArray& path, const QByteArray& bytes, FileAccess access)
{
    QByteArray written;
    const WholeFileResult result = WriteNewWholeFile(path, bytes, access, written);
    if (result != WholeFileResult::Written)
        ThrowFor(result, path);
    return written;
}

ReadResult ReadWholeFile(const QByteArray& path, QByteArray& bytes)
{
    return ReadFileStart(path, std::numeric_limits<qsizetype>::max(), bytes);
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

ReadResult ReadFileStart(const QByteArray& path, qsizetype limit, QByteArray& bytes)
{
    FileReader file(path, FileReader::Wait::No);
    QByteArray read;
    const ReadResult result = file.readUpTo(limit, read);
    if (result == ReadResult::Read)
        bytes = std::move(read);
    return result;
}

}  // namespace platform
