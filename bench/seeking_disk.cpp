// seeking_disk [--rpm=N] [--seek-ms=MS] [--mbps=N] [--fifo] IMAGE MOUNTPOINT [FUSE options]
//
// Serves IMAGE as the one file MOUNTPOINT/disk, read and written as a spinning disk would be:
// one head, which serves the waiting request nearest to it first (as a disk with a command
// queue does; with --fifo, the one that came first, as an old disk without a queue does), and
// takes for a request that does not begin where the head is
//   a seek:     track-to-track time, and up to the full stroke (MS, 15 by default) by the
//               square root of the distance over a 1 TB disk;
//   a rotation: half a turn on average (4.17 ms at 7200 rpm);
//   a transfer: the bytes at N MB/s (150 by default), also for a request just ahead of the
//               head, which it reaches by passing over the gap.
// A read of bytes the disk has in its buffer (what its last reads covered, each with the
// 64 KiB that followed it on the track) takes only their transfer over the cable and leaves
// the head where it is.
// Every request reaches the server (direct I/O: no page cache of its own), so a loop device
// over MOUNTPOINT/disk, with a file system on it, behaves as a seeking disk below the kernel's
// caches. bench/seeking_disk.sh builds that and times counts on it. Needs libfuse3 and root
// (or fusermount3). MOUNTPOINT/stats reads "REQUESTS SEEKS BUSY_SECONDS": what the head has
// done so far.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kDiskName[] = "disk";
constexpr char kDiskPath[] = "/disk";
constexpr char kStatsName[] = "stats";
constexpr char kStatsPath[] = "/stats";
// Room for the figures; a read of the file returns fewer bytes, which ends it.
constexpr off_t kStatsSize = 4096;

struct Model {
    double rpm = 7200;
    double fullStrokeMs = 15;
    double trackToTrackMs = 0.8;
    double bytesPerSecond = 150e6;
    double diskBytes = 1e12;
    // A request up to this far past the head is reached by passing over the gap.
    int64_t passOverBytes = int64_t{512} * 1024;
    // The disk's buffer: the last reads, each with what the head read after it.
    int64_t bufferedReads = 32;
    int64_t readOnBytes = int64_t{64} * 1024;
    double cableBytesPerSecond = 600e6;
    bool firstComeFirstServed = false;
};

struct Range {
    int64_t begin;
    int64_t end;
};

// The time the head takes to serve `length` bytes at `offset` when it is at `head`.
double ServiceSeconds(const Model& model, int64_t head, int64_t offset, int64_t length)
{
    const double transfer = static_cast<double>(length) / model.bytesPerSecond;
    const int64_t gap = offset - head;
    if (gap >= 0 && gap <= model.passOverBytes)
        return transfer + static_cast<double>(gap) / model.bytesPerSecond;
    const double distance = std::abs(static_cast<double>(gap)) / model.diskBytes;
    const double seekMs = model.trackToTrackMs +
                          (model.fullStrokeMs - model.trackToTrackMs) * std::sqrt(std::min(1.0, distance));
    const double halfTurn = 30.0 / model.rpm;
    return seekMs / 1000 + halfTurn + transfer;
}

// The head and its queue: each request waits until the head picks it (the nearest waiting
// request), is served for its modelled time, then does its real read or write.
class Head {
public:
    explicit Head(const Model& model) : model_(model) {}

    template <class Io>
    ssize_t serve(int64_t offset, int64_t length, const Io& io)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto me = waiting_.insert(waiting_.end(), offset);
        turn_.wait(lock, [&] { return !busy_ && next() == me; });
        waiting_.erase(me);
        busy_ = true;
        const bool buffered = inBuffer(offset, length);
        const double seconds = buffered ? static_cast<double>(length) / model_.cableBytesPerSecond
                                        : ServiceSeconds(model_, position_, offset, length);
        const bool sought =
            !buffered && (offset - position_ < 0 || offset - position_ > model_.passOverBytes);
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const ssize_t result = io();
        lock.lock();
        if (!buffered) {
            position_ = offset + length;
            buffer_.push_back({offset, offset + length + model_.readOnBytes});
            if (static_cast<int64_t>(buffer_.size()) > model_.bufferedReads)
                buffer_.pop_front();
        }
        busy_ = false;
        ++requests_;
        seeks_ += sought ? 1 : 0;
        busySeconds_ += seconds;
        turn_.notify_all();
        return result;
    }

    std::string stats() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        char text[96];
        std::snprintf(text, sizeof text, "%lld %lld %.3f\n", static_cast<long long>(requests_),
                      static_cast<long long>(seeks_), busySeconds_);
        return text;
    }

private:
    bool inBuffer(int64_t offset, int64_t length) const
    {
        return std::any_of(buffer_.begin(), buffer_.end(),
                           [&](const Range& r) { return r.begin <= offset && offset + length <= r.end; });
    }

    std::list<int64_t>::iterator next()
    {
        if (model_.firstComeFirstServed)
            return waiting_.begin();
        return std::min_element(waiting_.begin(), waiting_.end(), [this](int64_t a, int64_t b) {
            return std::llabs(a - position_) < std::llabs(b - position_);
        });
    }

    const Model model_;
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    std::list<int64_t> waiting_;
    std::deque<Range> buffer_;
    bool busy_ = false;
    int64_t position_ = 0;
    int64_t requests_ = 0;
    int64_t seeks_ = 0;
    double busySeconds_ = 0;
};

struct Disk {
    int fd = -1;
    off_t size = 0;
    Head* head = nullptr;
};

Disk& TheDisk() { return *static_cast<Disk*>(fuse_get_context()->private_data); }

int GetAttributes(const char* path, struct stat* st, fuse_file_info* /*fi*/)
{
    *st = {};
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    const bool disk = std::strcmp(path, kDiskPath) == 0;
    if (!disk && std::strcmp(path, kStatsPath) != 0)
        return -ENOENT;
    st->st_mode = S_IFREG | (disk ? 0600 : 0444);
    st->st_nlink = 1;
    st->st_size = disk ? TheDisk().size : kStatsSize;
    return 0;
}

int ReadFolder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*fi*/,
               fuse_readdir_flags /*flags*/)
{
    if (std::strcmp(path, "/") != 0)
        return -ENOENT;
    for (const char* name : {".", "..", kDiskName, kStatsName})
        fill(buffer, name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int Open(const char* path, fuse_file_info* fi)
{
    if (std::strcmp(path, kDiskPath) != 0 && std::strcmp(path, kStatsPath) != 0)
        return -ENOENT;
    fi->direct_io = 1;
    return 0;
}

int ReadStats(char* buffer, size_t size, off_t offset)
{
    const std::string text = TheDisk().head->stats();
    if (offset < 0 || static_cast<size_t>(offset) >= text.size())
        return 0;
    const size_t length = std::min(size, text.size() - static_cast<size_t>(offset));
    std::copy_n(text.begin() + offset, length, buffer);
    return static_cast<int>(length);
}

int Read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* /*fi*/)
{
    if (std::strcmp(path, kStatsPath) == 0)
        return ReadStats(buffer, size, offset);
    Disk& disk = TheDisk();
    const ssize_t got = disk.head->serve(offset, static_cast<int64_t>(size),
                                         [&] { return ::pread(disk.fd, buffer, size, offset); });
    return got < 0 ? -errno : static_cast<int>(got);
}

int Write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* /*fi*/)
{
    if (std::strcmp(path, kDiskPath) != 0)
        return -EACCES;
    Disk& disk = TheDisk();
    const ssize_t put = disk.head->serve(offset, static_cast<int64_t>(size),
                                         [&] { return ::pwrite(disk.fd, buffer, size, offset); });
    return put < 0 ? -errno : static_cast<int>(put);
}

int Flush(const char* /*path*/, fuse_file_info* /*fi*/)
{
    return ::fdatasync(TheDisk().fd) == 0 ? 0 : -errno;
}

int Sync(const char* /*path*/, int /*dataOnly*/, fuse_file_info* /*fi*/)
{
    return ::fdatasync(TheDisk().fd) == 0 ? 0 : -errno;
}

// Reads the model's options out of argv, leaving the rest (IMAGE, MOUNTPOINT, FUSE's options).
bool ParseModel(int& argc, char** argv, Model& model)
{
    int kept = 1;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&](size_t from) {
            char* end = nullptr;
            const double value = std::strtod(arg.c_str() + from, &end);
            ok = ok && end != arg.c_str() + from && *end == '\0';
            return value;
        };
        if (arg.rfind("--rpm=", 0) == 0)
            model.rpm = number(6);
        else if (arg.rfind("--seek-ms=", 0) == 0)
            model.fullStrokeMs = number(10);
        else if (arg.rfind("--mbps=", 0) == 0)
            model.bytesPerSecond = number(7) * 1e6;
        else if (arg == "--fifo")
            model.firstComeFirstServed = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return ok && model.rpm > 0 && model.fullStrokeMs >= model.trackToTrackMs && model.bytesPerSecond > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Model model;
    if (!ParseModel(argc, argv, model) || argc < 3) {
        std::fprintf(stderr, "usage: seeking_disk [--rpm=N] [--seek-ms=MS] [--mbps=N] [--fifo] IMAGE "
                             "MOUNTPOINT [FUSE options]\n");
        return 2;
    }
    Disk disk;
    disk.fd = ::open(argv[1], O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (disk.fd < 0 || ::fstat(disk.fd, &st) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    disk.size = st.st_size;
    Head head(model);
    disk.head = &head;

    // FUSE's arguments: the program's name, the mount point and what follows it.
    std::vector<char*> fuseArgs{argv[0]};
    fuseArgs.insert(fuseArgs.end(), argv + 2, argv + argc);
    fuse_operations operations{};
    operations.getattr = GetAttributes;
    operations.readdir = ReadFolder;
    operations.open = Open;
    operations.read = Read;
    operations.write = Write;
    operations.flush = Flush;
    operations.fsync = Sync;
    const int status = fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &operations, &disk);
    ::close(disk.fd);
    return status;
}
