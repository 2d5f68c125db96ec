#include "platform/WholeFile.h"

#include "platform/DisplayName.h"
#include "platform/PlatformError.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Tries before giving up on finding a free temporary name (each try draws 48 random bits).
constexpr int kNameTries = 16;

mode_t ModeOf(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0666; }

// A hidden name that no save of ours and no user's file is likely to hold.
QByteArray TemporaryName()
{
    const quint64 random = QRandomGenerator::system()->generate64() & 0xffffffffffffULL;
    return ".morvik-" + QByteArray::number(random, 36) + ".tmp";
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
    if (name.isEmpty())
        return WholeFileResult::CannotCreate;
    const UniqueFd folder(::open(FolderOf(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return WholeFileResult::CannotCreate;
    QByteArray temporary;
    UniqueFd file = CreateTemporary(folder.get(), ModeOf(access), temporary);
    if (!file.valid())
        return WholeFileResult::CannotCreate;
    if (!Fill(std::move(file), bytes)) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return WholeFileResult::WriteFailed;
    }
    if (::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0) {
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return WholeFileResult::CannotCreate;
    }
    return WholeFileResult::Written;
}

void WriteWholeFileOrThrow(const QByteArray& path, const QByteArray& bytes, FileAccess access)
{
    switch (WriteWholeFile(path, bytes, access)) {
    case WholeFileResult::Written:
        return;
    case WholeFileResult::CannotCreate:
        throw PlatformError(CannotCreateFileText(NameForMessage(path)));
    case WholeFileResult::WriteFailed:
        throw PlatformError(StreamWriteErrorText());
    }
}

ReadResult ReadWholeFile(const QByteArray& path, QByteArray& bytes)
{
    return ReadFileStart(path, std::numeric_limits<qsizetype>::max(), bytes);
}

ReadResult ReadFileStart(const QByteArray& path, qsizetype limit, QByteArray& bytes)
{
    // Non-blocking: a FIFO at the path reads as empty instead of waiting for a writer.
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return ReadResult::CannotOpen;
    QByteArray read;
    // A file's length known beforehand spares the copies of a growing buffer; a file that
    // grows meanwhile is read to its end all the same.
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode))
        read.reserve(static_cast<qsizetype>(std::min<int64_t>(st.st_size, limit)));
    char buffer[64 * 1024];
    while (read.size() < limit) {
        const auto wanted = static_cast<size_t>(std::min<qsizetype>(limit - read.size(), sizeof buffer));
        const ssize_t n = ::read(fd.get(), buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadResult::ReadFailed;
        if (n == 0)
            break;
        read.append(buffer, n);
    }
    bytes = std::move(read);
    return ReadResult::Read;
}

}  // namespace platform
