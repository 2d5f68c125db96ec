#pragma once
// Owns one file descriptor and closes it when it goes (RAII for every descriptor the program
// opens).
#include <unistd.h>
#include <utility>

namespace platform {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    // Gives the descriptor up to the caller, who closes it (to see what close() reports).
    int release() { return std::exchange(fd_, -1); }
    bool valid() const { return fd_ >= 0; }

    // Closes the descriptor now. close() on Linux always releases the descriptor, even when
    // it reports an error, so there is nothing to retry; a directory has no data to lose.
    void reset()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

}  // namespace platform
