#pragma once
// What the test binaries share: readable failure output for Qt's text types, the small
// file-system fixtures the tests make their trees with, du's own total for a tree, and the
// captions of the start buttons. A fixture that cannot be made throws, which fails the test
// (or the set-up) that needed it.
#include "tests/captions.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }

namespace test_support {

// A path as the file system takes it: raw bytes, so names that are not UTF-8 stay as written.
class PathBytes {
public:
    PathBytes(const char* path) : bytes_(path) {}
    PathBytes(const std::string& path) : bytes_(QByteArray::fromStdString(path)) {}
    PathBytes(const QByteArray& path) : bytes_(path) {}
    PathBytes(const QString& path) : bytes_(QFile::encodeName(path)) {}
    const char* c_str() const { return bytes_.constData(); }

private:
    QByteArray bytes_;
};

inline void FailUnless(bool ok, const char* what, const PathBytes& path)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + " " + path.c_str() + ": " + std::strerror(errno));
}

inline void MakeFolder(const PathBytes& path) { FailUnless(::mkdir(path.c_str(), 0755) == 0, "mkdir", path); }

// Creates or truncates `path`; `executable` gives a new file the execute bits.
class FileWriter {
public:
    FileWriter(const PathBytes& path, bool executable)
        : path_(path),
          fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, executable ? 0755 : 0644))
    {
        FailUnless(fd_ >= 0, "create", path_);
    }
    ~FileWriter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void Write(const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            FailUnless(n > 0, "write", path_);
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    void Truncate(int64_t length) { FailUnless(::ftruncate(fd_, length) == 0, "ftruncate", path_); }
    void Close()
    {
        const int fd = fd_;
        fd_ = -1;
        FailUnless(::close(fd) == 0, "close", path_);
    }

private:
    PathBytes path_;
    int fd_;
};

// A file holding `contents`.
inline void WriteFile(const PathBytes& path, const QByteArray& contents, bool executable = false)
{
    FileWriter file(path, executable);
    file.Write(contents.constData(), static_cast<size_t>(contents.size()));
    file.Close();
}

// A file of `length` bytes ('x'), written so that it occupies disk blocks; `sparse` (kSparse)
// only sets its length, so it occupies (next to) nothing.
inline constexpr bool kSparse = true;
inline void WriteFile(const PathBytes& path, int64_t length, bool sparse = false)
{
    FileWriter file(path, false);
    if (sparse) {
        file.Truncate(length);
    } else {
        const std::string block(4096, 'x');
        for (int64_t left = length; left > 0; left -= static_cast<int64_t>(block.size()))
            file.Write(block.data(),
                       static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size()))));
    }
    file.Close();
}

struct DiskTally {
    int64_t bytes = 0;  // st_blocks * 512 of every file, as du has it
    int32_t files = 0;
};

// What a count on disk gives a folder: every file below it, folders left out.
inline DiskTally DiskUsage(const PathBytes& folder)
{
    DiskTally tally;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.c_str())) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            tally.bytes += static_cast<int64_t>(st.st_blocks) * 512;
            ++tally.files;
        }
    }
    return tally;
}

inline int64_t DiskBytes(const PathBytes& folder) { return DiskUsage(folder).bytes; }

// The process's working directory is `folder` while this lives (a window starts on it).
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const PathBytes& folder) : before_(std::filesystem::current_path())
    {
        FailUnless(::chdir(folder.c_str()) == 0, "chdir", folder);
    }
    ~ScopedWorkingDirectory()
    {
        std::error_code ignored;  // a destructor cannot fail the test; the next chdir would tell
        std::filesystem::current_path(before_, ignored);
    }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path before_;
};

// A desktop of the test's own below `root`, as GIO and every XDG reader find it: data in
// root/share (its applications/ folder made, the system's MIME database linked in), settings
// in root/config. Must run before anything asks GIO, which reads the variables once. Returns
// root/share/applications.
inline QString UsePrivateDesktop(const QString& root)
{
    const QString share = root + QStringLiteral("/share");
    const QString config = root + QStringLiteral("/config");
    QDir().mkpath(share + QStringLiteral("/applications"));
    QDir().mkpath(config);
    QFile::link(QStringLiteral("/usr/share/mime"), share + QStringLiteral("/mime"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(share));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(share));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config));
    qunsetenv("XDG_CURRENT_DESKTOP");
    return share + QStringLiteral("/applications");
}

}  // namespace test_support
