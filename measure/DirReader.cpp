#include "measure/DirReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace measure {
namespace {

// One getdents64 call asks for this much; a directory of a few hundred entries comes in one.
constexpr size_t kChunkBytes = size_t{32} * 1024;

// The kernel's record (struct linux_dirent64): u64 d_ino, s64 d_off, u16 d_reclen,
// u8 d_type, then the name with its terminating NUL. Read field by field with memcpy so
// that no alignment is assumed of the buffer.
constexpr size_t kInodeOffset = 0;
constexpr size_t kRecLenOffset = 16;
constexpr size_t kTypeOffset = 18;
constexpr size_t kNameOffset = 19;

}  // namespace

DirReader::DirReader(UniqueFd fd) : fd_(std::move(fd)) {}

DirReader DirReader::borrowing(int fd)
{
    DirReader reader{UniqueFd()};
    reader.borrowed_ = fd;
    return reader;
}

bool DirReader::Next(RawEntry& entry)
{
    if (failed_)
        return false;
    if (dotsGiven_ < 2) {
        entry.name = dotsGiven_ == 0 ? std::string_view(".") : std::string_view("..");
        entry.type = DT_DIR;
        entry.inode = 0;
        ++dotsGiven_;
        return true;
    }
    for (;;) {
        if (pos_ == end_) {
            if (kernelDone_)
                return false;
            pos_ = end_ = 0;
            if (!readChunk())
                return false;
        }
        const char* record = buffer_.get() + pos_;
        unsigned short recordLength = 0;
        std::memcpy(&recordLength, record + kRecLenOffset, sizeof recordLength);
        pos_ += recordLength;
        const char* name = record + kNameOffset;
        const std::string_view view(name, ::strlen(name));
        if (IsDotOrDotDot(view))
            continue;  // already given first
        entry.name = view;
        entry.type = static_cast<unsigned char>(record[kTypeOffset]);
        std::memcpy(&entry.inode, record + kInodeOffset, sizeof entry.inode);
        return true;
    }
}

void DirReader::readRest()
{
    if (kernelDone_)
        return;
    if (pos_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    while (readChunk()) {
    }
    // The remainder may be held for a long time (while a deep subtree runs): keep no slack.
    std::unique_ptr<char[]> exact(new char[end_]);
    std::memcpy(exact.get(), buffer_.get(), end_);
    buffer_ = std::move(exact);
    capacity_ = end_;
}

void DirReader::fail(int error)
{
    failed_ = true;
    error_ = error;
}

// Appends one chunk of records after end_. False when the descriptor has nothing more to
// give, at the end or on a failed read (error_ is then set).
bool DirReader::readChunk()
{
    makeRoom(kChunkBytes);
    for (;;) {
        const ssize_t n = ::getdents64(fd(), buffer_.get() + end_, kChunkBytes);
        if (n > 0) {
            end_ += static_cast<size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error_ = errno;
        kernelDone_ = true;
        return false;
    }
}

void DirReader::makeRoom(size_t bytes)
{
    if (capacity_ - end_ >= bytes)
        return;
    const size_t wanted = std::max(capacity_ * 2, end_ + bytes);
    // Not value-initialised: the kernel writes every byte that is read back.
    std::unique_ptr<char[]> bigger(new char[wanted]);
    if (end_ > 0)
        std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    capacity_ = wanted;
}

}  // namespace measure
