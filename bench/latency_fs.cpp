// latency_fs [--delay-us=N] SOURCE MOUNTPOINT [FUSE options]
//
// Serves the folder SOURCE read-only at MOUNTPOINT, as a share over a network would: every
// request (a name looked up, a folder opened, read or closed, a file's attributes) is
// answered only after N microseconds (500 by default), and many are answered at once, each on
// a thread of its own (FUSE's -o max_threads=, which bench/share_bench.sh sets to 1024). The
// figures are SOURCE's own (lstat), inode numbers included. Folders are listed without
// their entries' attributes (no READDIRPLUS), so every entry a program examines costs one
// request of its own, as on a share that gives names only.
//
// When it ends (unmounted) it prints "requests N, most in flight M" on standard error: how
// many requests the programs made and how many of them waited at once at the most.
// Needs libfuse3 and root (or fusermount3).
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Share {
    std::string source;
    std::chrono::microseconds delay{500};
    std::atomic<long long> requests{0};
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
};

Share& TheShare() { return *static_cast<Share*>(fuse_get_context()->private_data); }

// One request's wait, counted while it lasts.
class Wait {
public:
    Wait() : share_(TheShare())
    {
        share_.requests.fetch_add(1, std::memory_order_relaxed);
        const int now = share_.inFlight.fetch_add(1, std::memory_order_relaxed) + 1;
        int most = share_.mostInFlight.load(std::memory_order_relaxed);
        while (now > most &&
               !share_.mostInFlight.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
        }
        std::this_thread::sleep_for(share_.delay);
    }
    ~Wait() { share_.inFlight.fetch_sub(1, std::memory_order_relaxed); }
    Wait(const Wait&) = delete;
    Wait& operator=(const Wait&) = delete;

private:
    Share& share_;
};

std::string Source(const char* path) { return TheShare().source + path; }

// FUSE keeps an open folder's handle as an integer.
DIR* FolderOf(const fuse_file_info* fi)
{
    return reinterpret_cast<DIR*>(fi->fh);  // NOLINT(performance-no-int-to-ptr)
}

void* Init(fuse_conn_info* connection, fuse_config* config)
{
    // Names only in a listing; lookups in one folder answered in parallel.
    connection->want &= ~(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
    connection->want |= connection->capable & FUSE_CAP_PARALLEL_DIROPS;
    config->use_ino = 1;
    config->readdir_ino = 1;
    return fuse_get_context()->private_data;
}

void Destroy(void* data)
{
    const Share& share = *static_cast<Share*>(data);
    std::fprintf(stderr, "requests %lld, most in flight %d\n", share.requests.load(),
                 share.mostInFlight.load());
}

int GetAttributes(const char* path, struct stat* st, fuse_file_info* /*fi*/)
{
    const Wait wait;
    return ::lstat(Source(path).c_str(), st) == 0 ? 0 : -errno;
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    const Wait wait;
    if (size == 0)
        return -EINVAL;
    const ssize_t n = ::readlink(Source(path).c_str(), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int OpenFolder(const char* path, fuse_file_info* fi)
{
    const Wait wait;
    DIR* dir = ::opendir(Source(path).c_str());
    if (dir == nullptr)
        return -errno;
    fi->fh = reinterpret_cast<uintptr_t>(dir);
    return 0;
}

// The whole listing in one answer: FUSE asks again with the offset past the last entry given,
// and gets nothing more.
int ReadFolder(const char* /*path*/, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
               fuse_readdir_flags /*flags*/)
{
    const Wait wait;
    DIR* dir = FolderOf(fi);
    if (offset != 0)
        ::seekdir(dir, offset);
    else
        ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, ::telldir(dir), static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    return 0;
}

int ReleaseFolder(const char* /*path*/, fuse_file_info* fi)
{
    const Wait wait;
    ::closedir(FolderOf(fi));
    return 0;
}

int Open(const char* /*path*/, fuse_file_info* /*fi*/)
{
    const Wait wait;
    return -EACCES;  // the counts never read a file
}

int FileSystemFigures(const char* path, struct statvfs* figures)
{
    const Wait wait;
    return ::statvfs(Source(path).c_str(), figures) == 0 ? 0 : -errno;
}

// Takes --delay-us=N out of argv, leaving SOURCE, MOUNTPOINT and FUSE's options.
bool ParseDelay(int& argc, char** argv, Share& share)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--delay-us=", 0) == 0) {
            char* end = nullptr;
            const long long us = std::strtoll(arg.c_str() + 11, &end, 10);
            if (end == arg.c_str() + 11 || *end != '\0' || us < 0)
                return false;
            share.delay = std::chrono::microseconds(us);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Share share;
    if (!ParseDelay(argc, argv, share) || argc < 3) {
        std::fprintf(stderr, "usage: latency_fs [--delay-us=N] SOURCE MOUNTPOINT [FUSE options]\n");
        return 2;
    }
    char* source = ::realpath(argv[1], nullptr);
    if (source == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    share.source = source;
    std::free(source);
    if (share.source == "/")
        share.source.clear();  // paths from FUSE begin with '/'

    std::vector<char*> fuseArgs{argv[0]};
    fuseArgs.insert(fuseArgs.end(), argv + 2, argv + argc);
    fuse_operations operations{};
    operations.init = Init;
    operations.destroy = Destroy;
    operations.getattr = GetAttributes;
    operations.readlink = ReadLink;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.releasedir = ReleaseFolder;
    operations.open = Open;
    operations.statfs = FileSystemFigures;
    return fuse_main(static_cast<int>(fuseArgs.size()), fuseArgs.data(), &operations, &share);
}
