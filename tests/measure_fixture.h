#pragma once
// Helpers for the measurement tests: a temporary folder, files made to order, a folder
// chain deeper than PATH_MAX, find's own totals, and a child process with fewer rights.
#include "measure/Walk.h"
#include "tests/test_support.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace measure {
class LineBuffer;
}

namespace measure_test {

// The lines of a buffer, each as a string of its own.
std::vector<std::string> LinesOf(const measure::LineBuffer& buffer);

// A fresh folder under the temporary directory, removed with everything in it at the end.
class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    const std::string& root() const { return root_; }
    std::string operator/(const std::string& name) const { return root_ + "/" + name; }

private:
    std::string root_;
};

using test_support::kSparse;
using test_support::MakeFolder;
using test_support::WriteFile;

void SetModified(const std::string& path, time_t when);
// Seconds since the epoch of a local wall-clock time.
time_t LocalTime(int year, int month, int day, int hour, int minute, int second);
// Pins the local time zone to Japan (no daylight saving) for stamps made and read.
void PinTimeZone();

// Sets TZ to `zone` (a tz database name) for its lifetime; the zone before comes back after.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> before_;
};

// Makes `levels` nested folders named `name` inside `top`, each holding a file "f" of
// `fileLength` bytes (none when 0), without ever using a path longer than one name.
void MakeChain(const std::string& top, int levels, const std::string& name, int64_t fileLength);

// A walk control that runs `onEntry` at every entry (where the window would process its
// messages) and then goes on unless `stop` is set; it keeps what a count tells of its files.
struct EntryControl : measure::WalkControl {
    explicit EntryControl(std::function<void()> entry = {}) : onEntry(std::move(entry)) {}
    void countedSoFar(int32_t files) override { counted = files; }
    bool goOn() override
    {
        if (onEntry)
            onEntry();
        return !stop;
    }
    std::function<void()> onEntry;
    bool stop = false;
    int32_t counted = 0;
};

struct Totals {
    int64_t bytes = 0;  // sum of lengths
    int64_t disk = 0;   // sum of st_blocks * 512
    int32_t files = 0;
    bool operator==(const Totals&) const = default;
};
// What find reports for `folder`, directories left out (its own errors ignored).
Totals FindTotals(const std::string& folder);

// Runs a program (no shell) and gives its standard output; nullopt when it cannot be run.
std::optional<std::string> Capture(const std::vector<std::string>& argv);
void RemoveTree(const std::string& path);

int OpenDescriptorCount();

// Runs `job` in a forked child whose descriptor limit is `fdLimit` and which, when the tests
// run as root, has dropped to the unprivileged uid/gid 65534; gives back what the job
// returned, or nullopt when the child failed, was killed or hung (a 120 s alarm).
std::optional<std::string> RunInChild(const std::function<std::string()>& job, unsigned fdLimit);

}  // namespace measure_test
