#include "measure/CountFolder.h"

#include "measure/Walk.h"
#include "platform/FileSystems.h"

namespace measure {
namespace {

class Totals : public FileSink {
public:
    Totals(int64_t& bytes, int32_t& files, bool onDisk, int32_t* unreadable)
        : bytes_(bytes), files_(files), onDisk_(onDisk), unreadable_(unreadable)
    {
    }

    // The on-disk figure comes from the walk's own lstat of the file, the same figure
    // GetSizeOnDisk answers by path; a file that cannot be examined was passed over already.
    void fileFound(const WalkedFile& file) override
    {
        ++files_;
        bytes_ += onDisk_ ? file.diskBytes : file.length;
    }

    void folderNotRead() override
    {
        if (unreadable_ != nullptr)
            ++*unreadable_;
    }

private:
    int64_t& bytes_;
    int32_t& files_;
    const bool onDisk_;
    int32_t* unreadable_;
};

// Between this many entries, one look at what the count has had read from the disk: a
// system call per 128 entries costs a warm count well under 1 %.
constexpr int kEntriesPerLook = 128;
// The helpers start once the count has read from the disk between this many looks in a row
// (768 entries, some 15 ms on a cold disk). A cached tree with a few parts evicted reads now
// and then, and helpers there would only take processor time from the count.
constexpr int kColdLooks = 6;

// Passes the count's control through unchanged and starts the helpers once the count itself
// is seen waiting for the disk. Reads, not times: the window's own work between entries
// cannot be mistaken for a slow disk.
class ColdCacheWatch : public WalkControl {
public:
    ColdCacheWatch(WalkControl& control, WalkAhead& helpers, bool anyDisk)
        : control_(control),
          helpers_(helpers),
          anyDisk_(anyDisk),
          blocksRead_(platform::BlocksReadByThisThread())
    {
        watching_ = blocksRead_ >= 0;
    }

    bool goOn() override
    {
        const bool goOn = control_.goOn();
        if (goOn && watching_ && --untilLook_ == 0)
            look();
        return goOn;
    }

private:
    void look()
    {
        untilLook_ = kEntriesPerLook;
        const int64_t blocksRead = platform::BlocksReadByThisThread();
        coldLooks_ = blocksRead > blocksRead_ ? coldLooks_ + 1 : 0;
        blocksRead_ = blocksRead;
        if (coldLooks_ == kColdLooks) {
            helpers_.start(anyDisk_);
            watching_ = false;
        }
    }

    WalkControl& control_;
    WalkAhead& helpers_;
    const bool anyDisk_;
    int64_t blocksRead_;
    bool watching_ = false;
    int untilLook_ = kEntriesPerLook;
    int coldLooks_ = 0;
};

}  // namespace

void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files, bool onDisk,
                 WalkControl& control, int32_t* unreadableFolders, CountHelpers helpers)
{
    Totals totals(bytes, files, onDisk, unreadableFolders);
    if (helpers.mode == WalkAheadMode::Off) {
        Walk(folderPath, totals, control);
        return;
    }
    WalkAhead ahead(folderPath);
    if (helpers.mode == WalkAheadMode::Always) {
        ahead.start(true);
        Walk(folderPath, totals, control);
        return;
    }
    const bool anyDisk = helpers.mode == WalkAheadMode::AnyDisk;
    // After a cold row the watch is not needed: a cached row stops its helpers by itself
    // (and clears the hint), having cost them a few thousand cached entries on another core.
    ColdCacheHint* const hint = helpers.hint;
    if (hint != nullptr && hint->lastRowCold)
        ahead.start(anyDisk);
    ColdCacheWatch watch(control, ahead, anyDisk);
    Walk(folderPath, totals, watch);
    if (hint != nullptr) {
        ahead.stop();
        hint->lastRowCold = ahead.readFromDisk();
    }
}

}  // namespace measure
