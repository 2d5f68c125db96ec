#pragma once
// What the window tests share: readable failure output for Qt's text types, and the small
// file-system fixtures the tests make their trees with.
#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << '"' << bytes.toStdString() << '"'; }

namespace test_support {

inline void MakeFolder(const QByteArray& path)
{
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
}

// Writes a file of `size` bytes ('x'); `sparse` leaves it without data blocks.
inline void WriteFile(const QByteArray& path, int64_t size, bool sparse = false)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    if (sparse) {
        ASSERT_EQ(::ftruncate(fd, size), 0);
    } else {
        const std::string data(static_cast<size_t>(size), 'x');
        ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(size));
    }
    ASSERT_EQ(::close(fd), 0);
}

// What du counts for a tree: st_blocks * 512 of every file.
inline int64_t DiskBytes(const QByteArray& folder)
{
    int64_t total = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.toStdString())) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            total += static_cast<int64_t>(st.st_blocks) * 512;
    }
    return total;
}

}  // namespace test_support
