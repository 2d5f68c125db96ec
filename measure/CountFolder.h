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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// At most this many walkers count a row, the caller included: a share over a network answers
// faster the more requests wait at once, up to a depth of a few hundred.
inline constexpr int kMostWalkers = 256;
// Where the walkers of a count whose reads wait begin: enough reads in flight for a spinning
// disk to choose the nearest among (bench/seeking_disk.sh: one walker was never faster than
// sixteen, and more took it no faster), and where a share's climb starts.
inline constexpr int kWaitingWalkers = 16;
// The walkers on a disk that answers many reads at once (solid-state, virtual): on this
// project's virtual disk a cold count took 0.86 to 0.90 of its time with 16 walkers at 64,
// and no less at 128 or 256 (bench/cold_bench.sh).
inline constexpr int kSolidStateWalkers = 64;

// The walkers a count uses while its reads are answered by the caches: one per processor the
// thread may run on (the kernel's work of a cached count keeps scaling with them).
int WarmWalkers();

// What a count sees of its reads over its last look.
enum class DiskPace {
    Cached,      // answered at once, whatever the process read from disks meanwhile (its own
                 // pages read again under memory pressure): as many walkers as processors
    Disk,        // blocks read, and the reads that waited took a seek's time: a spinning disk,
                 // kWaitingWalkers, keeping to the row under way
    SolidState,  // blocks read, each wait well under a seek: kSolidStateWalkers, rows taken
                 // up ahead
    Share,       // nothing read from a disk, yet examinations wait (a share over a network, a
                 // FUSE file system): from kWaitingWalkers, more while more go faster
                 // (InFlightClimb), and a large folder's files shared in small batches
};
// An examination or a folder's first read slower than this waited for something other than
// the processor.
inline constexpr int64_t kSlowExaminationNs = 100'000;
// A wait this long is a seek (and half a turn) of a spinning disk; a solid-state or virtual
// disk answers in a fraction of it even with hundreds of reads queued.
inline constexpr int64_t kSeekingWaitNs = 2'000'000;

// The timed examinations, or the timed openings and first reads of the folders listed, of a
// look: how many, how long they took in all, and how much of it went to those slower than
// kSlowExaminationNs and to those slower than kSeekingWaitNs.
struct Waits {
    int sampled = 0;
    int slow = 0;
    int64_t tookNs = 0;
    int64_t slowNs = 0;
    int64_t seekingNs = 0;
};
// The pace after a look at `before` during which the process had `blocksRead` 512-byte
// blocks read from disks, judged by how long examinations and listings took: a kind of
// sample tells once a look has a few of it. With no block read, a share when half of either
// kind were slow, else cached. With blocks read, a disk when the slow ones took half the
// sampled time of either kind, a seeking one when most of that waiting was in seeks (never
// after a solid-state disk: its waits grow with the reads queued on it); a count on a disk
// stays on it while its blocks are read (on a cold disk most answers come from what one
// read brought in, and the few that wait take the time); else the blocks were no read of the
// tree (the process's own pages read again under memory pressure): cached. With neither
// kind telling, blocks read say a disk; nullopt: the pace stays as it was.
std::optional<DiskPace> PaceAfter(DiskPace before, int64_t blocksRead, const Waits& examinations,
                                  const Waits& listings);
// Whether a file system of this statfs type is one whose every request may travel to another
// machine (NFS, SMB, FUSE, 9p, Ceph, ...): a count there starts at the waiting pace.
bool IsShareKind(unsigned long fileSystemType);

// How many walkers a count on a share takes: from kWaitingWalkers, doubled at each look while
// the entries counted per second rise by more than a seventh, back to the best count as soon
// as they do not (storage that loses by more readers), up to kMostWalkers. Only a look during which work
// waited for a walker tells whether more walkers would go faster; and a settled count that later goes faster
// than its best climbs on, since its best was judged while the count was starting. Plain arithmetic on the
// rates it is told, so tests can model any storage.
class InFlightClimb {
public:
    int walkers() const { return walkers_; }
    bool settled() const { return settled_; }
    // Told the entries per second of the look just ended, counted with walkers(), and whether
    // work waited for a walker meanwhile: the walkers for the next look.
    int next(double entriesPerSecond, bool workWaited);

private:
    void climb(double entriesPerSecond);

    int walkers_ = kWaitingWalkers;
    int bestWalkers_ = kWaitingWalkers;
    double best_ = -1;
    bool settled_ = false;
};

// The number named by MORVIK_COUNT_WALKERS (1 to kMostWalkers): every count takes exactly
// that many walkers. nullopt when it is unset, "auto" or no such number: the count decides.
std::optional<int> FixedWalkersFromEnvironment();
std::optional<int> FixedWalkersNamed(std::string_view name);

// A count of many rows keeps at most this many rows in hand at once, the one it shows first:
// walkers that run out of work in the rows they have take up the next, so that a row of few
// folders leaves no walker idle. Each row in hand holds its top folder's descriptor.
inline constexpr int kRowsAhead = 32;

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
    friend bool CountRows(const std::vector<std::string>&, WalkControl&, CountWalkers&,
                          const std::function<bool(size_t, const CountTotals&)>&,
                          const std::function<TreeRecorder*(size_t)>&);
    friend bool ListRows(const std::vector<std::string>&, WalkControl&, CountWalkers&, FileSink&,
                         const std::function<bool(size_t, const CountTotals&)>&);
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

// Told a row's totals, by its place among the paths; false ends the count.
using RowCounted = std::function<bool(size_t row, const CountTotals& totals)>;
// Gives the recorder that keeps a row's tree, by its place among the paths.
using RowRecorders = std::function<TreeRecorder*(size_t row)>;

// Counts the trees of `folderPaths`, one row each, as CountFolder counts one, and tells
// `counted` each row's totals on the caller's thread, in row order, each as soon as it and
// every row before it are counted. Walkers out of work in the rows they have take up the next
// rows (at most kRowsAhead in hand). A no from `control` ends every walker at its next entry,
// and then no row after the last told is told. True when every row was told; false when
// `control` or `counted` ended the count. No thread is busy and no descriptor of the rows is
// open when it returns, however it returns. With `recorderFor`, each row's tree is kept in the
// recorder it gives for the row, asked on the caller's thread before the row is taken up (at
// most kRowsAhead rows past the last told); a row's recorder is done with once the row is
// told, or once CountRows has returned.
bool CountRows(const std::vector<std::string>& folderPaths, WalkControl& control, CountWalkers& walkers,
               const RowCounted& counted, const RowRecorders& recorderFor = {});

// Lists the files of the trees of `folderPaths`, one row each, on the walkers of a count, as
// Walk lists one tree: every name of a file of several links, links and devices as files,
// the same folders left out and the same folders not read. `sink` hears every file of a
// row on the caller's thread: those the caller meets in the row under way as it meets them,
// the others' once the row is listed, just before `listed` is told the row's totals (its
// files, and the folders and entries not read: CountTotals::whole(); no bytes), in row order.
// Whether the files met from then on are examined for their figures (WalkedFile::withFigures)
// is asked of `sink` at each of the caller's turns. The folders and entries it could not list
// are counted in the totals and told to `sink` with the row's files, named as Walk names them.
// A no from `control` ends every walker at its next entry; the row under way is then told
// with what was listed of it, and nothing of the rows after it. True when every row was told
// and `listed` never said no.
bool ListRows(const std::vector<std::string>& folderPaths, WalkControl& control, CountWalkers& walkers,
              FileSink& sink, const RowCounted& listed);

}  // namespace measure
