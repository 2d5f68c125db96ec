// count_floor [--threads=N] [--rows] [--measure=file|disk] FOLDER
//
// The floor a count of FOLDER's subfolders is measured against: only the system calls any
// count needs, openat + getdents64 for every folder and one fstatat for every other entry,
// made by N threads (1 by default) that share the work. Nothing else: no control asked, no
// progress, no check for pseudo file systems, links counted as every link. Prints
// "NAME\tBYTES\tFILES" per immediate subfolder (hidden ones left out, as the folder table
// does), in bytewise name order, so that its lines compare with count_bench's; the elapsed
// wall time of listing and counting goes to standard error.
//
// A folder's subfolders go to the shared work as soon as its listing is read, before its
// files are examined. Without --rows the threads share the whole tree from the start, every
// subfolder's folders among them; with --rows they count one subfolder at a time, as a pass
// that shows its rows in order and keeps nothing of the next row in hand would.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kListingBytes = size_t{64} * 1024;

struct Options {
    int threads = 1;
    bool rows = false;
    bool onDisk = true;
    std::string folder;
};

// One subfolder's totals, added to once per folder.
struct Row {
    std::string name;
    std::atomic<int64_t> bytes{0};
    std::atomic<int64_t> files{0};
};

// A folder whose subfolders wait: its descriptor is closed once the last of them is opened.
struct Parent {
    explicit Parent(int fd) : fd(fd) {}
    ~Parent() { ::close(fd); }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;
    const int fd;
};

struct Task {
    std::shared_ptr<Parent> parent;
    std::string name;
    Row* row;
};

struct Work {
    bool onDisk = true;
    std::mutex mutex;
    std::condition_variable ready;
    std::vector<Task> pending;
    int busy = 0;
    bool done = false;
};

// Lists the opened folder `fd` whole, hands its subfolders on, then examines its files.
void CountFolder(Work& work, int fd, Row& row, std::vector<char>& buffer, std::vector<std::string>& files)
{
    auto self = std::make_shared<Parent>(fd);
    std::vector<Task> found;
    files.clear();
    for (;;) {
        const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const char* record = buffer.data() + at;
            unsigned short length = 0;
            std::memcpy(&length, record + 16, sizeof length);
            const unsigned char type = static_cast<unsigned char>(record[18]);
            const std::string_view name(record + 19);
            at += length;
            if (name == "." || name == "..")
                continue;
            if (type == DT_DIR)
                found.push_back({self, std::string(name), &row});
            else
                files.emplace_back(name);
        }
    }
    if (!found.empty()) {
        const std::lock_guard<std::mutex> lock(work.mutex);
        std::move(found.begin(), found.end(), std::back_inserter(work.pending));
        work.ready.notify_all();
    }
    int64_t bytes = 0;
    int64_t count = 0;
    for (const std::string& name : files) {
        struct stat st {};
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {  // a file system that does not tell kinds
            const std::lock_guard<std::mutex> lock(work.mutex);
            work.pending.push_back({self, name, &row});
            work.ready.notify_all();
            continue;
        }
        bytes += work.onDisk ? int64_t{st.st_blocks} * 512 : st.st_size;
        ++count;
    }
    row.bytes.fetch_add(bytes, std::memory_order_relaxed);
    row.files.fetch_add(count, std::memory_order_relaxed);
}

void Walker(Work& work)
{
    std::vector<char> buffer(kListingBytes);
    std::vector<std::string> files;
    std::unique_lock<std::mutex> lock(work.mutex);
    for (;;) {
        work.ready.wait(lock, [&] { return work.done || !work.pending.empty(); });
        if (work.pending.empty())
            return;
        Task task = std::move(work.pending.back());
        work.pending.pop_back();
        ++work.busy;
        lock.unlock();
        const int fd = ::openat(task.parent->fd, task.name.c_str(), kFolderFlags);
        task.parent.reset();
        if (fd >= 0)
            CountFolder(work, fd, *task.row, buffer, files);
        lock.lock();
        if (--work.busy == 0 && work.pending.empty()) {
            work.done = true;
            work.ready.notify_all();
        }
    }
}

// Counts the rows' trees with the options' threads, and returns once all are done.
void CountRows(const Options& options, int top, std::vector<std::unique_ptr<Row>>& rows, size_t first,
               size_t end)
{
    Work work;
    work.onDisk = options.onDisk;
    const int topCopy = ::dup(top);
    auto above = std::make_shared<Parent>(topCopy);
    for (size_t i = end; i-- > first;)
        work.pending.push_back({above, rows[i]->name, rows[i].get()});
    above.reset();
    std::vector<std::thread> threads;
    for (int i = 1; i < options.threads; ++i)
        threads.emplace_back(Walker, std::ref(work));
    Walker(work);
    for (std::thread& thread : threads)
        thread.join();
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--threads=")) {
            options.threads = std::atoi(arg.c_str() + 10);
            if (options.threads < 1 || options.threads > 4096)
                return false;
        } else if (arg == "--rows")
            options.rows = true;
        else if (arg == "--measure=file")
            options.onDisk = false;
        else if (arg == "--measure=disk")
            options.onDisk = true;
        else if (options.folder.empty() && !arg.starts_with("--"))
            options.folder = arg;
        else
            return false;
    }
    return !options.folder.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: count_floor [--threads=N] [--rows] [--measure=file|disk] FOLDER\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int top = ::open(options.folder.c_str(), kFolderFlags);
    if (top < 0) {
        std::perror(options.folder.c_str());
        return 1;
    }
    // The subfolders as the folder table lists them: folders, hidden ones left out.
    std::vector<std::string> names;
    {
        const int listing = ::dup(top);
        DIR* dir = ::fdopendir(listing);
        if (dir == nullptr) {
            std::perror(options.folder.c_str());
            return 1;
        }
        while (const dirent* entry = ::readdir(dir)) {
            struct stat st {};
            if (entry->d_name[0] != '.' && ::fstatat(top, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode))
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::unique_ptr<Row>> rows;
    for (const std::string& name : names) {
        rows.push_back(std::make_unique<Row>());
        rows.back()->name = name;
    }
    if (options.rows) {
        for (size_t i = 0; i < rows.size(); ++i)
            CountRows(options, top, rows, i, i + 1);
    } else {
        CountRows(options, top, rows, 0, rows.size());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    ::close(top);
    for (const auto& row : rows) {
        std::fwrite(row->name.data(), 1, row->name.size(), stdout);
        std::printf("\t%lld\t%lld\n", static_cast<long long>(row->bytes.load()),
                    static_cast<long long>(row->files.load()));
    }
    std::fflush(stdout);
    std::fprintf(stderr, "elapsed %.3f s\n", elapsed.count());
    return 0;
}
