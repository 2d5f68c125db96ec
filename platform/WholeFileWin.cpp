#include "platform/WholeFileCommon.h"

#include "platform/WinText.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <memory>

namespace platform {
namespace {

// A temporary of ours this old was left by a program that ended during its save (in the
// system's file time, 100 ns units).
constexpr ULONGLONG kStaleTicks = ULONGLONG{24} * 60 * 60 * 10'000'000;

std::wstring System(const QByteArray& path)
{
    return SystemPath(std::string_view(path.constData(), path.size()));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle)
    {
        close();
        handle_ = handle;
    }
    // Closes now; false when the system reports a failure there.
    bool close()
    {
        if (!valid())
            return true;
        const bool closed = CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

ULONGLONG Ticks(const FILETIME& time) { return (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime; }

// Removes the temporaries of ours in `folder` that a save ended by force left a day or more
// ago. A younger one may be another run's save under way. What cannot be removed stays.
void RemoveStaleTemporaries(const QByteArray& folder)
{
    WIN32_FIND_DATAW data{};
    const std::wstring pattern = System(folder + "/.morvik-*.tmp");
    const FindHandle find(
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (!find.valid())
        return;
    FILETIME nowTime{};
    GetSystemTimeAsFileTime(&nowTime);
    const ULONGLONG now = Ticks(nowTime);
    do {
        const std::string name = Utf8FromWide(data.cFileName);
        if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !IsTemporaryName(name) || now - Ticks(data.ftLastWriteTime) < kStaleTicks)
            continue;
        static_cast<void>(DeleteFileW(System(folder + '/' + QByteArray::fromStdString(name)).c_str()));
    } while (FindNextFileW(find.get(), &data) != 0);
}

// The temporary file, created anew inside `folder`; its name in `name`. Hidden, as its name
// says on Linux.
bool CreateTemporary(const QByteArray& folder, QByteArray& name, Handle& file)
{
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        name = TemporaryName();
        HANDLE created = CreateFileW(System(folder + '/' + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            file.reset(created);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool Fill(Handle& file, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, qsizetype{1} << 30));
        DWORD written = 0;
        if (WriteFile(file.get(), p, chunk, &written, nullptr) == 0 || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return FlushFileBuffers(file.get()) != 0 && file.close();
}

// The temporary made visible under its final name.
bool Reveal(const QByteArray& path)
{
    const std::wstring system = System(path);
    const DWORD attributes = GetFileAttributesW(system.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           SetFileAttributesW(system.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN}) != 0;
}

Placing Place(const QByteArray& folder, const QByteArray& temporary, const QByteArray& name, bool replace)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(System(folder + '/' + temporary).c_str(), System(folder + '/' + name).c_str(), flags) ==
        0) {
        const DWORD error = GetLastError();
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placing::Taken
                                                                           : Placing::Refused;
    }
    // A file still hidden is whole all the same: the attribute is only how its name looks.
    static_cast<void>(Reveal(folder + '/' + name));
    return Placing::Placed;
}

}  // namespace

// Windows gives a new file the folder's permissions; OwnerOnly asks for nothing more, as a
// user's own folders are the user's alone.
WholeFileResult WriteThenPlace(const QByteArray& path, const QByteArray& bytes, FileAccess /*access*/,
                               const std::function<bool(const PlaceAs& placeAs)>& place)
{
    if (NameOf(path).isEmpty())
        return WholeFileResult::CannotCreate;
    const QByteArray folder = FolderOf(path);
    RemoveStaleTemporaries(folder);
    QByteArray temporary;
    Handle file(INVALID_HANDLE_VALUE);
    if (!CreateTemporary(folder, temporary, file))
        return WholeFileResult::CannotCreate;
    // A temporary that cannot be removed is a stale one for a later save.
    if (!Fill(file, bytes)) {
        static_cast<void>(file.close());
        static_cast<void>(DeleteFileW(System(folder + '/' + temporary).c_str()));
        return WholeFileResult::WriteFailed;
    }
    const PlaceAs placeAs = [&folder, &temporary](const QByteArray& name, bool replace) {
        return Place(folder, temporary, name, replace);
    };
    if (!place(placeAs)) {
        static_cast<void>(DeleteFileW(System(folder + '/' + temporary).c_str()));
        return WholeFileResult::CannotCreate;
    }
    return WholeFileResult::Written;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size, size_t{1} << 30));
        const int n = ::_write(fd, p, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Windows has no FIFO that waits for a writer at its opening: `wait` changes nothing here.
struct FileReader::File {
    Handle handle{INVALID_HANDLE_VALUE};
};

FileReader::FileReader(const QByteArray& path, Wait /*wait*/)
{
    auto file = std::make_unique<File>();
    file->handle.reset(CreateFileW(System(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file->handle.valid())
        return;
    LARGE_INTEGER length{};
    if (GetFileType(file->handle.get()) == FILE_TYPE_DISK && GetFileSizeEx(file->handle.get(), &length) != 0)
        knownSize_ = length.QuadPart;
    file_ = std::move(file);
}

FileReader::~FileReader() = default;

ReadResult FileReader::readUpTo(qsizetype limit, QByteArray& bytes)
{
    if (!opened())
        return ReadResult::CannotOpen;
    if (knownSize_ >= 0)
        bytes.reserve(static_cast<qsizetype>(std::min<int64_t>(knownSize_, limit)));
    char buffer[64 * 1024];
    while (bytes.size() < limit) {
        const auto wanted = static_cast<DWORD>(std::min<qsizetype>(limit - bytes.size(), sizeof buffer));
        DWORD n = 0;
        if (ReadFile(file_->handle.get(), buffer, wanted, &n, nullptr) == 0) {
            // A pipe whose writer has closed its end is at its end, not failed.
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            return ReadResult::ReadFailed;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return ReadResult::Read;
}

}  // namespace platform
