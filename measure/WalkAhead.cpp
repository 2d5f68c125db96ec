#include "measure/WalkAhead.h"

#include "measure/DirReader.h"
#include "platform/FileSystems.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <iterator>
#include <linux/openat2.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace measure {
namespace {

// Two: a count's own walk is one more reader, and the program's machines have few cores.
constexpr int kHelpers = 2;

constexpr char kTop[] = ".";

// A helper that has examined this many entries in a row without a read from the disk of its
// own stops them all: the rest of the tree is cached, or the count is past them, and they
// would only take processor time from it.
constexpr int64_t kCachedRunToStop = 4096;

bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// Opens `folder` below `top` for listing; never through a link, never across a mount point,
// never above `top`.
UniqueFd OpenBelow(int top, const std::string& folder)
{
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV;
    return UniqueFd(static_cast<int>(::syscall(SYS_openat2, top, folder.c_str(), &how, sizeof how)));
}

std::string Below(const std::string& folder, std::string_view name)
{
    if (folder == kTop)
        return std::string(name);
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).push_back('/');
    path.append(name);
    return path;
}

}  // namespace

struct WalkAhead::Work {
    UniqueFd top;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> pending;  // folders below the top still to examine; the last goes next
    int busy = 0;                      // helpers examining a folder, which may add more
    std::atomic<bool> stop{false};     // set under the mutex, so that no waiting helper misses it
    std::atomic<int64_t> examined{0};
    std::atomic<bool> readFromDisk{false};
};

std::optional<WalkAheadMode> WalkAheadModeNamed(std::string_view name)
{
    if (name == "off")
        return WalkAheadMode::Off;
    if (name == "auto")
        return WalkAheadMode::Auto;
    if (name == "any-disk")
        return WalkAheadMode::AnyDisk;
    if (name == "always")
        return WalkAheadMode::Always;
    return std::nullopt;
}

WalkAheadMode WalkAheadModeFromEnvironment()
{
    const char* value = std::getenv("MORVIK_COUNT_HELPERS");
    return WalkAheadModeNamed(value != nullptr ? value : "").value_or(WalkAheadMode::Auto);
}

WalkAhead::WalkAhead(std::string folderPath) : folderPath_(std::move(folderPath)) {}

WalkAhead::~WalkAhead() { stop(); }

void WalkAhead::start(bool anyDisk)
{
    if (started_)
        return;
    started_ = true;
    UniqueFd top(::open(folderPath_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top.valid())
        return;  // the count will find out why for itself
    struct stat st {};
    if (!anyDisk && (::fstat(top.get(), &st) != 0 ||
                     platform::DiskKindOf(st.st_dev) != platform::DiskKind::NonRotational))
        return;
    work_ = std::make_unique<Work>();
    work_->top = std::move(top);
    work_->pending.emplace_back(kTop);
    try {
        for (int i = 0; i < kHelpers; ++i)
            helpers_.emplace_back(help, std::ref(*work_));
    } catch (const std::system_error&) {
        // No thread to be had: the count goes on with the helpers that started, or alone.
    }
}

void WalkAhead::stop()
{
    if (!work_)
        return;
    stopAll(*work_);
    for (std::thread& helper : helpers_)
        helper.join();
    helpers_.clear();
    work_->top.reset();
}

int64_t WalkAhead::examined() const { return work_ ? work_->examined.load(std::memory_order_relaxed) : 0; }

bool WalkAhead::readFromDisk() const { return work_ && work_->readFromDisk.load(std::memory_order_relaxed); }

void WalkAhead::help(Work& work)
{
    try {
        std::string folder;
        std::vector<std::string> subfolders;
        int64_t blocksRead = platform::BlocksReadByThisThread();
        int64_t cachedRun = 0;
        while (take(work, folder)) {
            const int64_t examined = examineFolder(work, folder, subfolders);
            give(work, subfolders);
            const int64_t nowRead = platform::BlocksReadByThisThread();
            const bool read = nowRead > blocksRead;
            if (read)
                work.readFromDisk.store(true, std::memory_order_relaxed);
            cachedRun = read ? 0 : cachedRun + examined;
            blocksRead = nowRead;
            if (cachedRun >= kCachedRunToStop) {
                stopAll(work);
                return;
            }
        }
    } catch (const std::exception&) {
        // Out of memory, or a lock the system refused: this helper ends, and the other one
        // at the stop if not before. The count does not need them.
    }
}

void WalkAhead::stopAll(Work& work)
{
    {
        const std::lock_guard<std::mutex> lock(work.mutex);
        work.stop = true;
    }
    work.changed.notify_all();
}

// The next folder to examine; false once the helpers are stopped or the tree is done (nothing
// pending and no helper that could add more).
bool WalkAhead::take(Work& work, std::string& folder)
{
    std::unique_lock<std::mutex> lock(work.mutex);
    work.changed.wait(lock, [&] { return work.stop || !work.pending.empty() || work.busy == 0; });
    if (work.stop || work.pending.empty())
        return false;
    folder = std::move(work.pending.back());
    work.pending.pop_back();
    ++work.busy;
    return true;
}

// Hands over the subfolders of the folder just examined, the first listed to go next, as the
// count goes.
void WalkAhead::give(Work& work, std::vector<std::string>& subfolders)
{
    {
        const std::lock_guard<std::mutex> lock(work.mutex);
        std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(work.pending));
        --work.busy;
    }
    subfolders.clear();
    work.changed.notify_all();
}

// Lists `folder` and stats every entry that is not known to be a folder, the count's own
// system calls; its subfolders go to `subfolders`. Gives the number of entries examined.
int64_t WalkAhead::examineFolder(Work& work, const std::string& folder, std::vector<std::string>& subfolders)
{
    UniqueFd fd = OpenBelow(work.top.get(), folder);
    if (!fd.valid())
        return 0;
    int64_t examined = 0;
    DirReader reader(std::move(fd));
    RawEntry entry;
    while (!work.stop.load(std::memory_order_relaxed) && reader.Next(entry)) {
        if (IsDotOrDotDot(entry.name))
            continue;
        bool isFolder = entry.type == DT_DIR;
        if (!isFolder) {
            struct stat st {};
            if (::fstatat(reader.fd(), entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // vanished since it was listed
            isFolder = S_ISDIR(st.st_mode);
        }
        ++examined;
        if (isFolder)
            subfolders.push_back(Below(folder, entry.name));
    }
    work.examined.fetch_add(examined, std::memory_order_relaxed);
    return examined;
}

}  // namespace measure
