#include "measure/CountFolder.h"
#include "measure/CountFolderCommon.h"

#include "measure/DirReader.h"
#include "measure/FileSizOnDisk.h"
#include "platform/FileSystems.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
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
#include <sys/statfs.h>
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
// While reads wait, a look comes sooner, so that the walkers climb within a short count.
constexpr auto kWaitingLookInterval = std::chrono::milliseconds(25);
constexpr int kEntriesPerClockRead = 64;
// The caller adds the other walkers' files to its progress once per so many entries.
constexpr int kEntriesPerProgressSum = 64;

// A folder that vanished, was replaced (by a file, a link) or moved away with its parent
// since its listing: the tree changed under the count.
Refusal RefusalOf(int error)
{
    return error == EACCES || error == EPERM ? Refusal::NoRight : Refusal::ReadError;
}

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

// A folder of the row being listed, or whose subfolders or files wait: its descriptor is held
// while anything of it waits, so each subfolder is opened relative to it. The record itself
// lives as long as anything below it, so that a folder that let its descriptor go can be
// found again from the top by its names.
struct RowCount;

struct Folder {
    Folder(std::shared_ptr<Folder> parent, std::string name, const platform::FolderMount& mount,
           RowCount& row, TreePlace place)
        : parent(std::move(parent)), name(std::move(name)), mount(mount), row(row), place(std::move(place))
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
    RowCount& row;
    // Read under a shared lock by the walkers opening its subfolders; changed under the lock
    // alone, when its last user is done with it or when the process runs out of descriptors
    // (LetGoAbove).
    std::shared_mutex lock;
    bool letGo = false;  // it holds no descriptor: each subfolder's walker opens it again
    bool held = false;   // counted among the descriptors the pool holds for waiting work
    UniqueFd fd;
    // Who still needs the descriptor: its lister, its subfolders not opened yet, its files
    // handed to other walkers and not examined yet; and of them, those that read it.
    std::atomic<int> users{1};
    std::atomic<int> reading{1};
    const TreePlace place;  // where a kept tree has the folder
};

// A listed folder's path as Walk gives it: the row's path (without a trailing '/', so that the
// root's files are "/name") and the names below it. Made for each task of the folder rather
// than kept with it, so that a chain thousands of levels deep holds no path per level.
void PathOf(const Folder& folder, std::string& path)
{
    std::vector<const Folder*> chain;
    const Folder* top = &folder;
    for (; top->parent; top = top->parent.get())
        chain.push_back(top);
    const std::string& row = top->name;
    path.assign(row, 0, row.ends_with('/') ? row.size() - 1 : row.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        path.append("/").append((*it)->name);
}

// The files of a folder waiting to be examined. A file system keeps a folder's inodes
// together in a table; examined in the order they are listed (often their names' hashes),
// they read that table's blocks in any order, so a disk seeks back and forth within it; in
// the order of their numbers, it reads them front to back. Each walker keeps one from folder
// to folder, so that its memory is had once; a batch handed to another walker is one of its own.
struct FilesToExamine {
    std::string names;                                   // each ended by its NUL
    std::vector<std::pair<uint64_t, uint32_t>> entries;  // a file's inode and where its name begins
    void clear()
    {
        entries.clear();
        names.clear();
    }
};

// Work waiting for a walker: a subfolder of `parent` to list, files of `parent` to examine,
// or, without a parent, the top of `row` (its path in `name`).
struct Task {
    std::shared_ptr<Folder> parent;
    std::string name;
    std::unique_ptr<FilesToExamine> files;
    RowCount* row = nullptr;
};

class RowFiles;

// What one walker has counted of its task so far; added to the task's row as the task ends.
struct Tally {
    int64_t diskBytes = 0;
    int64_t lengthBytes = 0;
    int64_t files = 0;
    int32_t unreadable = 0;
    int32_t unexamined = 0;
    bool changed = false;
    bool saturated = false;
    TreeRecorder::Hand* tree = nullptr;  // the walker's hand in the row's kept tree, if one is kept
    RowFiles* listed = nullptr;          // in a file list, where the walker tells what it could not list
    int walker = 0;

    void addFile(int64_t length, int64_t disk)
    {
        diskBytes = SaturatingSum(diskBytes, disk, saturated);
        lengthBytes = SaturatingSum(lengthBytes, length, saturated);
        ++files;
    }
    void addUnreadable() { ++unreadable; }
    void addUnexamined() { ++unexamined; }
    void markChanged() { changed = true; }
    // A folder that did not open or list whole: gone since it was listed, or not readable.
    void addUnopened(int error)
    {
        if (GoneSinceListed(error))
            markChanged();
        else
            addUnreadable();
    }
    bool empty() const { return files == 0 && unreadable == 0 && unexamined == 0 && !changed && !saturated; }
    void addTo(CountTotals& totals) const
    {
        totals.diskBytes = SaturatingSum(totals.diskBytes, diskBytes, totals.saturated);
        totals.lengthBytes = SaturatingSum(totals.lengthBytes, lengthBytes, totals.saturated);
        totals.files += files;
        totals.unreadableFolders += unreadable;
        totals.unexaminedEntries += unexamined;
        totals.changedDuringCount = totals.changedDuringCount || changed;
        totals.saturated = totals.saturated || saturated;
    }
    // The figures go to the row; the hand and the file list stay the walker's.
    void clearFigures()
    {
        TreeRecorder::Hand* const hand = tree;
        RowFiles* const files = listed;
        const int at = walker;
        *this = Tally{};
        tree = hand;
        listed = files;
        walker = at;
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

// The files of a listed row that reach the sink only once the row is listed: each walker
// keeps those it met in a part of its own (made when it first lists one), without a lock.
class RowFiles {
public:
    RowFiles() : parts_(kMostWalkers) {}

    void add(int walker, const WalkedFile& file)
    {
        Part& part = partOf(walker);
        part.entries.push_back({part.paths.size(), file.path.size(), file.length, file.diskBytes,
                                file.modified, file.withFigures});
        part.paths.append(file.path);
    }

    // A folder of the row that did not open or list to its end (`error`), as Walk tells it.
    void folderNotOpened(int walker, std::string folder, int error, bool listedInPart)
    {
        partOf(walker).notices.push_back({GoneSinceListed(error) ? Notice::Kind::Gone : Notice::Kind::NotRead,
                                          std::move(folder), listedInPart, RefusalOf(error)});
    }
    void entryNotExamined(int walker, const std::string& folder, int error)
    {
        partOf(walker).notices.push_back({Notice::Kind::NotExamined, folder, false, RefusalOf(error)});
    }

    // Hands every file and notice kept to `sink`, once no walker adds any more.
    void tell(FileSink& sink) const
    {
        for (const auto& part : parts_) {
            if (!part)
                continue;
            for (const Entry& entry : part->entries) {
                const WalkedFile file{std::string_view(part->paths).substr(entry.at, entry.size),
                                      entry.length, entry.diskBytes, entry.modified, entry.withFigures};
                sink.fileFound(file);
            }
            for (const Notice& notice : part->notices) {
                if (notice.kind == Notice::Kind::Gone)
                    sink.folderChanged(notice.folder);
                else if (notice.kind == Notice::Kind::NotRead)
                    sink.folderNotRead(notice.folder, notice.listedInPart, notice.why);
                else
                    sink.entryNotExamined(notice.folder, notice.why);
            }
        }
    }

private:
    struct Entry {
        size_t at;  // its path in `paths`
        size_t size;
        int64_t length;
        int64_t diskBytes;
        time_t modified;
        bool withFigures;
    };
    struct Notice {
        enum class Kind { Gone, NotRead, NotExamined } kind;
        std::string folder;
        bool listedInPart;
        Refusal why;
    };
    struct Part {
        std::string paths;
        std::vector<Entry> entries;
        std::vector<Notice> notices;  // few: only what could not be listed
    };

    Part& partOf(int walker)
    {
        std::unique_ptr<Part>& part = parts_[static_cast<size_t>(walker)];
        if (!part)
            part = std::make_unique<Part>();
        return *part;
    }

    std::vector<std::unique_ptr<Part>> parts_;  // by walker
};

// One row of the count: its figures as its tasks end, and its tasks not yet done. The row is
// counted once none is left.
struct RowCount {
    RowCount(size_t index, std::string path, TreeRecorder* recorder)
        : index(index), path(std::move(path)), recorder(recorder)
    {
    }
    const size_t index;
    const std::string path;
    TreeRecorder* const recorder;  // where the row's tree is kept, if it is
    std::mutex mutex;              // over `totals`
    CountTotals totals;
    std::atomic<int64_t> files{0};     // the files of `totals`, for the progress
    LinkedFiles linked;                // the row's files of several links, counted once
    int open = 1;                      // tasks pending or in hand, its top's included; under the pool's lock
    std::vector<Task> pending;         // the last goes next; under the pool's lock
    std::unique_ptr<RowFiles> listed;  // when the rows' files are listed

    void add(Tally& tally)
    {
        if (tally.empty())
            return;
        const std::lock_guard<std::mutex> lock(mutex);
        tally.addTo(totals);
        files.store(totals.files, std::memory_order_relaxed);
        tally.clearFigures();
    }
};

// The walkers at a pace: on a share, as the climb stands. A disk gets a number of its kind:
// the climb, judged while a cold count speeds up and slows down by itself as it meets folders
// cached or not, overshoots there (on this project's virtual disk it went from 64 to 256
// within a count, no faster than 64), and a seeking disk was never faster with more than 16
// (bench/seeking_disk.sh).
int WalkersAt(DiskPace pace, int warm, const InFlightClimb& climb)
{
    switch (pace) {
    case DiskPace::Cached:
        return warm;
    case DiskPace::Disk:
        return kWaitingWalkers;
    case DiskPace::SolidState:
        return kSolidStateWalkers;
    case DiskPace::Share:
        break;
    }
    return climb.walkers();
}

// Timed samples of one kind, added to by every walker and taken by the caller's looks.
struct WaitsSeen {
    std::atomic<int> sampled{0};
    std::atomic<int> slow{0};
    std::atomic<int64_t> tookNs{0};
    std::atomic<int64_t> slowNs{0};
    std::atomic<int64_t> seekingNs{0};

    void add(std::chrono::steady_clock::duration took)
    {
        const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
        sampled.fetch_add(1, std::memory_order_relaxed);
        tookNs.fetch_add(ns, std::memory_order_relaxed);
        if (ns <= kSlowExaminationNs)
            return;
        slow.fetch_add(1, std::memory_order_relaxed);
        slowNs.fetch_add(ns, std::memory_order_relaxed);
        if (ns > kSeekingWaitNs)
            seekingNs.fetch_add(ns, std::memory_order_relaxed);
    }
    Waits take()
    {
        return {sampled.exchange(0, std::memory_order_relaxed), slow.exchange(0, std::memory_order_relaxed),
                tookNs.exchange(0, std::memory_order_relaxed), slowNs.exchange(0, std::memory_order_relaxed),
                seekingNs.exchange(0, std::memory_order_relaxed)};
    }
};

// A folder's files are examined this many at a time; a batch that fills while walkers are
// idle is handed to one of them. On a share, where every examination waits, in small batches,
// so that a folder's files are in flight together.
constexpr size_t kFilesPerExamination = 1024;
constexpr size_t kFilesPerShareBatch = 4;
// One examination in so many is timed, to tell a share's waits from the caches' answers.
constexpr int kExaminationsPerSample = 16;

}  // namespace

// Every walker of a count that keeps a tree writes with a hand of its own.
static_assert(TreeRecorder::kMostHands >= kMostWalkers);

struct CountWalkers::Pool {
    std::optional<int> fixed;
    FileOrder order = FileOrder::AsTheDiskSays;
    int warm = 1;
    std::mutex mutex;
    std::condition_variable work;     // the threads: a task to take, or the end
    std::condition_variable settled;  // the caller: a task to take, a row counted, or every thread idle
    int busy = 0;                     // threads with a task in hand
    int idle = 0;                     // threads waiting for a task
    int allowed = 1;                  // walkers that may have a task at once, the caller included
    bool callerWaiting = false;
    bool quitting = false;
    std::atomic<bool> stop{false};
    std::atomic<int> held{0};  // descriptors held by folders whose subfolders or files wait
    std::atomic<int> mostHeld{kMostFoldersHeld};  // how many may be held, as the limit allows
    // Where a file list's files go, on the caller's thread; null while the walkers count. The
    // sink's wish for figures, as the caller last asked it.
    FileSink* listSink = nullptr;
    std::atomic<bool> figuresWanted{false};
    // Where each row's tree is kept, when trees are kept: the caller prepares them for the
    // rows that may be taken up next. Under the lock.
    std::vector<TreeRecorder*> recorders;
    size_t prepared = 0;                           // rows below this may be taken up
    std::atomic<DiskPace> seen{DiskPace::Cached};  // the pace as the threads read it
    // A look found every read answered by the caches: files are examined as listed. Until a
    // look says so, by their inodes, so that a cold count's first folders are read in order.
    std::atomic<bool> cachedSeen{false};
    // Entries done by every walker, and the timed examinations and listings of the last look.
    std::atomic<int64_t> entriesDone{0};
    WaitsSeen examinations;
    WaitsSeen listings;
    std::vector<std::thread> threads;
    DiskPace pace = DiskPace::Cached;
    bool paceKnown = false;  // a look, or the first row's file system, has set the pace
    InFlightClimb climb;
    // The rows of the count under way: the paths of all, and those taken up and not yet told,
    // in row order; the first of them is the one the caller shows. Under the lock.
    const std::vector<std::string>* paths = nullptr;
    std::deque<std::unique_ptr<RowCount>> rows;
    size_t nextRow = 0;  // the next row to take up
    size_t pendingTasks = 0;
    // The caller's last look at the disk; it spans rows, so that rows shorter than a look
    // are looked at too.
    struct Look {
        std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
        int64_t blocksRead = platform::BlocksReadByThisProcess();
        int64_t entriesDone = 0;
        int untilClock = kEntriesPerClockRead;
        bool first = true;  // a pool's first look comes as soon as a waiting one would
    } look;

    // The walkers that count, the caller included, at the pace set now. Under the lock.
    int walkersNow() const { return fixed ? *fixed : WalkersAt(pace, warm, climb); }
    // How many rows walkers out of work could take up now. Under the lock.
    size_t rowsToTakeUp() const
    {
        // Rows far apart on a disk would have its head seek between them: while blocks are read
        // from one, the walkers keep to the row under way (bench/seeking_disk.sh).
        const size_t ahead = seen.load(std::memory_order_relaxed) == DiskPace::Disk ? 1 : kRowsAhead;
        const int descriptors =
            mostHeld.load(std::memory_order_relaxed) - held.load(std::memory_order_relaxed);
        if (paths == nullptr || nextRow >= prepared || rows.size() >= ahead || descriptors <= 0)
            return 0;
        return std::min({prepared - nextRow, ahead - rows.size(), static_cast<size_t>(descriptors)});
    }
    // Whether a walker out of work may take up the next row. Under the lock.
    bool rowToTakeUp() const { return rowsToTakeUp() > 0; }
    bool workWaiting() const { return pendingTasks > 0 || rowToTakeUp(); }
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
    if (!folder.parent)
        return;
    folder.letGo = true;
    if (!folder.fd.valid())
        return;
    folder.fd.reset();
    if (folder.held) {
        folder.held = false;
        pool.held.fetch_sub(1, std::memory_order_relaxed);
    }
}

// One user of the folder's descriptor is done with it: the last lets it go (the top's lasts
// the row). Subfolders of a folder that let its descriptor go are no users of it.
void Release(Pool& pool, Folder& folder)
{
    if (folder.users.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const std::unique_lock<std::shared_mutex> lock(folder.lock);
    LetGo(pool, folder);
}

// A reader of the folder's descriptor (its lister, a walker examining a batch of its files)
// is done with it.
void DoneReading(Pool& pool, Folder& folder)
{
    folder.reading.fetch_sub(1, std::memory_order_acq_rel);
    Release(pool, folder);
}

// The process ran out of descriptors (EMFILE) opening a subfolder of `from`: every folder
// from it up to the top's child that nobody reads lets its descriptor go, the farthest from
// the work first, and no folder holds one from now on; they are opened again by their names
// when needed. False when none held one.
bool LetGoAbove(Pool& pool, Folder& from)
{
    pool.mostHeld.store(0, std::memory_order_relaxed);
    std::vector<Folder*> chain;
    for (Folder* folder = &from; folder->parent; folder = folder->parent.get())
        chain.push_back(folder);
    bool freed = false;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const std::unique_lock<std::shared_mutex> lock((*it)->lock);
        if ((*it)->reading.load(std::memory_order_acquire) > 0 || !(*it)->fd.valid())
            continue;
        freed = true;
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
    std::chrono::steady_clock::time_point opening{};  // when its opening began, to time it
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
    Release(pool, parent);
    if (!fd.valid()) {
        tally.addUnopened(error);
        if (tally.tree != nullptr && !GoneSinceListed(error))
            tally.tree->notOpened(&parent.place, task.name);
        if (tally.listed != nullptr) {
            std::string path;
            PathOf(parent, path);
            tally.listed->folderNotOpened(tally.walker, path.append("/").append(task.name), error, false);
        }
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

// Opens a row's top folder by its path, as every subfolder is opened: a link put in its
// place since the listing is a folder that cannot be read, so no count leaves the tree it
// was given. A top on another device than the folder above it may be a pseudo file system's.
std::optional<Opened> OpenTop(const std::string& path, Tally& tally)
{
    UniqueFd top(::open(path.c_str(), kSubfolderFlags));
    if (!top.valid()) {
        // Gone since the table listed it (moved away, say): not a row of nothing.
        const int error = errno;
        tally.addUnopened(error);
        if (tally.tree != nullptr && !GoneSinceListed(error))
            tally.tree->notOpened(nullptr, TopName(path));
        if (tally.listed != nullptr)
            tally.listed->folderNotOpened(tally.walker, path, error, false);
        return std::nullopt;
    }
    struct stat above {};
    const bool aboveKnown = ::fstatat(top.get(), "..", &above, 0) == 0;
    const platform::FolderMount mount =
        platform::ExamineFolder(top.get(), aboveKnown ? &above.st_dev : nullptr);
    if (mount.pseudo)
        return std::nullopt;
    return Opened{std::move(top), mount};
}

// The caller's turn at each entry it walks and while it waits: the control's answer, the
// progress it is told (the files of the row it shows, its own task's among them), and the
// looks at the disk that set how many walkers count.
class CallerTurn {
public:
    CallerTurn(Pool& pool, WalkControl& control) : pool_(pool), control_(control) {}

    // The row shown now, and what the caller's own task has counted of a row so far.
    void show(RowCount* row) { shown_ = row; }
    const RowCount* shown() const { return shown_; }
    void working(RowCount* row, const Tally* tally)
    {
        ownRow_ = row;
        own_ = tally;
    }

    bool goOn()
    {
        int64_t files = shown_ != nullptr ? shown_->files.load(std::memory_order_relaxed) : 0;
        if (own_ != nullptr && ownRow_ == shown_)
            files += own_->files;
        control_.countedSoFar(
            static_cast<int32_t>(std::min<int64_t>(files, std::numeric_limits<int32_t>::max())));
        if (!control_.goOn())
            return false;
        // The control's turn may have changed what a file list wants (the user chose details).
        if (pool_.listSink != nullptr)
            pool_.figuresWanted.store(pool_.listSink->wantsFigures(), std::memory_order_relaxed);
        if (--pool_.look.untilClock <= 0) {
            // While reads wait, an entry takes far longer than a clock read.
            pool_.look.untilClock =
                pool_.seen.load(std::memory_order_relaxed) == DiskPace::Cached ? kEntriesPerClockRead : 1;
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
        const bool cached = pool_.seen.load(std::memory_order_relaxed) == DiskPace::Cached;
        if (now - last.start < (cached && !last.first ? kLookInterval : kWaitingLookInterval) ||
            last.blocksRead < 0)
            return;
        last.first = false;
        const int64_t blocksRead = platform::BlocksReadByThisProcess();
        const int64_t entries = pool_.entriesDone.load(std::memory_order_relaxed);
        const Waits examinations = pool_.examinations.take();
        const Waits listings = pool_.listings.take();
        const std::chrono::duration<double> took = now - last.start;
        const double rate = static_cast<double>(entries - last.entriesDone) / took.count();
        const int64_t blocksSince = blocksRead - last.blocksRead;
        last.blocksRead = blocksRead;
        last.entriesDone = entries;
        last.start = now;
        const std::lock_guard<std::mutex> lock(pool_.mutex);
        const DiskPace before = pool_.pace;
        const std::optional<DiskPace> seen = PaceAfter(before, blocksSince, examinations, listings);
        if (seen)
            pool_.pace = *seen;
        pool_.paceKnown = pool_.paceKnown || seen.has_value();
        pool_.seen.store(pool_.pace, std::memory_order_relaxed);
        pool_.cachedSeen.store(seen == DiskPace::Cached, std::memory_order_relaxed);
        if (pool_.fixed)
            return;
        if (pool_.pace != DiskPace::Share)
            pool_.climb = InFlightClimb();
        else if (before == DiskPace::Share && rate > 0)
            pool_.climb.next(rate, pool_.pendingTasks > 0);
        const int allowed = pool_.walkersNow();
        if (allowed > pool_.allowed)
            pool_.work.notify_all();
        pool_.allowed = allowed;
    }

    Pool& pool_;
    WalkControl& control_;
    RowCount* shown_ = nullptr;
    RowCount* ownRow_ = nullptr;
    const Tally* own_ = nullptr;
};

// Whether the walk goes on: the caller's turn, or for a thread (no caller) the stop.
bool GoOn(const Pool& pool, CallerTurn* caller)
{
    return caller != nullptr ? caller->goOn() : !pool.stop.load(std::memory_order_relaxed);
}

// What a walker keeps from task to task.
struct Scratch {
    int walker = 0;           // 0 for the caller
    Tally tally;              // the task's figures, not yet added to its row
    std::vector<Task> found;  // subfolders found, not yet handed on
    FilesToExamine files;     // files listed, not yet examined
    std::string folderPath;   // in a file list, the path of the folder whose files are examined
    std::string path;         // a listed file's path while it is handed over
    int untilSample = kExaminationsPerSample;
};

// Hands a file of a listed row to the sink at once when the caller meets it in the row it
// shows, or else to the walker's part of the row. `st`: its examination, if it was examined.
void ListFile(Pool& pool, const Folder& folder, std::string_view name, const struct stat* st,
              CallerTurn* caller, Scratch& scratch)
{
    scratch.path.assign(scratch.folderPath).append("/").append(name);
    WalkedFile file;
    file.path = scratch.path;
    if (st != nullptr && pool.figuresWanted.load(std::memory_order_relaxed)) {
        file.withFigures = true;
        file.length = st->st_size;
        file.diskBytes = GetSizeOnDisk(*st);
        file.modified = st->st_mtime;
    }
    ++scratch.tally.files;
    if (caller != nullptr && caller->shown() == &folder.row)
        pool.listSink->fileFound(file);
    else
        folder.row.listed->add(scratch.walker, file);
}

// Examines one file: adds it to the walker's tally (a file of several links only at its first
// name in the row) or, in a file list, lists it by every name; or adds it to the subfolders
// found when it is a folder after all. One that vanished since it was listed is passed over;
// one that cannot be examined (no right to, a read error) is counted as such.
void ExamineFile(Pool& pool, const Folder& folder, const char* name, CallerTurn* caller, Scratch& scratch)
{
    Tally& tally = scratch.tally;
    RowCount& row = folder.row;
    struct stat st {};
    if (::fstatat(folder.fd.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            const int error = errno;
            tally.addUnexamined();
            if (tally.tree != nullptr)
                tally.tree->entryNotExamined();
            if (tally.listed != nullptr)
                tally.listed->entryNotExamined(tally.walker, scratch.folderPath, error);
        }
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        // A folder on a file system that does not tell kinds in its listings.
        scratch.found.push_back({nullptr, std::string(name), nullptr});
    } else if (pool.listSink != nullptr) {
        ListFile(pool, folder, name, &st, caller, scratch);
    } else if (st.st_nlink <= 1 || row.linked.firstSight(st.st_dev, st.st_ino)) {
        tally.addFile(st.st_size, GetSizeOnDisk(st));
        if (tally.tree != nullptr)
            tally.tree->file(st.st_size, GetSizeOnDisk(st), st.st_mtime, name);
    }
}

// Examines the files waiting, by their inodes when `byInodes`, one in so many timed. The
// caller's turn comes at every file. False when the count was ended.
bool ExamineFiles(Pool& pool, const Folder& folder, FilesToExamine& files, bool byInodes, CallerTurn* caller,
                  Scratch& scratch)
{
    if (byInodes)
        std::sort(files.entries.begin(), files.entries.end());
    for (const auto& [inode, at] : files.entries) {
        if (!GoOn(pool, caller))
            return false;
        if (--scratch.untilSample > 0) {
            ExamineFile(pool, folder, files.names.c_str() + at, caller, scratch);
            continue;
        }
        scratch.untilSample = kExaminationsPerSample;
        const auto start = std::chrono::steady_clock::now();
        ExamineFile(pool, folder, files.names.c_str() + at, caller, scratch);
        pool.examinations.add(std::chrono::steady_clock::now() - start);
    }
    pool.entriesDone.fetch_add(static_cast<int64_t>(files.entries.size()), std::memory_order_relaxed);
    files.clear();
    return true;
}

// Starts a thread for each task waiting beyond the idle threads, and for each row that could
// be taken up, while fewer than `allowed` walkers can count, or no more thread is to be had.
// Under the pool's lock.
void StartThreads(Pool& pool);

// Hands tasks of `row` to whichever walker is free, the first found to go next, and wakes as
// many waiting threads as there are tasks. Under the pool's lock.
void ShareLocked(Pool& pool, RowCount& row, std::vector<Task>& tasks)
{
    if (tasks.empty())
        return;
    const size_t count = tasks.size();
    row.open += static_cast<int>(count);
    pool.pendingTasks += count;
    std::move(tasks.rbegin(), tasks.rend(), std::back_inserter(row.pending));
    tasks.clear();
    StartThreads(pool);
    for (size_t i = 0; i < count && static_cast<int>(i) < pool.idle; ++i)
        pool.work.notify_one();
    if (pool.callerWaiting)
        pool.settled.notify_one();
}

// Hands the subfolders found to the pool as subfolders of `folder`, which then holds its
// descriptor for them. False when the pool holds too many descriptors already: the folder
// then keeps them until its own work ends and they open it again by its names (HandOn).
bool ShareSubfolders(Pool& pool, const std::shared_ptr<Folder>& folder, std::vector<Task>& found)
{
    if (found.empty())
        return !folder->letGo;
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (folder->letGo)
        return false;
    if (!folder->held && folder->parent) {
        if (pool.held.load(std::memory_order_relaxed) >= pool.mostHeld.load(std::memory_order_relaxed)) {
            folder->letGo = true;  // before any subfolder of it is handed on
            return false;
        }
        pool.held.fetch_add(1, std::memory_order_relaxed);
        folder->held = true;
    }
    if (pool.stop.load(std::memory_order_relaxed)) {
        found.clear();
        return true;
    }
    for (Task& task : found)
        task.parent = folder;
    folder->users.fetch_add(static_cast<int>(found.size()), std::memory_order_relaxed);
    ShareLocked(pool, folder->row, found);
    return true;
}

// Hands on what a folder's listing or a batch of its files found, at the end of that work,
// then lets the folder's descriptor go as far as this work needed it. Subfolders of a folder
// that let its descriptor go open it again by its names.
void HandOn(Pool& pool, const std::shared_ptr<Folder>& folder, std::vector<Task>& found)
{
    if (!ShareSubfolders(pool, folder, found) && !found.empty()) {
        for (Task& task : found)
            task.parent = folder;
        const std::lock_guard<std::mutex> lock(pool.mutex);
        if (pool.stop.load(std::memory_order_relaxed))
            found.clear();
        ShareLocked(pool, folder->row, found);
    }
    found.clear();
    DoneReading(pool, *folder);
}

// Hands a batch of the folder's files to an idle walker, when there is one. Under no lock.
bool ShareFiles(Pool& pool, const std::shared_ptr<Folder>& folder, FilesToExamine& files)
{
    const std::lock_guard<std::mutex> lock(pool.mutex);
    const int walking = pool.busy + 1;  // the caller always walks
    if (pool.idle == 0 || walking >= pool.allowed || pool.stop.load(std::memory_order_relaxed))
        return false;
    auto batch = std::make_unique<FilesToExamine>();
    std::swap(*batch, files);
    folder->users.fetch_add(1, std::memory_order_relaxed);
    folder->reading.fetch_add(1, std::memory_order_relaxed);
    std::vector<Task> task;
    task.push_back({folder, std::string(), std::move(batch), nullptr});
    ShareLocked(pool, folder->row, task);
    return true;
}

// Lists an opened folder of `row`: hands its subfolders to the pool as they are found, before
// the files listed beside them are examined, and examines its files in batches, handing a
// batch to an idle walker where one is free. The caller's turn comes at every entry (a
// thread's `caller` is null and looks at the stop instead). False when the count was ended.
bool ListFolder(Pool& pool, Opened opened, const std::shared_ptr<Folder>& parent, const std::string& name,
                RowCount& row, CallerTurn* caller, Scratch& scratch)
{
    TreePlace place;
    if (scratch.tally.tree != nullptr)
        place = scratch.tally.tree->begin(parent ? &parent->place : nullptr,
                                          parent ? std::string_view(name) : TopName(row.path));
    auto folder = std::make_shared<Folder>(parent, name, opened.mount, row, std::move(place));
    folder->fd = std::move(opened.fd);
    const bool listing = pool.listSink != nullptr;
    if (listing)
        PathOf(*folder, scratch.folderPath);
    scratch.found.clear();
    scratch.files.clear();
    const DiskPace pace = pool.seen.load(std::memory_order_relaxed);
    const bool byInodes =
        pool.order == FileOrder::Inodes ||
        (pool.order == FileOrder::AsTheDiskSays && !pool.cachedSeen.load(std::memory_order_relaxed));
    const size_t batch = pace == DiskPace::Share ? kFilesPerShareBatch : kFilesPerExamination;
    bool goesOn = true;
    int64_t listed = 0;
    {
        DirReader reader = DirReader::borrowing(folder->fd.get());
        RawEntry entry;
        // A folder's opening and its first read are timed: on a cold disk they wait for its
        // inode and its blocks.
        bool more = reader.Next(entry);
        pool.listings.add(std::chrono::steady_clock::now() - opened.opening);
        for (; more; more = reader.Next(entry)) {
            if (!GoOn(pool, caller)) {
                goesOn = false;
                break;
            }
            ++listed;
            if (IsDotOrDotDot(entry.name))
                continue;
            if (entry.type == DT_DIR) {
                scratch.found.push_back({nullptr, std::string(entry.name), nullptr});
                continue;
            }
            // A name is all a file list without figures needs of a file whose kind is known.
            if (listing && entry.type != DT_UNKNOWN && !pool.figuresWanted.load(std::memory_order_relaxed)) {
                ListFile(pool, *folder, entry.name, nullptr, caller, scratch);
                continue;
            }
            scratch.files.entries.emplace_back(entry.inode,
                                               static_cast<uint32_t>(scratch.files.names.size()));
            scratch.files.names.append(entry.name);
            scratch.files.names.push_back('\0');
            if (scratch.files.entries.size() < batch)
                continue;
            // The subfolders found so far go first: their listings wait no longer than these files.
            ShareSubfolders(pool, folder, scratch.found);
            if (!ShareFiles(pool, folder, scratch.files) &&
                !ExamineFiles(pool, *folder, scratch.files, byInodes, caller, scratch)) {
                goesOn = false;
                break;
            }
        }
        // A failed read ends the listing with what it gave, and the folder was not read whole.
        if (goesOn && reader.error() != 0) {
            scratch.tally.addUnopened(reader.error());
            if (scratch.tally.tree != nullptr && !GoneSinceListed(reader.error()))
                scratch.tally.tree->listingNotWhole();
            if (scratch.tally.listed != nullptr)
                scratch.tally.listed->folderNotOpened(scratch.walker, scratch.folderPath, reader.error(),
                                                      true);
        }
    }
    pool.entriesDone.fetch_add(listed, std::memory_order_relaxed);
    if (goesOn) {
        ShareSubfolders(pool, folder, scratch.found);
        goesOn = ExamineFiles(pool, *folder, scratch.files, byInodes, caller, scratch);
    }
    if (!goesOn) {
        scratch.found.clear();
        scratch.files.clear();
    }
    HandOn(pool, folder, scratch.found);
    return goesOn;
}

// Examines a batch of a folder's files that its lister handed on.
bool ExamineBatch(Pool& pool, const Task& task, CallerTurn* caller, Scratch& scratch)
{
    const bool byInodes =
        pool.order == FileOrder::Inodes ||
        (pool.order == FileOrder::AsTheDiskSays && !pool.cachedSeen.load(std::memory_order_relaxed));
    scratch.found.clear();
    if (scratch.tally.tree != nullptr)
        scratch.tally.tree->resume(task.parent->place);
    if (pool.listSink != nullptr)
        PathOf(*task.parent, scratch.folderPath);
    const bool goesOn = ExamineFiles(pool, *task.parent, *task.files, byInodes, caller, scratch);
    if (!goesOn)
        scratch.found.clear();
    HandOn(pool, task.parent, scratch.found);
    return goesOn;
}

// Before its first look, a count on a share starts at the waiting pace: its first folders
// would otherwise wait one by one.
void StartAtTheKindsPace(Pool& pool, int top)
{
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.paceKnown)
        return;
    pool.paceKnown = true;
    struct statfs fs {};
    if (::fstatfs(top, &fs) != 0 || !IsShareKind(static_cast<unsigned long>(fs.f_type)))
        return;
    pool.pace = DiskPace::Share;
    pool.seen.store(DiskPace::Share, std::memory_order_relaxed);
    pool.allowed = std::max(pool.allowed, pool.walkersNow());
}

// The row a task belongs to.
RowCount& RowOf(const Task& task) { return task.parent ? task.parent->row : *task.row; }

// Does one task: takes up a row at its top, lists a subfolder, or examines a batch of files;
// then adds what it counted to its row. False when the count was ended.
bool DoTask(Pool& pool, const Task& task, CallerTurn* caller, Scratch& scratch)
{
    RowCount& row = RowOf(task);
    scratch.tally.tree = row.recorder != nullptr ? &row.recorder->hand(scratch.walker) : nullptr;
    scratch.tally.listed = row.listed.get();
    scratch.tally.walker = scratch.walker;
    if (caller != nullptr)
        caller->working(&row, &scratch.tally);
    bool goesOn = true;
    if (task.files) {
        goesOn = ExamineBatch(pool, task, caller, scratch);
    } else if (!task.parent) {
        const auto opening = std::chrono::steady_clock::now();
        std::optional<Opened> top = OpenTop(task.name, scratch.tally);
        if (top) {
            top->opening = opening;
            StartAtTheKindsPace(pool, top->fd.get());
            goesOn = ListFolder(pool, std::move(*top), nullptr, task.name, row, caller, scratch);
        }
    } else {
        const auto opening = std::chrono::steady_clock::now();
        std::optional<Opened> opened = OpenSubfolder(pool, task, scratch.tally);
        if (opened)
            opened->opening = opening;
        goesOn =
            !opened || ListFolder(pool, std::move(*opened), task.parent, task.name, row, caller, scratch);
    }
    row.add(scratch.tally);
    if (caller != nullptr)
        caller->working(nullptr, nullptr);
    return goesOn;
}

// A task of the first row taken up that has one, or the top of the next row. Under the lock;
// false when there is none.
bool TakeTask(Pool& pool, Task& task)
{
    if (pool.pendingTasks > 0) {
        for (const auto& row : pool.rows) {
            if (row->pending.empty())
                continue;
            task = std::move(row->pending.back());
            row->pending.pop_back();
            --pool.pendingTasks;
            return true;
        }
    }
    if (!pool.rowToTakeUp())
        return false;
    const size_t index = pool.nextRow++;
    pool.rows.push_back(std::make_unique<RowCount>(index, (*pool.paths)[index],
                                                   pool.recorders.empty() ? nullptr : pool.recorders[index]));
    RowCount& row = *pool.rows.back();
    if (pool.listSink != nullptr)
        row.listed = std::make_unique<RowFiles>();
    task = Task{nullptr, row.path, nullptr, &row};
    return true;
}

// A task is done: its row is counted once it was the row's last.
void TaskDone(Pool& pool, const Task& task)
{
    RowCount& row = RowOf(task);
    if (--row.open == 0 && pool.callerWaiting)
        pool.settled.notify_one();
}

void ThreadWalks(Pool& pool, int index)
{
    Scratch scratch;
    scratch.walker = index;
    std::unique_lock<std::mutex> lock(pool.mutex);
    // StartThreads counted this thread as waiting already.
    for (bool started = true;; started = false) {
        if (!started)
            ++pool.idle;
        // At most `allowed` walkers at once, the caller always among them.
        pool.work.wait(lock,
                       [&] { return pool.quitting || (pool.busy + 1 < pool.allowed && pool.workWaiting()); });
        --pool.idle;
        if (pool.quitting)
            return;
        Task task;
        if (!TakeTask(pool, task))
            continue;
        ++pool.busy;
        lock.unlock();
        try {
            DoTask(pool, task, nullptr, scratch);
        } catch (const std::exception&) {
            // Out of memory: the folder counts as one not read.
            scratch.tally.addUnreadable();
            if (scratch.tally.tree != nullptr)
                scratch.tally.tree->listingNotWhole();
            RowOf(task).add(scratch.tally);
        }
        scratch.found.clear();
        lock.lock();
        TaskDone(pool, task);
        task = Task{};  // nothing of the row is held once the thread is seen idle
        if (--pool.busy == 0 && pool.callerWaiting)
            pool.settled.notify_one();
    }
}

void StartThreads(Pool& pool)
{
    // Rows count as work: otherwise a row is taken up only once the rows in hand have no task
    // left, and on a share each row's first listings wait one after the other.
    while (static_cast<int>(pool.threads.size()) + 1 < pool.allowed &&
           static_cast<int>(pool.pendingTasks + pool.rowsToTakeUp()) > pool.idle) {
        try {
            pool.threads.emplace_back(ThreadWalks, std::ref(pool), static_cast<int>(pool.threads.size()) + 1);
            ++pool.idle;  // waiting from now on, so that the next task starts another
        } catch (const std::system_error&) {
            pool.allowed = static_cast<int>(pool.threads.size()) + 1;  // the count goes on with fewer
        }
    }
}

// Rows may be taken up: threads are started or woken for them. Under the pool's lock.
void OfferRows(Pool& pool)
{
    StartThreads(pool);
    const size_t rows = pool.rowsToTakeUp();
    for (size_t i = 0; i < rows && static_cast<int>(i) < pool.idle; ++i)
        pool.work.notify_one();
}

// One count of rows in the pool, from its start to its end however it ends: then every
// thread has put its task down and nothing of the rows is held.
class Rows {
public:
    // With `recorderFor`, the count keeps each row's tree in the recorder it gives for the row,
    // asked on the caller's thread before the row can be taken up. With `listSink`, the walkers
    // list the rows' files to it instead of counting them.
    Rows(Pool& pool, const std::vector<std::string>& paths, const RowRecorders& recorderFor,
         FileSink* listSink = nullptr)
        : pool_(pool), recorderFor_(recorderFor)
    {
        const bool figuresWanted = listSink != nullptr && listSink->wantsFigures();
        const std::lock_guard<std::mutex> lock(pool_.mutex);
        pool_.listSink = listSink;
        pool_.figuresWanted.store(figuresWanted, std::memory_order_relaxed);
        pool_.stop.store(false, std::memory_order_relaxed);
        pool_.held.store(0, std::memory_order_relaxed);
        pool_.mostHeld.store(FoldersHeldAllowed(), std::memory_order_relaxed);
        pool_.recorders.assign(recorderFor_ ? paths.size() : 0, nullptr);
        pool_.prepared = recorderFor_ ? 0 : paths.size();
        pool_.paths = &paths;
        pool_.rows.clear();
        pool_.nextRow = 0;
        pool_.pendingTasks = 0;
        pool_.allowed = pool_.walkersNow();
    }
    ~Rows()
    {
        std::unique_lock<std::mutex> lock(pool_.mutex);
        pool_.stop.store(true, std::memory_order_relaxed);
        for (const auto& row : pool_.rows)
            row->pending.clear();
        pool_.pendingTasks = 0;
        pool_.paths = nullptr;
        pool_.callerWaiting = true;
        pool_.settled.wait(lock, [&] { return pool_.busy == 0; });
        pool_.callerWaiting = false;
        pool_.rows.clear();
        pool_.recorders.clear();
        pool_.prepared = 0;
        pool_.listSink = nullptr;
    }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    // Takes tasks, the first rows' first, until every row is counted and told, in row order,
    // each as soon as it and every row before it are counted; waits for the threads in turns
    // of the control. False when the control or `counted` ended it: `partial` then holds what
    // was counted of the row shown.
    bool count(CallerTurn& turn, const RowCounted& counted, CountTotals& partial)
    {
        Scratch scratch;
        size_t shown = 0;
        const size_t total = pool_.paths->size();
        std::unique_lock<std::mutex> lock(pool_.mutex);
        for (;;) {
            prepare(shown, lock);
            RowCount* first = pool_.rows.empty() ? nullptr : pool_.rows.front().get();
            if (first != nullptr && first->index == shown && first->open == 0) {
                std::unique_ptr<RowCount> done = std::move(pool_.rows.front());
                pool_.rows.pop_front();
                OfferRows(pool_);
                lock.unlock();
                turn.show(nullptr);
                if (done->listed)
                    done->listed->tell(*pool_.listSink);
                if (!counted(done->index, done->totals))
                    return false;
                ++shown;
                // The window gets its turn between rows told one after another, so that each
                // is seen as the row under way and a stop is answered before the next.
                lock.lock();
                if (shown == total)
                    continue;
                first = pool_.rows.empty() ? nullptr : pool_.rows.front().get();
                turn.show(first != nullptr && first->index == shown ? first : nullptr);
                lock.unlock();
                const bool goesOn = turn.goOnWaiting();
                lock.lock();
                if (!goesOn) {
                    partialOf(shown, partial);
                    return false;
                }
                continue;
            }
            if (shown == total)
                return true;
            turn.show(first != nullptr && first->index == shown ? first : nullptr);
            Task task;
            if (TakeTask(pool_, task)) {
                OfferRows(pool_);
                // The row shown may be the one just taken up: what the caller meets of it is
                // its progress (and a file list's lines) from its first entry.
                if (RowOf(task).index == shown)
                    turn.show(&RowOf(task));
                lock.unlock();
                const bool goesOn = DoTask(pool_, task, &turn, scratch);
                lock.lock();
                TaskDone(pool_, task);
                if (!goesOn) {
                    partialOf(shown, partial);
                    return false;
                }
                continue;
            }
            pool_.callerWaiting = true;
            pool_.settled.wait_for(lock, kWaitTurn, [&] {
                return pool_.workWaiting() || (!pool_.rows.empty() && pool_.rows.front()->open == 0);
            });
            pool_.callerWaiting = false;
            lock.unlock();
            const bool goesOn = turn.goOnWaiting();
            lock.lock();
            if (!goesOn) {
                partialOf(shown, partial);
                return false;
            }
        }
    }

private:
    // Asks for the recorders of the rows that may be taken up next, up to kRowsAhead from the
    // row shown, outside the lock: the caller's code runs there.
    void prepare(size_t shown, std::unique_lock<std::mutex>& lock)
    {
        if (!recorderFor_)
            return;
        const size_t until = std::min(pool_.paths->size(), shown + static_cast<size_t>(kRowsAhead));
        if (pool_.prepared >= until)
            return;
        std::vector<TreeRecorder*> more;
        const size_t from = pool_.prepared;
        lock.unlock();
        for (size_t row = from; row < until; ++row)
            more.push_back(recorderFor_(row));
        lock.lock();
        for (size_t i = 0; i < more.size(); ++i)
            pool_.recorders[from + i] = more[i];
        pool_.prepared = until;
        OfferRows(pool_);
    }

    // What was counted of row `index` when the count ended; the threads may still add to it
    // until they are idle, so it is read again then (CountFolder).
    void partialOf(size_t index, CountTotals& partial) const
    {
        partial = {};
        if (!pool_.rows.empty() && pool_.rows.front()->index == index)
            partialRow_ = pool_.rows.front().get();
    }

public:
    // The row shown when the count ended, once every thread is idle.
    CountTotals partial()
    {
        RowCount* const row = partialRow();
        if (row == nullptr)
            return {};
        const std::lock_guard<std::mutex> rowLock(row->mutex);
        return row->totals;
    }

    // The row shown when the control ended the count, once every thread is idle; null when
    // there was none (or `counted` ended it).
    RowCount* partialRow()
    {
        std::unique_lock<std::mutex> lock(pool_.mutex);
        pool_.stop.store(true, std::memory_order_relaxed);
        for (const auto& row : pool_.rows)
            row->pending.clear();
        pool_.pendingTasks = 0;
        pool_.callerWaiting = true;
        pool_.settled.wait(lock, [&] { return pool_.busy == 0; });
        pool_.callerWaiting = false;
        return partialRow_;
    }

private:
    Pool& pool_;
    const RowRecorders& recorderFor_;
    mutable RowCount* partialRow_ = nullptr;
};

int ProcessorsAllowed()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

// statfs types of file systems whose requests may travel to another machine.
constexpr unsigned long kShareKinds[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x65735546,  // FUSE (sshfs, rclone, ...)
    0x01021997,  // 9p
    0x00C36400,  // Ceph
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x47504653,  // GPFS
    0x0BD00BD0,  // Lustre
    0x013111A8,  // IBRIX
    0x564C,      // NCP
};

}  // namespace

int WarmWalkers() { return std::min(ProcessorsAllowed(), kMostWalkers); }

std::optional<DiskPace> PaceAfter(DiskPace before, int64_t blocksRead, const Waits& examinations,
                                  const Waits& listings)
{
    constexpr int kFewestSamples = 4;  // of a kind, to tell
    const auto tells = [](const Waits& waits) { return waits.sampled >= kFewestSamples; };
    const bool onDisk = before == DiskPace::Disk || before == DiskPace::SolidState;
    if (!tells(examinations) && !tells(listings)) {
        if (blocksRead <= 0)
            return std::nullopt;
        return onDisk ? before : DiskPace::Disk;
    }
    const auto mostlySlow = [&](const Waits& waits) {
        return tells(waits) && waits.slow * 2 >= waits.sampled;
    };
    if (blocksRead <= 0)
        return mostlySlow(examinations) || mostlySlow(listings) ? DiskPace::Share : DiskPace::Cached;
    const auto waitedMost = [&](const Waits& waits) {
        return tells(waits) && waits.slowNs * 2 >= waits.tookNs;
    };
    if (!waitedMost(examinations) && !waitedMost(listings))
        return onDisk ? before : DiskPace::Cached;
    // A solid-state disk's waits grow with the reads queued on it: once it answered well under
    // a seek, longer waits with more walkers are no seeks.
    if (before == DiskPace::SolidState)
        return before;
    // Behind a seeking head most requests wait, also those that need what another's read
    // brings in; a disk that answers many reads at once answers most of them at once.
    const int64_t slowNs = examinations.slowNs + listings.slowNs;
    const int64_t seekingNs = examinations.seekingNs + listings.seekingNs;
    const bool mostWait = mostlySlow(examinations) || mostlySlow(listings);
    return mostWait || seekingNs * 2 >= slowNs ? DiskPace::Disk : DiskPace::SolidState;
}

bool IsShareKind(unsigned long fileSystemType)
{
    return std::find(std::begin(kShareKinds), std::end(kShareKinds), fileSystemType) != std::end(kShareKinds);
}

// More walkers must gain this much to be kept: a look's rate varies by a few per cent.
constexpr double kClimbGain = 1.15;

void InFlightClimb::climb(double entriesPerSecond)
{
    best_ = entriesPerSecond;
    bestWalkers_ = walkers_;
    settled_ = walkers_ >= kMostWalkers;
    walkers_ = std::min(walkers_ * 2, kMostWalkers);
}

int InFlightClimb::next(double entriesPerSecond, bool workWaited)
{
    if (!workWaited)
        return walkers_;  // the walkers had no more to do: more would not have gone faster
    if (settled_) {
        if (walkers_ < kMostWalkers && entriesPerSecond > best_ * kClimbGain)
            climb(entriesPerSecond);
        return walkers_;
    }
    if (best_ < 0 || entriesPerSecond > best_ * kClimbGain) {
        climb(entriesPerSecond);
        return walkers_;
    }
    walkers_ = bestWalkers_;
    settled_ = true;
    return walkers_;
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

bool CountRows(const std::vector<std::string>& folderPaths, WalkControl& control, CountWalkers& walkers,
               const RowCounted& counted, const RowRecorders& recorderFor)
{
    Pool& pool = *walkers.pool_;
    CallerTurn turn(pool, control);
    Rows rows(pool, folderPaths, recorderFor);
    CountTotals partial;
    return rows.count(turn, counted, partial);
}

bool ListRows(const std::vector<std::string>& folderPaths, WalkControl& control, CountWalkers& walkers,
              FileSink& sink, const RowCounted& listed)
{
    Pool& pool = *walkers.pool_;
    CallerTurn turn(pool, control);
    const RowRecorders noTrees;  // the rows keep a reference to it
    Rows rows(pool, folderPaths, noTrees, &sink);
    CountTotals partial;
    if (rows.count(turn, listed, partial))
        return true;
    // A stop: the row under way keeps what was listed of it.
    RowCount* const row = rows.partialRow();
    if (row != nullptr) {
        row->listed->tell(sink);
        listed(row->index, row->totals);
    }
    return false;
}

CountTotals CountFolder(const std::string& folderPath, WalkControl& control, CountWalkers* walkers,
                        TreeRecorder* recorder)
{
    std::optional<CountWalkers> own;
    if (walkers == nullptr)
        walkers = &own.emplace();
    Pool& pool = *walkers->pool_;
    CallerTurn turn(pool, control);
    const std::vector<std::string> paths{folderPath};
    const RowRecorders recorderFor =
        recorder != nullptr ? RowRecorders([recorder](size_t) { return recorder; }) : RowRecorders();
    Rows rows(pool, paths, recorderFor);
    CountTotals totals;
    const bool whole = rows.count(
        turn,
        [&](size_t, const CountTotals& row) {
            totals = row;
            return true;
        },
        totals);
    // A count ended early gives what was counted so far, once no walker adds to it any more.
    return whole ? totals : rows.partial();
}

}  // namespace measure
