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
#include "measure/Walk.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace measure {

struct CountTotals {
    int64_t bytes = 0;  // the size on disk or the length of every file, as asked
    int32_t files = 0;
    int32_t unreadableFolders = 0;  // folders of the tree that could not be read
    bool operator==(const CountTotals&) const = default;
};

// At most this many walkers count a row, the caller included: enough reads in flight for a
// solid-state or virtual disk, whose queues are deeper than the processors are many.
inline constexpr int kMostWalkers = 16;
// While the tree is cached, walkers are bound by the processor: one per processor the
// affinity mask allows, at most this many (the walkers share one stack of folders and the
// kernel's locks of the file systems they read; past eight they mostly wait on each other).
inline constexpr int kMostWarmWalkers = 8;

// The walkers a count uses while its reads are answered by the caches, from the processors
// the thread may run on.
int WarmWalkers();

// How many walkers a count takes from what it has seen of the disk over its last look.
struct DiskLook {
    int64_t blocksRead = 0;   // 512-byte blocks the process had read from disks during the look
    double seconds = 0;       // how long the look lasted
    int walkers = 1;          // walkers that counted during the look
    bool rotational = false;  // the disk calls itself rotational (true of many virtual disks)
};
enum class DiskPace {
    Cached,    // no read waited for the disk: as many walkers as processors
    Parallel,  // reads wait, and the disk keeps many in flight: kMostWalkers
    Probe,     // reads wait on a disk that may seek: one walker for a look, to time a lone read
    Seeking,   // a lone read takes as long as a seek: one walker, lest more make it seek between them
};
// The pace after a look. `before` is the pace during it; a Probe look decides between
// Parallel and Seeking by the time a lone read took.
DiskPace PaceAfter(DiskPace before, const DiskLook& look);

// The number named by MORVIK_COUNT_WALKERS (1 to kMostWalkers): every count takes exactly
// that many walkers. nullopt when it is unset, "auto" or no such number: the count decides.
std::optional<int> FixedWalkersFromEnvironment();
std::optional<int> FixedWalkersNamed(std::string_view name);

// The threads that count with the caller. A pass that counts many rows keeps one for all of
// them, so that a row of a few files starts no thread and a pace found on one row holds for
// the next; the threads start when a row first has a folder to share, and end with it.
// In what order a walker examines the files of a folder it lists: as they are listed while
// the tree is cached and in the order of their inodes once reads wait for the disk (which
// then reads a folder's inode table front to back, not back and forth), or always by inodes.
enum class FileOrder { AsThePaceSays, Inodes };

class CountWalkers {
public:
    // `fixed`: always that many walkers, the caller included; nullopt: as DiskPace decides.
    explicit CountWalkers(std::optional<int> fixed = FixedWalkersFromEnvironment(),
                          FileOrder order = FileOrder::AsThePaceSays);
    ~CountWalkers();
    CountWalkers(const CountWalkers&) = delete;
    CountWalkers& operator=(const CountWalkers&) = delete;

    struct Pool;  // what the walkers share

private:
    friend CountTotals CountFolder(const std::string&, bool, WalkControl&, CountWalkers*);
    std::unique_ptr<Pool> pool_;
};

// Counts every file of `folderPath`'s tree: its size on disk when `onDisk` (st_blocks * 512),
// else its length. Asks `control` once per entry the caller's thread walks (telling it the
// files counted so far first) and every few milliseconds while it waits for the others; a
// no ends the count at once, with what was counted so far. `folderPath` never ends in '/'
// (except the root itself). Without `walkers`, the count takes threads for itself alone.
CountTotals CountFolder(const std::string& folderPath, bool onDisk, WalkControl& control,
                        CountWalkers* walkers = nullptr);

}  // namespace measure
