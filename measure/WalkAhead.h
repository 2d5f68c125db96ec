#pragma once
// Helper threads that walk a folder's tree ahead of its count and only examine its entries
// (list every folder, stat every other entry), so that the count, which on a cold cache waits
// for the disk at nearly every entry, finds them in the kernel's caches. They hand nothing to
// anyone: the count walks, orders, stops and adds up exactly as it does alone.
//
// The helpers share one stack of folders still to examine, so that together they go through
// the tree in about the order the count does. Each opens one folder at a time, by its path
// below the tree's top, never through a link and never into another mount (openat2's
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV): with the top they hold at most
// three descriptors together, whatever the depth. A folder they cannot open (one that
// vanished, one they may not read, a path longer than PATH_MAX, a kernel without openat2) is
// left to the count alone. Once they meet only cached entries, they end by themselves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace measure {

// When a count takes helpers. In every mode they end by themselves once one of them has met
// 4,096 entries in a row that the caches held.
enum class WalkAheadMode {
    Off,
    // Only on a disk that reports itself as not rotational (parallel reads make a spinning
    // disk seek; a device whose kind sysfs does not tell, such as tmpfs, overlay, NFS or
    // btrfs, gets none), and only once the count is seen reading from the disk: a tree the
    // caches hold gains nothing.
    Auto,
    // As Auto on any device: for a disk that calls itself rotational wrongly, as virtual
    // disks often do. A network file system's reads are not disk reads: only Always starts
    // them there.
    AnyDisk,
    // From the count's first entry, on any device, cached or not: to measure what they cost.
    Always,
};

// The mode named "off", "auto", "any-disk" or "always"; nullopt for any other name.
std::optional<WalkAheadMode> WalkAheadModeNamed(std::string_view name);

// The mode that the environment variable MORVIK_COUNT_HELPERS names; Auto when it is unset or
// names none.
WalkAheadMode WalkAheadModeFromEnvironment();

class WalkAhead {
public:
    // Starts nothing yet.
    explicit WalkAhead(std::string folderPath);
    // Stops the helpers and waits for them.
    ~WalkAhead();
    WalkAhead(const WalkAhead&) = delete;
    WalkAhead& operator=(const WalkAhead&) = delete;

    // Starts the helpers on the tree, once: later calls do nothing. With `anyDisk` false,
    // only on a disk that reports itself as not rotational.
    void start(bool anyDisk);
    // Tells the helpers to stop at their next entry, waits for them to end and closes the
    // tree's top.
    void stop();
    // The entries the helpers have examined so far.
    int64_t examined() const;
    // Whether a helper has had to read from the disk: the tree was not all cached.
    bool readFromDisk() const;

private:
    struct Work;  // what the helpers share

    static void help(Work& work);
    static bool take(Work& work, std::string& folder);
    static void give(Work& work, std::vector<std::string>& subfolders);
    static void stopAll(Work& work);
    static int64_t examineFolder(Work& work, const std::string& folder, std::vector<std::string>& subfolders);

    std::string folderPath_;
    bool started_ = false;
    std::unique_ptr<Work> work_;
    std::vector<std::thread> helpers_;
};

}  // namespace measure
