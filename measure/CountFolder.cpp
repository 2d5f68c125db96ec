#include "measure/CountFolder.h"

#include "measure/DirReader.h"
#include "measure/FileSizOnDisk.h"
#include "platform/FileSystems.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <mutex>
#include <sched.h>
#include <shared_mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

namespace measure {
namespace {

// A folder is opened never through a link (one swapped in since the listing is not
// followed), and only as a directory (a FIFO in its place is not opened).
constexpr int kSubfolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Folders whose subfolders wait hold their descriptors, up to this many at once in a count
// (and a quarter of the process's descriptor limit, so the rest of the program keeps its
// own); past it a folder lets its descriptor go and is opened again from the row's top, by
// its names, for each subfolder of it taken. Only bushy trees hundreds of levels deep get there.
constexpr int kMostFoldersHeld = 256;

// While the other walkers have the last folders, the caller asks its control this often.
constexpr auto kWaitTurn = std::chrono::milliseconds(5);
// The caller looks at the disk this often, reading the clock once per so many entries (a
// look is one getrusage; a clock read per entry would cost a cached count a few percent).
constexpr auto kLookInterval = std::chrono::milliseconds(100);
constexpr int kEntriesPerClockRead = 64;
// The caller adds the other walkers' files to its progress once per so many entries.
constexpr int kEntriesPerProgressSum = 64;

// A folder that vanished, was replaced (by a file, a link) or moved away with its parent
// since its listing: the tree changed under the count.
bool GoneSinceListed(int error)
{
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == ESTALE;
}

// How many folders may hold their descriptors at once under the process's descriptor limit.
int FoldersHeldUnder(rlim_t limit) { return static_cast<int>(std::min<rlim_t>(kMostFoldersHeld, limit / 4)); }

int FoldersHeldAllowed()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostFoldersHeld;
    return FoldersHeldUnder(limit.rlim_cur);
}

// The top's name in a kept tree: the last part of its path.
std::string_view TopName(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

// A folder of the row whose subfolders were found: its descriptor is held while they wait,
// so each is opened relative to it. The record itself lives as long as anything below it,
// so that a folder that let its descriptor go can be found again from the top by its names.
struct Folder {
    Folder(std::shared_ptr<Folder> parent, std::string name, const platform::FolderMount& mount,
           TreePlace place)
        : parent(std::move(parent)), name(std::move(name)), mount(mount), place(std::move(place))
    {
    }
    // A chain thousands of levels deep is let go one level at a time, not by recursion: a
    // folder let go while another's destructor lets its parents go hands its own parent to
    // that loop.
    ~Folder()
    {
        thread_local std::shared_ptr<Folder>* loop = nullptr;
        if (loop != nullptr) {
            *loop = std::move(parent);
            return;
        }
        std::shared_ptr<Folder> above = std::move(parent);
        loop = &above;
        while (above) {
            std::shared_ptr<Folder> current = std::move(above);
            current.reset();  // when it was the last owner, `above` gets its parent
        }
        loop = nullptr;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::shared_ptr<Folder> parent;  // null for the row's top, whose descriptor lasts the row
    const std::string name;          // in the parent
    const platform::FolderMount mount;
    // Once the folder is shared: read under a shared lock by the walkers opening its
    // subfolders; changed under the lock alone, when the last of them is opened or when the
    // process runs out of descriptors (LetGoAbove).
    std::shared_mutex lock;
    bool letGo = false;  // it holds no descriptor: each subfolder's walker opens it again
    UniqueFd fd;
    std::atomic<int> waiting{0};  // subfolders not opened yet
    const TreePlace place;        // where a kept tree has the folder
};

// A subfolder waiting for a walker.
struct Task {
    std::shared_ptr<Folder> parent;
    std::string name;
};

// A byte sum that cannot overflow: one that would pass INT64_MAX stays there, and says so.
int64_t SaturatingSum(int64_t sum, int64_t more, bool& saturated)
{
    int64_t result = 0;
    if (!__builtin_add_overflow(sum, more, &result))
        return result;
    saturated = true;
    return more < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// One walker's figures, written by it alone; the caller reads the files for its progress.
struct alignas(64) Tally {
    std::atomic<int64_t> diskBytes{0};
    std::atomic<int64_t> lengthBytes{0};
    std::atomic<int64_t> files{0};
    std::atomic<int32_t> unreadable{0};
    std::atomic<int32_t> unexamined{0};
    std::atomic<bool> changed{false};
    std::atomic<bool> saturated{false};
    TreeRecorder::Hand* tree = nullptr;  // the walker's hand in the row's kept tree, if one is kept

    void addFile(int64_t length, int64_t disk)
    {
        bool over = false;
        diskBytes.store(SaturatingSum(diskBytes.load(std::memory_order_relaxed), disk, over),
                        std::memory_order_relaxed);
        lengthBytes.store(SaturatingSum(lengthBytes.load(std::memory_order_relaxed), length, over),
                          std::memory_order_relaxed);
        files.store(files.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        if (over)
            saturated.store(true, std::memory_order_relaxed);
    }
    void addUnreadable()
    {
        unreadable.store(unreadable.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void addUnexamined()
    {
        unexamined.store(unexamined.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    void markChanged() { changed.store(true, std::memory_order_relaxed); }
    // A folder that did not open or list whole: gone since it was listed, or not readable.
    void addUnopened(int error)
    {
        if (GoneSinceListed(error))
            markChanged();
        else
            addUnreadable();
    }
    void reset()
    {
        diskBytes.store(0, std::memory_order_relaxed);
        lengthBytes.store(0, std::memory_order_relaxed);
        files.store(0, std::memory_order_relaxed);
        unreadable.store(0, std::memory_order_relaxed);
        unexamined.store(0, std::memory_order_relaxed);
        changed.store(false, std::memory_order_relaxed);
        saturated.store(false, std::memory_order_relaxed);
    }
    // Adds this walker's figures to a row's, once the walker is idle.
    void addTo(CountTotals& totals) const
    {
        totals.diskBytes =
            SaturatingSum(totals.diskBytes, diskBytes.load(std::memory_order_relaxed), totals.saturated);
        totals.lengthBytes =
            SaturatingSum(totals.lengthBytes, lengthBytes.load(std::memory_order_relaxed), totals.saturated);
        totals.files += files.load(std::memory_order_relaxed);
        totals.unreadableFolders += unreadable.load(std::memory_order_relaxed);
        totals.unexaminedEntries += unexamined.load(std::memory_order_relaxed);
        totals.changedDuringCount = totals.changedDuringCount || changed.load(std::memory_order_relaxed);
        totals.saturated = totals.saturated || saturated.load(std::memory_order_relaxed);
    }
};

// The files of several hard links a row has counted, each (device, inode) once, so that a
// file stored once adds its bytes and one file to the row once, however many of its names the
// row holds. Only files of more than one link are remembered: the memory of a count does not
// grow with its tree. The walkers share it in stripes, so that they seldom wait on each other.
class LinkedFiles {
public:
    // True the first time a row meets the file.
    bool firstSight(dev_t device, ino_t inode)
    {
        const Key key{static_cast<uint64_t>(device), static_cast<uint64_t>(inode)};
        Stripe& stripe = stripes_[KeyHash{}(key) % kStripes];
        const std::lock_guard<std::mutex> lock(stripe.mutex);
        return stripe.seen.insert(key).second;
    }
    // A new row remembers nothing of the last, and keeps none of its memory.
    void clear()
    {
        for (Stripe& stripe : stripes_) {
            const std::lock_guard<std::mutex> lock(stripe.mutex);
            if (!stripe.seen.empty())
                std::unordered_set<Key, KeyHash>().swap(stripe.seen);
        }
    }

private:
    struct Key {
        uint64_t device;
        uint64_t inode;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const
        {
            return std::hash<uint64_t>{}(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device);
        }
    };
    static constexpr size_t kStripes = 16;
    struct Stripe {
        std::mutex mutex;
        std::unordered_set<Key, KeyHash> seen;
    };
    std::array<Stripe, kStripes> stripes_;
};

int WalkersAt(DiskPace pace, int warm) { return pace == DiskPace::Cached ? warm : kMostWalkers; }

}  // namespace

struct CountWalkers::Pool {
    std::optional<int> fixed;
    FileOrder order = FileOrder::AsTheDiskSays;
    int warm = 1;
    std::mutex mutex;
    std::condition_variable work;     // the threads: a folder to take, or the end
    std::condition_variable settled;  // the caller: a folder to take, or every thread idle
    std::vector<Task> pending;        // the last goes next
    int busy = 0;                     // threads with a folder in hand
    int idle = 0;                     // threads waiting for a folder
    int allowed = 1;                  // walkers that may take a folder, the caller included
    bool callerWaiting = false;
    bool quitting = false;
    std::atomic<bool> stop{false};
    TreeRecorder* recorder = nullptr;  // the row's, while it is counted
    std::string topPath;
    std::atomic<int> held{0};                     // descriptors held by folders whose subfolders wait
    std::atomic<int> mostHeld{kMostFoldersHeld};  // how many may be held, as the limit allows
    std::atomic<bool> cached{false};              // the last look saw no read wait for the disk
    std::vector<std::thread> threads;
    Tally tallies[kMostWalkers];  // [0] the caller's, [i] thread i's
    LinkedFiles linked;           // the row's files of several links, counted once
    DiskPace pace = DiskPace::Cached;
    // The caller's last look at the disk; it spans rows, so that rows shorter than a look
    // are looked at too.
    struct Look {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        int64_t blocksRead = platform::BlocksReadByThisProcess();
        int untilClock = kEntriesPerClockRead;
    } look;
};

namespace {

using Pool = CountWalkers::Pool;

// Opens `folder` again from the row's top by the names that led to it, a folder at a time,
// and only when it is still the same folder.
UniqueFd Reopen(const Folder& folder)
{
    std::vector<const Folder*> chain;
    const Folder* top = &folder;
    for (; top->parent; top = top->parent.get())
        chain.push_back(top);
    UniqueFd at;
    int dir = top->fd.get();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        UniqueFd next(::openat(dir, (*it)->name.c_str(), kSubfolderFlags));
        if (!next.valid())
            return {};
        at = std::move(next);
        dir = at.get();
    }
    struct stat st {};
    if (!folder.mount.known || ::fstat(dir, &st) != 0 || st.st_dev != folder.mount.device ||
        st.st_ino != folder.mount.inode)
        return {};
    return at;
}

// Lets `folder` hold no descriptor (the top always holds its own). Under its lock.
void LetGo(Pool& pool, Folder& folder)
{
    if (!folder.parent || folder.letGo || !folder.fd.valid())
        return;
    folder.fd.reset();
    folder.letGo = true;
    pool.held.fetch_sub(1, std::memory_order_relaxed);
}

// A subfolder of `parent` is opened: the last one lets the parent's descriptor go.
void OneOpened(Pool& pool, Folder& parent)
{
    if (parent.waiting.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const std::unique_lock<std::shared_mutex> lock(parent.lock);
    LetGo(pool, parent);
}

// The process ran out of descriptors (EMFILE) opening a subfolder of `from`: every folder
// from it up to the top's child lets its descriptor go, the farthest from the work first, and
// no folder holds one from now on; they are opened again by their names when needed. False
// when none held one.
bool LetGoAbove(Pool& pool, Folder& from)
{
    pool.mostHeld.store(0, std::memory_order_relaxed);
    std::vector<Folder*> chain;
    for (Folder* folder = &from; folder->parent; folder = folder->parent.get())
        chain.push_back(folder);
    bool freed = false;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::unique_lock<std::shared_mutex> lock((*it)->lock);
        freed = freed || !(*it)->letGo;
        LetGo(pool, **it);
    }
    return freed;
}

// Whether `mount` is the folder `folder` or one of the folders above it: reached again
// through a bind mount, it is not walked twice.
bool IsAtOrAbove(const Folder* folder, const platform::FolderMount& mount)
{
    for (; folder != nullptr; folder = folder->parent.get()) {
        if (folder->mount.known && folder->mount.device == mount.device && folder->mount.inode == mount.inode)
            return true;
    }
    return false;
}

// Opens the subfolder `name` of `parent`: relative to its descriptor, or when it holds none,
// to the folder opened again from the top. Sets `error` when it fails.
UniqueFd OpenIn(Folder& parent, const std::string& name, int& error)
{
    const std::shared_lock<std::shared_mutex> lock(parent.lock);
    UniqueFd reopened;
    if (parent.letGo)
        reopened = Reopen(parent);
    const int dir = parent.letGo ? reopened.get() : parent.fd.get();
    UniqueFd fd(dir >= 0 ? ::openat(dir, name.c_str(), kSubfolderFlags) : -1);
    // A parent that cannot be got back was moved or removed with what it held; one that
    // could not be opened again for want of descriptors says so.
    error = dir >= 0 ? errno : (errno == EMFILE || errno == ENFILE ? errno : ESTALE);
    return fd;
}

struct Opened {
    UniqueFd fd;
    platform::FolderMount mount;
};

// Opens the task's folder relative to its parent. A folder that does not open adds nothing:
// one gone since it was listed (or whose parent cannot be got back) marks the row as changed
// during the count, any other is one not read. Out of descriptors, the folders above let
// theirs go and it is tried once more.
std::optional<Opened> OpenSubfolder(Pool& pool, const Task& task, Tally& tally)
{
    Folder& parent = *task.parent;
    int error = 0;
    UniqueFd fd = OpenIn(parent, task.name, error);
    if (!fd.valid() && (error == EMFILE || error == ENFILE) && LetGoAbove(pool, parent))
        fd = OpenIn(parent, task.name, error);
    OneOpened(pool, parent);
    if (!fd.valid()) {
        tally.addUnopened(error);
        if (tally.tree != nullptr && !GoneSinceListed(error))
            tally.tree->notOpened(&parent.place, task.name);
        return std::nullopt;
    }
    const platform::FolderMount mount =
        platform::ExamineFolder(fd.get(), parent.mount.known ? &parent.mount.device : nullptr);
    if (mount.pseudo)
        return std::nullopt;  // a kernel pseudo file system: no data to count
    if (mount.known && IsAtOrAbove(&parent, mount))
        return std::nullopt;  // counted where it was first met
    return Opened{std::move(fd), mount};
}

// The caller's turn at each entry it walks and while it waits: the control's answer, the
// progress it is told, and the looks at the disk that set how many walkers count.
class CallerTurn {
public:
    CallerTurn(Pool& pool, WalkControl& control) : pool_(pool), control_(control) {}

    bool goOn()
    {
        if (--untilSum_ == 0) {
            untilSum_ = kEntriesPerProgressSum;
            othersFiles_ = 0;
            for (int i = 1; i < kMostWalkers; ++i)
                othersFiles_ += pool_.tallies[i].files.load(std::memory_order_relaxed);
        }
        const int64_t files = pool_.tallies[0].files.load(std::memory_order_relaxed) + othersFiles_;
        control_.countedSoFar(
            static_cast<int32_t>(std::min<int64_t>(files, std::numeric_limits<int32_t>::max())));
        if (!control_.goOn())
            return false;
        if (--pool_.look.untilClock == 0) {
            pool_.look.untilClock = kEntriesPerClockRead;
            lookIfDue();
        }
        return true;
    }

    // While waiting, the clock is read at every turn.
    bool goOnWaiting()
    {
        pool_.look.untilClock = 1;
        return goOn();
    }

private:
    void lookIfDue()
    {
        Pool::Look& last = pool_.look;
        const auto now = std::chrono::steady_clock::now();
        if (now - last.start < kLookInterval || last.blocksRead < 0)
            return;
        const int64_t blocksRead = platform::BlocksReadByThisProcess();
        const DiskPace pace = PaceAfter(blocksRead - last.blocksRead);
        last.blocksRead = blocksRead;
        last.start = now;
        pool_.cached.store(pace == DiskPace::Cached, std::memory_order_relaxed);
        if (pool_.fixed)
            return;
        const std::lock_guard<std::mutex> lock(pool_.mutex);
        pool_.pace = pace;
        const int allowed = WalkersAt(pool_.pace, pool_.warm);
        if (allowed > pool_.allowed)
            pool_.work.notify_all();
        pool_.allowed = allowed;
    }

    Pool& pool_;
    WalkControl& control_;
    int untilSum_ = 1;
    int64_t othersFiles_ = 0;
};

// Whether the walk goes on: the caller's turn, or for a thread (no caller) the stop.
bool GoOn(const Pool& pool, CallerTurn* caller)
{
    return caller != nullptr ? caller->goOn() : !pool.stop.load(std::memory_order_relaxed);
}

// A folder's files are examined this many at a time, in the order of their inodes.
constexpr size_t kFilesPerExamination = 1024;

// The files of the folder a walker lists, waiting to be examined. A file system keeps a
// folder's inodes together in a table; examined in the order they are listed (often their
// names' hashes), they read that table's blocks in any order, so a disk seeks back and forth
// within it; in the order of their numbers, it reads them front to back. Each walker keeps
// one from folder to folder, so that its memory is had once.
struct FilesToExamine {
    std::string names;                                   // each ended by its NUL
    std::vector<std::pair<uint64_t, uint32_t>> entries;  // a file's inode and where its name begins
};

// Examines one file: adds it to `tally` (a file of several links only at its first name in
// the row), or to `found` when it is a folder after all. One that vanished since it was
// listed is passed over; one that cannot be examined (no right to, a read error) is counted
// as such.
void ExamineFile(Pool& pool, int folder, const char* name, Tally& tally, std::vector<Task>& found)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            tally.addUnexamined();
            if (tally.tree != nullptr)
                tally.tree->entryNotExamined();
        }
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        found.push_back({nullptr, std::string(name)});  // a file system that does not tell kinds
    } else if (st.st_nlink <= 1 || pool.linked.firstSight(st.st_dev, st.st_ino)) {
        tally.addFile(st.st_size, GetSizeOnDisk(st));
        if (tally.tree != nullptr)
            tally.tree->file(st, name);
    }
}

// Examines the files waiting, in the order of their inodes. The caller's turn comes at every
// file. False when the count was ended.
bool ExamineFiles(Pool& pool, int folder, FilesToExamine& files, Tally& tally, CallerTurn* caller,
                  std::vector<Task>& found)
{
    std::sort(files.entries.begin(), files.entries.end());
    for (const auto& [inode, at] : files.entries) {
        if (!GoOn(pool, caller))
            return false;
        ExamineFile(pool, folder, files.names.c_str() + at, tally, found);
    }
    files.entries.clear();
    files.names.clear();
    return true;
}

// Lists an opened folder: adds its files to `tally` and appends its subfolders to `found`,
// which then hold the folder's descriptor. The caller's turn comes at every entry (a thread's
// `caller` is null and looks at the stop instead). Files are examined in the pool's order.
// False when the count was ended.
bool ListFolder(Pool& pool, Opened opened, const Task& task, Tally& tally, CallerTurn* caller,
                std::vector<Task>& found, FilesToExamine& files)
{
    DirReader reader(std::move(opened.fd));
    const size_t firstFound = found.size();
    TreePlace place;
    if (tally.tree != nullptr)
        place = tally.tree->begin(task.parent ? &task.parent->place : nullptr,
                                  task.parent ? std::string_view(task.name) : TopName(pool.topPath));
    // What an ended or failed listing before left is not of this folder.
    files.entries.clear();
    files.names.clear();
    const bool inInodeOrder =
        pool.order == FileOrder::Inodes ||
        (pool.order == FileOrder::AsTheDiskSays && !pool.cached.load(std::memory_order_relaxed));
    RawEntry entry;
    while (reader.Next(entry)) {
        if (!GoOn(pool, caller))
            return false;
        if (IsDotOrDotDot(entry.name))
            continue;
        if (entry.type == DT_DIR) {
            found.push_back({nullptr, std::string(entry.name)});
            continue;
        }
        if (!inInodeOrder) {
            ExamineFile(pool, reader.fd(), entry.name.data(), tally, found);
            continue;
        }
        files.entries.emplace_back(entry.inode, static_cast<uint32_t>(files.names.size()));
        files.names.append(entry.name);
        files.names.push_back('\0');
        if (files.entries.size() == kFilesPerExamination &&
            !ExamineFiles(pool, reader.fd(), files, tally, caller, found))
            return false;
    }
    if (!ExamineFiles(pool, reader.fd(), files, tally, caller, found))
        return false;
    // A failed read ends the listing with what it gave, and the folder was not read whole.
    if (reader.error() != 0) {
        tally.addUnopened(reader.error());
        if (tally.tree != nullptr && !GoneSinceListed(reader.error()))
            tally.tree->listingNotWhole();
    }
    if (found.size() == firstFound)
        return true;
    auto folder = std::make_shared<Folder>(task.parent, task.name, opened.mount, std::move(place));
    folder->waiting.store(static_cast<int>(found.size() - firstFound), std::memory_order_relaxed);
    if (!task.parent ||
        pool.held.fetch_add(1, std::memory_order_relaxed) < pool.mostHeld.load(std::memory_order_relaxed)) {
        folder->fd = reader.release();
    } else {
        pool.held.fetch_sub(1, std::memory_order_relaxed);
        folder->letGo = true;
    }
    for (auto it = found.begin() + static_cast<std::ptrdiff_t>(firstFound); it != found.end(); ++it)
        it->parent = folder;
    return true;
}

// Puts the subfolders found where every walker can take them, the first found to go next,
// and wakes the walkers that wait. Under the pool's lock.
void Share(Pool& pool, std::vector<Task>& found)
{
    if (found.empty())
        return;
    std::move(found.rbegin(), found.rend(), std::back_inserter(pool.pending));
    found.clear();
    if (pool.idle > 0)
        pool.work.notify_all();
    if (pool.callerWaiting)
        pool.settled.notify_one();
}

Task TakeLast(Pool& pool)
{
    Task task = std::move(pool.pending.back());
    pool.pending.pop_back();
    return task;
}

void ThreadWalks(Pool& pool, int index)
{
    Tally& tally = pool.tallies[index];
    std::vector<Task> found;
    FilesToExamine files;
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        ++pool.idle;
        pool.work.wait(lock,
                       [&] { return pool.quitting || (index < pool.allowed && !pool.pending.empty()); });
        --pool.idle;
        if (pool.quitting)
            return;
        Task task = TakeLast(pool);
        ++pool.busy;
        lock.unlock();
        try {
            std::optional<Opened> opened = OpenSubfolder(pool, task, tally);
            if (opened && !ListFolder(pool, std::move(*opened), task, tally, nullptr, found, files))
                found.clear();
        } catch (const std::exception&) {
            // Out of memory: the folder counts as one not read.
            found.clear();
            tally.addUnreadable();
            if (tally.tree != nullptr)
                tally.tree->listingNotWhole();
        }
        task = Task{};  // nothing of the row is held once the thread is seen idle
        lock.lock();
        if (pool.stop.load(std::memory_order_relaxed))
            found.clear();
        Share(pool, found);
        if (--pool.busy == 0 && pool.callerWaiting)
            pool.settled.notify_one();
    }
}

// Starts threads until `allowed` walkers can count, or no more thread is to be had. Under the
// pool's lock.
void StartThreads(Pool& pool)
{
    while (static_cast<int>(pool.threads.size()) + 1 < pool.allowed) {
        try {
            pool.threads.emplace_back(ThreadWalks, std::ref(pool), static_cast<int>(pool.threads.size()) + 1);
        } catch (const std::system_error&) {
            pool.allowed = static_cast<int>(pool.threads.size()) + 1;  // the count goes on with fewer
        }
    }
}

// One row's count in the pool, from its start to its end however it ends: then every thread
// has put its folder down and nothing of the row is held.
class Row {
public:
    explicit Row(Pool& pool) : pool_(pool)
    {
        const std::lock_guard<std::mutex> lock(pool_.mutex);
        pool_.linked.clear();
        pool_.stop.store(false, std::memory_order_relaxed);
        pool_.held.store(0, std::memory_order_relaxed);
        pool_.mostHeld.store(FoldersHeldAllowed(), std::memory_order_relaxed);
        for (int i = 0; i < kMostWalkers; ++i) {
            pool_.tallies[i].reset();
            pool_.tallies[i].tree = pool_.recorder != nullptr ? &pool_.recorder->hand(i) : nullptr;
        }
        pool_.allowed = pool_.fixed ? *pool_.fixed : WalkersAt(pool_.pace, pool_.warm);
    }
    ~Row()
    {
        std::unique_lock<std::mutex> lock(pool_.mutex);
        pool_.stop.store(true, std::memory_order_relaxed);
        pool_.pending.clear();
        pool_.callerWaiting = true;
        pool_.settled.wait(lock, [&] { return pool_.busy == 0; });
        pool_.callerWaiting = false;
    }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;

    // Walks the top, then takes folders until none is left and no thread has one in hand;
    // waits for the threads in turns of the control. False when the control ended it.
    bool walk(Opened top, CallerTurn& turn)
    {
        std::vector<Task> found;
        FilesToExamine files;
        if (!ListFolder(pool_, std::move(top), Task{}, pool_.tallies[0], &turn, found, files))
            return false;
        for (;;) {
            std::unique_lock<std::mutex> lock(pool_.mutex);
            if (!found.empty() && pool_.allowed > 1)
                StartThreads(pool_);
            Share(pool_, found);
            if (!pool_.pending.empty()) {
                const Task task = TakeLast(pool_);
                lock.unlock();
                std::optional<Opened> opened = OpenSubfolder(pool_, task, pool_.tallies[0]);
                if (opened &&
                    !ListFolder(pool_, std::move(*opened), task, pool_.tallies[0], &turn, found, files))
                    return false;
                continue;
            }
            if (pool_.busy == 0)
                return true;
            pool_.callerWaiting = true;
            pool_.settled.wait_for(lock, kWaitTurn,
                                   [&] { return !pool_.pending.empty() || pool_.busy == 0; });
            pool_.callerWaiting = false;
            lock.unlock();
            if (!turn.goOnWaiting())
                return false;
        }
    }

private:
    Pool& pool_;
};

int ProcessorsAllowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

}  // namespace

int WarmWalkers() { return std::min(ProcessorsAllowed(), kMostWarmWalkers); }

DiskPace PaceAfter(int64_t blocksRead) { return blocksRead > 0 ? DiskPace::Parallel : DiskPace::Cached; }

std::optional<int> FixedWalkersNamed(std::string_view name)
{
    int walkers = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), walkers);
    if (error != std::errc() || end != name.data() + name.size() || walkers < 1 || walkers > kMostWalkers)
        return std::nullopt;
    return walkers;
}

std::optional<int> FixedWalkersFromEnvironment()
{
    const char* value = std::getenv("MORVIK_COUNT_WALKERS");
    return value != nullptr ? FixedWalkersNamed(value) : std::nullopt;
}

CountWalkers::CountWalkers(std::optional<int> fixed, FileOrder order) : pool_(std::make_unique<Pool>())
{
    pool_->fixed = fixed;
    pool_->order = order;
    pool_->warm = WarmWalkers();
}

CountWalkers::~CountWalkers()
{
    {
        const std::lock_guard<std::mutex> lock(pool_->mutex);
        pool_->quitting = true;
    }
    pool_->work.notify_all();
    for (std::thread& thread : pool_->threads)
        thread.join();
}

CountTotals CountFolder(const std::string& folderPath, WalkControl& control, CountWalkers* walkers,
                        TreeRecorder* recorder)
{
    std::optional<CountWalkers> own;
    if (walkers == nullptr)
        walkers = &own.emplace();
    CountTotals totals;
    // The top folder is opened like every subfolder: a link put in its place since the
    // listing is a folder that cannot be read, so no count leaves the tree it was given.
    UniqueFd top(::open(folderPath.c_str(), kSubfolderFlags));
    if (!top.valid()) {
        // Gone since the table listed it (moved away, say): not a row of nothing.
        if (GoneSinceListed(errno)) {
            totals.changedDuringCount = true;
        } else {
            totals.unreadableFolders = 1;
            if (recorder != nullptr)
                recorder->hand(0).notOpened(nullptr, TopName(folderPath));
        }
        return totals;
    }
    // The top's parent is the folder the caller lists; only a top on another device than it
    // can be a mount of its own.
    struct stat above {};
    const bool aboveKnown = ::fstatat(top.get(), "..", &above, 0) == 0;
    const platform::FolderMount mount =
        platform::ExamineFolder(top.get(), aboveKnown ? &above.st_dev : nullptr);
    if (mount.pseudo)
        return totals;
    Pool& pool = *walkers->pool_;
    pool.recorder = recorder;
    pool.topPath = folderPath;
    CallerTurn turn(pool, control);
    {
        Row row(pool);
        row.walk(Opened{std::move(top), mount}, turn);
    }
    pool.recorder = nullptr;
    // The figures are read once the threads are idle: the row's end waits for them.
    for (const Tally& tally : pool.tallies)
        tally.addTo(totals);
    return totals;
}

}  // namespace measure
