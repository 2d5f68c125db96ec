#include "measure/CountFolder.h"
#include "measure/CountFolderCommon.h"

#include "measure/FindWin.h"
#include "platform/WinText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace measure {
namespace {

// While the other walkers have the last folders, the caller asks its control this often.
constexpr auto kWaitTurn = std::chrono::milliseconds(5);
// The caller adds the other walkers' files to its progress once per so many entries.
constexpr int kEntriesPerProgressSum = 64;

// One walker's figures, written by it alone; the caller reads the files for its progress.
// Both measures come from the one listing of each file.
struct alignas(64) Tally {
    std::atomic<int64_t> diskBytes{0};
    std::atomic<int64_t> lengthBytes{0};
    std::atomic<int64_t> files{0};
    std::atomic<int32_t> unreadable{0};
    std::atomic<bool> saturated{false};
    std::atomic<bool> changed{false};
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
    void noteChange() { changed.store(true, std::memory_order_relaxed); }
    void reset()
    {
        diskBytes.store(0, std::memory_order_relaxed);
        lengthBytes.store(0, std::memory_order_relaxed);
        files.store(0, std::memory_order_relaxed);
        unreadable.store(0, std::memory_order_relaxed);
        saturated.store(false, std::memory_order_relaxed);
        changed.store(false, std::memory_order_relaxed);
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
        totals.saturated = totals.saturated || saturated.load(std::memory_order_relaxed);
        totals.changedDuringCount = totals.changedDuringCount || changed.load(std::memory_order_relaxed);
    }
};

// A folder waiting for a walker: its long path, and for a kept tree where its parent is kept
// and its own name (none for the row's top).
struct Task {
    std::wstring path;
    std::shared_ptr<const TreePlace> parent;
    std::string name;
};

// The top's name in a kept tree: the last part of its path.
std::string TopName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}

}  // namespace

// The walkers share the row's folders, each by its long path: Windows lists a folder by its
// path alone, and a folder moved during the count is one that is not found.
struct CountWalkers::Pool {
    std::optional<int> fixed;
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
    std::vector<std::thread> threads;
    Tally tallies[kMostWalkers];  // [0] the caller's, [i] thread i's
};

namespace {

using Pool = CountWalkers::Pool;

// The caller's turn at each entry it walks and while it waits: the control's answer and the
// progress it is told.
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
        return control_.goOn();
    }

private:
    Pool& pool_;
    WalkControl& control_;
    int untilSum_ = 1;
    int64_t othersFiles_ = 0;
};

bool GoOn(const Pool& pool, CallerTurn* caller)
{
    return caller != nullptr ? caller->goOn() : !pool.stop.load(std::memory_order_relaxed);
}

// Lists one folder: adds its files to `tally` and appends its subfolders to `found`. A folder
// whose search does not start adds nothing: one more not read, or, when it vanished since it
// was listed, a tree that changed during the count; a failed fetch ends its listing with what
// it gave, and the folder was not read whole. The listing holds every figure: no entry is
// left unexamined. A kept tree hears of the folder, its files and its failures. False when
// the count was ended.
bool ListFolder(const Pool& pool, const Task& task, Tally& tally, CallerTurn* caller,
                std::vector<Task>& found, DiskSpace& space)
{
    FolderFind find(task.path);
    if (!find.started()) {
        if (VanishedError(find.error())) {
            tally.noteChange();
        } else {
            tally.addUnreadable();
            if (tally.tree != nullptr)
                tally.tree->notOpened(task.parent.get(), task.name);
        }
        return true;
    }
    std::shared_ptr<const TreePlace> place;
    if (tally.tree != nullptr)
        place = std::make_shared<const TreePlace>(tally.tree->begin(task.parent.get(), task.name));
    do {
        if (!GoOn(pool, caller))
            return false;
        const WIN32_FIND_DATAW& data = find.entry();
        if (IsDotOrDotDot(data.cFileName))
            continue;
        if (IsFolderToEnter(data.dwFileAttributes)) {
            found.push_back({task.path + L'\\' + data.cFileName, place,
                             tally.tree != nullptr ? platform::Utf8FromWide(data.cFileName) : std::string()});
            continue;
        }
        const int64_t length = LengthOf(data);
        const int64_t disk = space.of(data, task.path, data.cFileName);
        tally.addFile(length, disk);
        if (tally.tree != nullptr)
            tally.tree->file(length, disk, UnixTimeOf(data.ftLastWriteTime),
                             platform::Utf8FromWide(data.cFileName));
    } while (find.next());
    if (find.error() != ERROR_NO_MORE_FILES) {
        tally.addUnreadable();
        if (tally.tree != nullptr)
            tally.tree->listingNotWhole();
    }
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
    DiskSpace space;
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
            if (!ListFolder(pool, task, tally, nullptr, found, space))
                found.clear();
        } catch (const std::exception&) {
            // Out of memory: the folder counts as one not read.
            found.clear();
            tally.addUnreadable();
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
// has put its folder down.
class Row {
public:
    explicit Row(Pool& pool) : pool_(pool)
    {
        const std::lock_guard<std::mutex> lock(pool_.mutex);
        pool_.stop.store(false, std::memory_order_relaxed);
        for (Tally& tally : pool_.tallies)
            tally.reset();
        pool_.allowed = pool_.fixed ? *pool_.fixed : pool_.warm;
        // A kept tree has a hand for each walker that may walk.
        const bool keeps = pool_.recorder != nullptr;
        for (int i = 0; i < kMostWalkers; ++i)
            pool_.tallies[i].tree = keeps && i < pool_.allowed ? &pool_.recorder->hand(i) : nullptr;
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
    bool walk(const Task& top, CallerTurn& turn)
    {
        std::vector<Task> found;
        DiskSpace space;
        if (!ListFolder(pool_, top, pool_.tallies[0], &turn, found, space))
            return false;
        for (;;) {
            std::unique_lock<std::mutex> lock(pool_.mutex);
            if (!found.empty() && pool_.allowed > 1)
                StartThreads(pool_);
            Share(pool_, found);
            if (!pool_.pending.empty()) {
                const Task task = TakeLast(pool_);
                lock.unlock();
                if (!ListFolder(pool_, task, pool_.tallies[0], &turn, found, space))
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
            if (!turn.goOn())
                return false;
        }
    }

private:
    Pool& pool_;
};

}  // namespace

// One walker per processor. Windows tells no process how many of its reads waited for the
// disk, so a count keeps that many throughout.
int WarmWalkers()
{
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMostWalkers);
}

// The order of a folder's files does not matter here: the listing gives each file's figures,
// and no file is looked at again.
CountWalkers::CountWalkers(std::optional<int> fixed, FileOrder /*order*/) : pool_(std::make_unique<Pool>())
{
    pool_->fixed = fixed;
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
    std::string path = folderPath;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::wstring top = platform::SystemPath(path);
    if (top.empty()) {
        totals.unreadableFolders = 1;
        if (recorder != nullptr)
            recorder->hand(0).notOpened(nullptr, TopName(path));
        return totals;
    }
    Pool& pool = *walkers->pool_;
    pool.recorder = recorder;
    CallerTurn turn(pool, control);
    {
        Row row(pool);
        row.walk(Task{top, nullptr, TopName(path)}, turn);
    }
    pool.recorder = nullptr;
    // The figures are read once the threads are idle: the row's end waits for them.
    for (const Tally& tally : pool.tallies)
        tally.addTo(totals);
    return totals;
}

namespace {

// The caller's control, noting whether it ended the count.
class NotingControl final : public WalkControl {
public:
    explicit NotingControl(WalkControl& control) : control_(control) {}
    bool goOn() override
    {
        ended_ = ended_ || !control_.goOn();
        return !ended_;
    }
    void countedSoFar(int32_t files) override { control_.countedSoFar(files); }
    bool ended() const { return ended_; }

private:
    WalkControl& control_;
    bool ended_ = false;
};

// A row of a file list: its files go on to the list's sink, its notices into its totals.
class RowNotices final : public FileSink {
public:
    explicit RowNotices(FileSink& sink) : sink_(sink) {}
    void fileFound(const WalkedFile& file) override
    {
        ++totals.files;
        sink_.fileFound(file);
    }
    void folderNotRead(std::string_view folder, bool listedInPart, Refusal why) override
    {
        ++totals.unreadableFolders;
        sink_.folderNotRead(folder, listedInPart, why);
    }
    void entryNotExamined(std::string_view folder, Refusal why) override
    {
        ++totals.unexaminedEntries;
        sink_.entryNotExamined(folder, why);
    }
    void folderChanged(std::string_view folder) override
    {
        totals.changedDuringCount = true;
        sink_.folderChanged(folder);
    }
    bool wantsFigures() override { return sink_.wantsFigures(); }

    CountTotals totals;

private:
    FileSink& sink_;
};

}  // namespace

// The rows one after the other, each with every walker: a row is told as soon as it is counted.
bool CountRows(const std::vector<std::string>& folderPaths, WalkControl& control, CountWalkers& walkers,
               const RowCounted& counted, const RowRecorders& recorderFor)
{
    NotingControl noting(control);
    for (size_t row = 0; row < folderPaths.size(); ++row) {
        TreeRecorder* recorder = recorderFor ? recorderFor(row) : nullptr;
        const CountTotals totals = CountFolder(folderPaths[row], noting, &walkers, recorder);
        if (noting.ended() || !counted(row, totals))
            return false;
    }
    return true;
}

// The file list's rows one after the other, each by the one-thread walk on the caller's thread.
bool ListRows(const std::vector<std::string>& folderPaths, WalkControl& control, CountWalkers& /*walkers*/,
              FileSink& sink, const RowCounted& listed)
{
    NotingControl noting(control);
    for (size_t row = 0; row < folderPaths.size(); ++row) {
        RowNotices notices(sink);
        Walk(folderPaths[row], notices, noting);
        if (noting.ended()) {
            listed(row, notices.totals);  // the row under way keeps what was listed of it
            return false;
        }
        if (!listed(row, notices.totals))
            return false;
    }
    return true;
}

}  // namespace measure
