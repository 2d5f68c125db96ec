// latency_fs [--delay-us=N] [--repliers=K] [--trace-us=T] SOURCE MOUNTPOINT [FUSE options]
//
// Serves the folder SOURCE read-only at MOUNTPOINT, as a share over a network would: every
// request (a name looked up, a folder opened, read or closed, a file's attributes) is
// answered N microseconds (500 by default) after it arrived, however many wait at once. A
// request is served as it arrives and its answer put in a queue for its time (K repliers,
// 4 by default, send the answers due), so no thread sleeps through a request's wait and the
// number in flight is bounded only by the programs asking: a share's latency, not a server's
// threads, is what is modelled. The figures are SOURCE's own (lstat), inode numbers included.
//
// What the kernel keeps, chosen as a network file system's client keeps it: a file's
// attributes for 3 s, a folder's and the names in it (found or not) for 30 s, the least
// times such a client trusts them for before it asks again. Listings give names only (no
// READDIRPLUS), so every entry a program examines costs one request of its own, as on a share
// that lists names only; a name's lookup brings its attributes, so an examination costs one
// request, not two.
//
// When it ends (unmounted) it prints "requests N, most in flight M" on standard error: how
// many requests the programs made and how many of them waited at once at the most. The FUSE
// options -o max_threads=, -o max_idle_threads= and -o clone_fd set the threads that read
// requests. --trace-us=T prints the requests in flight every T microseconds as well (see
// Trace). Needs libfuse3 (3.12 or later) and root (or fusermount3).
#define FUSE_USE_VERSION 312
#include <fuse3/fuse_lowlevel.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFileSeconds = 3;     // a file's attributes
constexpr double kFolderSeconds = 30;  // a folder's attributes and the names in it

// Answers waiting for their time, sent by one thread. Every answer waits the same time, so
// they fall due in the order they were queued.
class Replier {
public:
    Replier() : thread_([this] { run(); }) {}
    ~Replier()
    {
        {
            const std::scoped_lock lock(mutex_);
            ending_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Replier(const Replier&) = delete;
    Replier& operator=(const Replier&) = delete;

    void at(Clock::duration delay, std::function<void()> answer)
    {
        bool wasEmpty = false;
        {
            const std::scoped_lock lock(mutex_);
            wasEmpty = due_.empty();
            due_.push_back({Clock::now() + delay, std::move(answer)});
        }
        if (wasEmpty)
            wake_.notify_one();
    }

private:
    struct Due {
        Clock::time_point when;
        std::function<void()> answer;
    };

    void run()
    {
        // The default slack of 50 us would lengthen every wait by a tenth.
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        std::vector<std::function<void()>> ready;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (due_.empty()) {
                if (ending_)
                    return;
                wake_.wait(lock);
                continue;
            }
            const Clock::time_point now = Clock::now();
            if (due_.front().when > now) {
                wake_.wait_until(lock, due_.front().when);
                continue;
            }
            while (!due_.empty() && due_.front().when <= now) {
                ready.push_back(std::move(due_.front().answer));
                due_.pop_front();
            }
            lock.unlock();
            for (auto& answer : ready)
                answer();
            ready.clear();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Due> due_;
    bool ending_ = false;
    std::thread thread_;  // last: starts once the rest is made
};

struct Share {
    std::string source;
    Clock::duration delay = std::chrono::microseconds(500);
    int repliers = 4;
    std::chrono::microseconds traceEvery{0};
    std::vector<std::unique_ptr<Replier>> queues;
    std::atomic<unsigned> nextQueue{0};
    std::atomic<long long> requests{0};
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
};

// A name the kernel looked up, until it forgets it; its address is its node id. Each lookup
// of a name makes a node of its own, so no table (and no lock) is shared by the readers.
struct Node {
    std::string path;  // below the source: "" for the root, "/a/b" below it
    std::atomic<uint64_t> lookups{1};
};

// An open folder: its listing, read whole when it was opened.
struct Folder {
    struct Entry {
        std::string name;
        ino_t ino;
        unsigned char type;
    };
    std::vector<Entry> entries;
};

Share& TheShare(fuse_req_t req) { return *static_cast<Share*>(fuse_req_userdata(req)); }

Node& NodeOf(fuse_ino_t ino)
{
    static Node root;
    return ino == FUSE_ROOT_ID ? root : *reinterpret_cast<Node*>(ino);  // NOLINT(performance-no-int-to-ptr)
}

Folder* FolderOf(const fuse_file_info* fi)
{
    return reinterpret_cast<Folder*>(fi->fh);  // NOLINT(performance-no-int-to-ptr)
}

std::string SourceOf(fuse_req_t req, fuse_ino_t ino) { return TheShare(req).source + NodeOf(ino).path; }

double SecondsFor(mode_t mode) { return S_ISDIR(mode) ? kFolderSeconds : kFileSeconds; }

// Counts the request as in flight and queues its answer for its time; each reading thread
// keeps to one queue.
void Answer(fuse_req_t req, std::function<void()> answer)
{
    Share& share = TheShare(req);
    share.requests.fetch_add(1, std::memory_order_relaxed);
    const int now = share.inFlight.fetch_add(1, std::memory_order_relaxed) + 1;
    int most = share.mostInFlight.load(std::memory_order_relaxed);
    while (now > most && !share.mostInFlight.compare_exchange_weak(most, now, std::memory_order_relaxed)) {
    }
    thread_local const unsigned queue = share.nextQueue.fetch_add(1, std::memory_order_relaxed);
    share.queues[queue % share.queues.size()]->at(share.delay, [&share, answer = std::move(answer)] {
        share.inFlight.fetch_sub(1, std::memory_order_relaxed);
        answer();
    });
}

void AnswerError(fuse_req_t req, int error)
{
    Answer(req, [req, error] { fuse_reply_err(req, error); });
}

void Init(void* /*data*/, fuse_conn_info* connection)
{
    connection->want &= ~(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
    connection->want |= connection->capable & FUSE_CAP_PARALLEL_DIROPS;
}

void Destroy(void* data)
{
    const Share& share = *static_cast<Share*>(data);
    std::fprintf(stderr, "requests %lld, most in flight %d\n", share.requests.load(),
                 share.mostInFlight.load());
}

void Lookup(fuse_req_t req, fuse_ino_t parent, const char* name)
{
    std::string path = NodeOf(parent).path + '/' + name;
    fuse_entry_param entry{};
    if (::lstat((TheShare(req).source + path).c_str(), &entry.attr) != 0) {
        const int error = errno;
        if (error != ENOENT)
            return AnswerError(req, error);
        entry.entry_timeout = kFolderSeconds;  // a name not there is remembered as one that is
        return Answer(req, [req, entry] { fuse_reply_entry(req, &entry); });
    }
    entry.attr_timeout = SecondsFor(entry.attr.st_mode);
    entry.entry_timeout = kFolderSeconds;
    auto* node = new Node{std::move(path)};  // NOLINT(cppcoreguidelines-owning-memory): the kernel holds it
    entry.ino = reinterpret_cast<fuse_ino_t>(node);
    Answer(req, [req, entry] { fuse_reply_entry(req, &entry); });
}

void Forget(fuse_ino_t ino, uint64_t lookups)
{
    if (ino == FUSE_ROOT_ID)
        return;
    Node* node = &NodeOf(ino);
    if (node->lookups.fetch_sub(lookups, std::memory_order_acq_rel) == lookups)
        delete node;  // NOLINT(cppcoreguidelines-owning-memory)
}

void ForgetOne(fuse_req_t req, fuse_ino_t ino, uint64_t lookups)
{
    Forget(ino, lookups);
    fuse_reply_none(req);
}

void ForgetMany(fuse_req_t req, size_t count, fuse_forget_data* forgets)
{
    for (size_t i = 0; i < count; ++i)
        Forget(forgets[i].ino, forgets[i].nlookup);
    fuse_reply_none(req);
}

void GetAttributes(fuse_req_t req, fuse_ino_t ino, fuse_file_info* /*fi*/)
{
    struct stat st {};
    if (::lstat(SourceOf(req, ino).c_str(), &st) != 0)
        return AnswerError(req, errno);
    Answer(req, [req, st] { fuse_reply_attr(req, &st, SecondsFor(st.st_mode)); });
}

void ReadLink(fuse_req_t req, fuse_ino_t ino)
{
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(SourceOf(req, ino).c_str(), target.data(), target.size());
    if (n < 0)
        return AnswerError(req, errno);
    target.resize(static_cast<size_t>(n));
    Answer(req, [req, target = std::move(target)] { fuse_reply_readlink(req, target.c_str()); });
}

void OpenFolder(fuse_req_t req, fuse_ino_t ino, fuse_file_info* fi)
{
    DIR* dir = ::opendir(SourceOf(req, ino).c_str());
    if (dir == nullptr)
        return AnswerError(req, errno);
    auto folder = std::make_unique<Folder>();
    errno = 0;
    while (const dirent* entry = ::readdir(dir))
        folder->entries.push_back({entry->d_name, entry->d_ino, entry->d_type});
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        return AnswerError(req, error);
    fi->fh = reinterpret_cast<uintptr_t>(folder.release());
    fi->cache_readdir = 1;
    const fuse_file_info opened = *fi;
    Answer(req, [req, opened] { fuse_reply_open(req, &opened); });
}

// As many entries from OFFSET (an index into the listing) as fit in SIZE bytes.
void ReadFolder(fuse_req_t req, fuse_ino_t /*ino*/, size_t size, off_t offset, fuse_file_info* fi)
{
    const Folder& folder = *FolderOf(fi);
    std::string buffer(size, '\0');
    size_t used = 0;
    for (size_t i = static_cast<size_t>(offset); i < folder.entries.size(); ++i) {
        const Folder::Entry& entry = folder.entries[i];
        struct stat st {};
        st.st_ino = entry.ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry.type));
        const size_t needed = fuse_add_direntry(req, buffer.data() + used, size - used, entry.name.c_str(),
                                                &st, static_cast<off_t>(i + 1));
        if (needed > size - used)
            break;
        used += needed;
    }
    buffer.resize(used);
    Answer(req, [req, buffer = std::move(buffer)] { fuse_reply_buf(req, buffer.data(), buffer.size()); });
}

void ReleaseFolder(fuse_req_t req, fuse_ino_t /*ino*/, fuse_file_info* fi)
{
    delete FolderOf(fi);  // NOLINT(cppcoreguidelines-owning-memory)
    AnswerError(req, 0);
}

void Open(fuse_req_t req, fuse_ino_t /*ino*/, fuse_file_info* /*fi*/)
{
    AnswerError(req, EACCES);  // the counts never read a file
}

void FileSystemFigures(fuse_req_t req, fuse_ino_t ino)
{
    struct statvfs figures {};
    if (::statvfs((TheShare(req).source + NodeOf(ino).path + "/.").c_str(), &figures) != 0)
        return AnswerError(req, errno);
    Answer(req, [req, figures] { fuse_reply_statfs(req, &figures); });
}

// Takes --delay-us=N, --repliers=K and --trace-us=T out of argv, leaving SOURCE, MOUNTPOINT
// and FUSE's options.
bool ParseOwnOptions(int& argc, char** argv, Share& share)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const std::string option = arg.substr(0, arg.find('=') + 1);
        if (option != "--delay-us=" && option != "--repliers=" && option != "--trace-us=") {
            argv[kept++] = argv[i];
            continue;
        }
        const char* value = arg.c_str() + option.size();
        char* end = nullptr;
        const long long n = std::strtoll(value, &end, 10);
        if (end == value || *end != '\0' || n < 0)
            return false;
        if (option == "--delay-us=") {
            share.delay = std::chrono::microseconds(n);
        } else if (option == "--repliers=") {
            if (n < 1 || n > 64)
                return false;
            share.repliers = static_cast<int>(n);
        } else {
            if (n < 100)
                return false;
            share.traceEvery = std::chrono::microseconds(n);
        }
    }
    argc = kept;
    return true;
}

// With --trace-us=T, the requests in flight every T microseconds, printed when the share ends
// ("at MS ms: IN_FLIGHT in flight, REQUESTS asked"), from the first request to the last.
class Trace {
public:
    explicit Trace(const Share& share) : share_(share)
    {
        if (share.traceEvery.count() > 0)
            thread_ = std::thread([this] { run(); });
    }
    ~Trace()
    {
        if (!thread_.joinable())
            return;
        ending_.store(true);
        thread_.join();
        size_t first = 0;
        while (first < samples_.size() && samples_[first].requests == 0)
            ++first;
        size_t last = samples_.size();
        while (last > first + 1 && samples_[last - 1].requests == samples_[last - 2].requests)
            --last;
        for (size_t i = first; i < last; ++i)
            std::fprintf(stderr, "at %.1f ms: %d in flight, %lld asked\n",
                         samples_[i].ms - samples_[first].ms, samples_[i].inFlight, samples_[i].requests);
    }
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

private:
    struct Sample {
        double ms;
        int inFlight;
        long long requests;
    };

    void run()
    {
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        while (!ending_.load()) {
            next += share_.traceEvery;
            std::this_thread::sleep_until(next);
            const std::chrono::duration<double, std::milli> at = Clock::now() - start;
            samples_.push_back({at.count(), share_.inFlight.load(std::memory_order_relaxed),
                                share_.requests.load(std::memory_order_relaxed)});
        }
    }

    const Share& share_;
    std::vector<Sample> samples_;
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

int Serve(fuse_args& args, Share& share, const fuse_cmdline_opts& options)
{
    fuse_lowlevel_ops operations{};
    operations.init = Init;
    operations.destroy = Destroy;
    operations.lookup = Lookup;
    operations.forget = ForgetOne;
    operations.forget_multi = ForgetMany;
    operations.getattr = GetAttributes;
    operations.readlink = ReadLink;
    operations.opendir = OpenFolder;
    operations.readdir = ReadFolder;
    operations.releasedir = ReleaseFolder;
    operations.open = Open;
    operations.statfs = FileSystemFigures;

    for (int i = 0; i < share.repliers; ++i)
        share.queues.push_back(std::make_unique<Replier>());
    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, &share);
    if (session == nullptr)
        return 1;
    int result = 1;
    if (fuse_set_signal_handlers(session) == 0) {
        if (fuse_session_mount(session, options.mountpoint) == 0) {
            fuse_loop_config* config = fuse_loop_cfg_create();
            fuse_loop_cfg_set_clone_fd(config, static_cast<unsigned>(options.clone_fd));
            if (options.max_idle_threads != UINT_MAX)  // libfuse's "not given"
                fuse_loop_cfg_set_idle_threads(config, options.max_idle_threads);
            fuse_loop_cfg_set_max_threads(config, options.max_threads);
            const Trace trace(share);
            result =
                options.singlethread ? fuse_session_loop(session) : fuse_session_loop_mt(session, config);
            fuse_loop_cfg_destroy(config);
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
    }
    // The answers still queued are sent (to a session that has ended) before it is freed.
    share.queues.clear();
    fuse_session_destroy(session);
    return result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Share share;
    if (!ParseOwnOptions(argc, argv, share) || argc < 3) {
        std::fprintf(stderr, "usage: latency_fs [--delay-us=N] [--repliers=K] [--trace-us=T] SOURCE "
                             "MOUNTPOINT [FUSE options]\n");
        return 2;
    }
    char* source = ::realpath(argv[1], nullptr);
    if (source == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    share.source = source;
    std::free(source);  // NOLINT(cppcoreguidelines-no-malloc): realpath's
    if (share.source == "/")
        share.source.clear();  // paths below the source begin with '/'

    std::vector<char*> fuseArgs{argv[0]};
    fuseArgs.insert(fuseArgs.end(), argv + 2, argv + argc);
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(fuseArgs.size()), fuseArgs.data());
    fuse_cmdline_opts options{};
    if (fuse_parse_cmdline(&args, &options) != 0 || options.mountpoint == nullptr) {
        std::fprintf(stderr, "latency_fs: no mount point\n");
        return 2;
    }
    const int result = Serve(args, share, options);
    std::free(options.mountpoint);  // NOLINT(cppcoreguidelines-no-malloc): fuse_parse_cmdline's
    fuse_opt_free_args(&args);
    return result;
}
