#pragma once
// Reads the entries of one open directory with getdents64: "." and ".." first (whatever
// order the file system keeps them in), then every other entry in the file system's order.
// Used by the directory search and by the walks; examining an entry (stat) is the caller's.
//
// The reader owns its descriptor and its buffer. Entries are read in chunks while the
// descriptor stays open; readRest() takes the remainder into memory so that the caller can
// let the descriptor go (release) and later hand back one for the same directory (reattach).
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace measure {

using platform::UniqueFd;

inline bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

struct RawEntry {
    std::string_view name;   // NUL-terminated; valid until the next call on the reader
    unsigned char type = 0;  // DT_DIR, DT_REG, ... or DT_UNKNOWN when the file system does not say
    uint64_t inode = 0;      // as the listing gives it (0 for "." and "..")
};

class DirReader {
public:
    explicit DirReader(UniqueFd fd);
    // Reads a descriptor that someone else owns and keeps open while the reader reads it.
    static DirReader borrowing(int fd);
    DirReader(DirReader&&) noexcept = default;
    DirReader& operator=(DirReader&&) noexcept = default;

    // Gives the next entry. False once the listing has ended or a read failed (error() then
    // tells the errno); it stays false after that.
    bool Next(RawEntry& entry);

    // Reads the rest of the listing into memory now, in a buffer of just that size; Next()
    // reads the descriptor no more. A failed read keeps what was read and ends the listing
    // after it.
    void readRest();

    int fd() const { return fd_.valid() ? fd_.get() : borrowed_; }
    UniqueFd release() { return std::move(fd_); }
    void reattach(UniqueFd fd) { fd_ = std::move(fd); }
    // Ends the listing as a failed read: what is left in memory is given no more.
    void fail(int error);
    int error() const { return error_; }

private:
    bool readChunk();
    void makeRoom(size_t bytes);

    UniqueFd fd_;
    int borrowed_ = -1;
    std::unique_ptr<char[]> buffer_;  // records as getdents64 wrote them, not yet given: [pos_, end_)
    size_t capacity_ = 0;
    size_t pos_ = 0;
    size_t end_ = 0;
    int dotsGiven_ = 0;
    bool kernelDone_ = false;  // the descriptor has nothing more to give
    bool failed_ = false;      // the listing was ended as failed: give nothing more
    int error_ = 0;
};

}  // namespace measure
