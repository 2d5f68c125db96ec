#pragma once
// A row's count: its tree walked by several threads at once, the caller's among them.
//
// The walkers share the row's folders as work: each takes a folder, lists it, adds its files
// and leaves its subfolders for whichever walker is free. A subfolder is opened relative to
// its parent's descriptor, held while subfolders of it wait, so a folder moved away during
// the count is never looked for again through "..": what it held is counted where it went,
// and a folder that cannot be got back counts as one not read. The figures are those of a
// one-thread walk (Walk): symbolic links, FIFOs and devices are files, never followed or
// opened; other file systems are crossed, kernel pseudo file systems not entered.
//
// The caller's thread walks as well and asks its control once per entry, as every walk does,
// so the window keeps its turn; while the other walkers have the last folders it waits for
// them and asks the control every few milliseconds. The other walkers look at the control's
// answer through the count: a stop ends every walker at its next entry, and the count has no
// thread busy and no descriptor open when it returns, however it returns.
#include "measure/FolderTree.h"
#include "measure/Walk.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace measure {

// A row's figures. One examination of a file gives both measures. A file reached through
// several hard links is counted once in its row, as `du -s` of the row's folder counts it;
// rows are independent of each other.
struct CountTotals {
    int64_t diskBytes = 0;    // st_blocks * 512 of every file
    int64_t lengthBytes = 0;  // st_size of every file
    int64_t files = 0;
    int32_t unreadableFolders = 0;    // folders that could not be opened or listed whole
    int32_t unexaminedEntries = 0;    // entries listed but not examined (EACCES, EIO on fstatat ...)
    bool changedDuringCount = false;  // a folder vanished or moved, or a listing ended in an error
    bool saturated = false;           // a byte sum reached INT64_MAX and stopped there
    int64_t bytes(bool onDisk) const { return onDisk ? diskBytes : lengthBytes; }
    // Nothing unread, unexamined, changed or saturated: the figures are the tree's.
    bool whole() const
    {
        return unreadableFolders == 0 && unexaminedEntries == 0 && !changedDuringCount && !saturated;
    }
    bool operator==(const CountTotals&) const = default;
};

// At most this many walkers count a row, the caller included: enough reads in flight for a
// solid-state or virtual disk, whose queues are deeper than the processors are many, and for
// a spinning disk to choose the nearest among.
inline constexpr int kMostWalkers = 16;
// While the tree is cached, walkers are bound by the processor: one per processor the
// affinity mask allows, at most this many (the walkers share one stack of folders and the
// kernel's locks of the file systems they read; past eight they mostly wait on each other).
inline constexpr int kMostWarmWalkers = 8;

// The walkers a count uses while its reads are answered by the caches, from the processors
// the thread may run on.
int WarmWalkers();

// How many walkers a count takes, from what it saw of the disk over its last look.
enum class DiskPace {
    Cached,    // no read waited for the disk: as many walkers as processors
    Parallel,  // reads wait: kMostWalkers, so that many are in flight
};
// The pace after a look during which the process had `blocksRead` 512-byte blocks read from
// disks. Spinning disks are not told apart: with many reads waiting, a disk serves the nearest
// first, and even one that serves them as they come seeks no more for many walkers than for
// one (bench/seeking_disk.sh), as a count's reads are small and its walkers' folders lie
// near each other.
DiskPace PaceAfter(int64_t blocksRead);

// The number named by MORVIK_COUNT_WALKERS (1 to kMostWalkers): every count takes exactly
// that many walkers. nullopt when it is unset, "auto" or no such number: the count decides.
std::optional<int> FixedWalkersFromEnvironment();
std::optional<int> FixedWalkersNamed(std::string_view name);

// In what order a walker examines the files of a folder it lists. By their inodes, a disk
// reads the folder's inode table front to back, not back and forth as in the order of the
// listing (often the names' hashes), which is cheaper while the tree is cached. As the disk
// says: by inodes, but as listed while the last look at the disk found every read answered by
// the caches (a count starts by inodes: its first look comes after a tenth of a second).
enum class FileOrder { AsTheDiskSays, Inodes, AsListed };

// The threads that count with the caller. A pass that counts many rows keeps one for all of
// them, so that a row of a few files starts no thread and a pace found on one row holds for
// the next; the threads start when a row first has a folder to share, and end with it.
class CountWalkers {
public:
    // `fixed`: always that many walkers, the caller included; nullopt: as DiskPace decides.
    // `order`: how the walkers examine a folder's files (tests take each way on purpose).
    explicit CountWalkers(std::optional<int> fixed = FixedWalkersFromEnvironment(),
                          FileOrder order = FileOrder::AsTheDiskSays);
    ~CountWalkers();
    CountWalkers(const CountWalkers&) = delete;
    CountWalkers& operator=(const CountWalkers&) = delete;

    struct Pool;  // what the walkers share

private:
    friend CountTotals CountFolder(const std::string&, WalkControl&, CountWalkers*, TreeRecorder*);
    std::unique_ptr<Pool> pool_;
};

// Counts every file of `folderPath`'s tree, its size on disk (st_blocks * 512) and its length
// from the one examination. Asks `control` once per entry the caller's thread walks (telling
// it the files counted so far first) and every few milliseconds while it waits for the
// others; a no ends the count at once, with what was counted so far. `folderPath` never ends
// in '/' (except the root itself). Without `walkers`, the count takes threads for itself alone.
// With `recorder`, every folder and counted file of the tree goes to it as well (from every
// walker, each with its own hand); finish it once the count has returned.
CountTotals CountFolder(const std::string& folderPath, WalkControl& control, CountWalkers* walkers = nullptr,
                        TreeRecorder* recorder = nullptr);

}  // namespace measure
