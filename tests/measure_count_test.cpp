#include "measure/CountFolder.h"
#include "measure/FileSizOnDisk.h"
#include "measure/Walk.h"
#include "measure_fixture.h"
#include "platform/FileSystems.h"
#include "platform/UniqueFd.h"
#include "report/FileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace measure_test;

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;

// Both measures of one count with `walkers` walkers (the caller's thread included).
measure_test::Totals Count(const std::string& folder, int walkers = 1,
                           measure::FileOrder order = measure::FileOrder::AsTheDiskSays)
{
    measure::CountWalkers pool(walkers, order);
    EntryControl goOn;
    const measure::CountTotals totals = measure::CountFolder(folder, goOn, &pool);
    return {totals.lengthBytes, totals.diskBytes, static_cast<int32_t>(totals.files)};
}

// The folders of the tree that the count could not read.
int32_t Unreadable(const std::string& folder, int walkers = 1,
                   measure::FileOrder order = measure::FileOrder::AsTheDiskSays)
{
    measure::CountWalkers pool(walkers, order);
    EntryControl goOn;
    return measure::CountFolder(folder, goOn, &pool).unreadableFolders;
}

// What the one-thread walk hands its sink, in both measures.
class WalkTotals : public measure::FileSink {
public:
    void fileFound(const measure::WalkedFile& file) override
    {
        totals.bytes += file.length;
        totals.disk += file.diskBytes;
        ++totals.files;
    }
    void folderNotRead(std::string_view, bool, measure::Refusal) override { ++unreadable; }
    measure_test::Totals totals;
    int32_t unreadable = 0;
};

WalkTotals Walked(const std::string& folder)
{
    WalkTotals sink;
    EntryControl goOn;
    measure::Walk(folder, sink, goOn);
    return sink;
}

// The threads of this process, by their ids.
std::set<std::string> Threads()
{
    std::set<std::string> threads;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr)
        return threads;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            threads.insert(entry->d_name);
    }
    ::closedir(dir);
    return threads;
}

// The threads of the process that were not among `before`, once those joined have left it: a
// joined thread may still be listed for a moment while the kernel lets it go (one joined just
// before `before` was taken, too). Gives up after ten seconds.
std::vector<std::string> ThreadsBeyond(const std::set<std::string>& before)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::vector<std::string> beyond;
        for (const std::string& thread : Threads()) {
            if (before.count(thread) == 0)
                beyond.push_back(thread);
        }
        if (beyond.empty() || std::chrono::steady_clock::now() >= deadline)
            return beyond;
        std::this_thread::yield();
    }
}

std::string Serialise(const measure_test::Totals& t)
{
    return std::to_string(t.bytes) + " " + std::to_string(t.disk) + " " + std::to_string(t.files) + " ";
}

measure_test::Totals Parse(std::istream& in)
{
    measure_test::Totals t;
    in >> t.bytes >> t.disk >> t.files;
    return t;
}

// Everything a folder can hold that a walk must get right.
struct MixedTree {
    TempTree temp;
    std::string locked;

    MixedTree()
    {
        const std::string& r = temp.root();
        WriteFile(r + "/plain.txt", 1234);
        WriteFile(r + "/.hidden-file", 100);
        MakeFolder(r + "/.hidden-dir");
        WriteFile(r + "/.hidden-dir/inner", 200);
        MakeFolder(r + "/empty");
        WriteFile(r + "/sparse", 5 * kGiB, kSparse);
        MakeFolder(r + "/sub");
        if (::symlink("..", (r + "/sub/up").c_str()) != 0 || ::mkfifo((r + "/sub/fifo").c_str(), 0644) != 0)
            throw std::runtime_error("symlink or mkfifo");
        WriteFile(r + "/sub/\x83\x65\x83\x58\x83\x67", 300);  // Shift-JIS bytes, not UTF-8
        for (const char* name : {"a b", "quote\"", "back\\slash", "new\nline"})
            WriteFile(r + "/sub/" + name, 7);
        MakeFolder(r + "/deep");
        // 2,000 levels of 10-byte names: some 22,000 bytes of path, far past PATH_MAX.
        MakeChain(r + "/deep", 2000, "level-0123", 3);
        // Down where folders let their descriptor go while a subfolder runs, one folder too
        // wide to be read in one go, with subfolders among its files.
        std::string wide = r + "/deep";
        for (int i = 0; i < 70; ++i)
            wide += "/level-0123";
        for (int i = 0; i < 3000; ++i)
            WriteFile(wide + "/wide-file-with-a-long-name-" + std::to_string(i), 1);
        for (int i = 0; i < 20; ++i) {
            MakeFolder(wide + "/sub" + std::to_string(i));
            WriteFile(wide + "/sub" + std::to_string(i) + "/g", 2);
        }
        locked = r + "/locked";
        MakeFolder(locked);
        WriteFile(locked + "/secret", 5000);
        MakeFolder(locked + "/inner");
        WriteFile(locked + "/inner/more", 6000);
    }
};

// Walkers and the order in which they examine a folder's files (by inodes in batches: the
// wide folder holds more files than a batch).
struct WalkerCase {
    int walkers;
    measure::FileOrder order;
};
constexpr WalkerCase kWalkerCases[] = {
    {1, measure::FileOrder::AsTheDiskSays}, {2, measure::FileOrder::AsTheDiskSays},
    {8, measure::FileOrder::AsTheDiskSays}, {1, measure::FileOrder::Inodes},
    {8, measure::FileOrder::Inodes},        {1, measure::FileOrder::AsListed},
    {8, measure::FileOrder::AsListed}};

TEST(CountFolderTest, TotalsEqualFindAndTheOneThreadWalkOnAMixedTreeWithAnyNumberOfWalkersInEitherOrder)
{
    MixedTree tree;
    const std::string root = tree.temp.root();
    ASSERT_EQ(::chmod(tree.locked.c_str(), 0), 0);

    // As an unprivileged user (root reads any folder) with 1,024 descriptors at most.
    const std::optional<std::string> result = RunInChild(
        [&] {
            const WalkTotals walked = Walked(root);
            std::string out = Serialise(FindTotals(root)) + Serialise(walked.totals) +
                              std::to_string(walked.unreadable) + " ";
            for (const auto& [walkers, order] : kWalkerCases) {
                out += Serialise(Count(root, walkers, order)) +
                       Serialise(Count(tree.locked, walkers, order)) +
                       Serialise(Count(root + "/sub", walkers, order));
                for (const std::string& folder : {root, tree.locked, root + "/empty", root + "/sub"})
                    out += std::to_string(Unreadable(folder, walkers, order)) + " ";
            }
            return out;
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    std::istringstream in(*result);
    const measure_test::Totals found = Parse(in);
    const measure_test::Totals walked = Parse(in);
    int32_t walkedUnreadable = -1;
    in >> walkedUnreadable;
    EXPECT_EQ(walked, found);
    EXPECT_EQ(walkedUnreadable, 1);
    // Plain, hidden, hidden inner, sparse, the seven in sub, one per deep level, the wide folder.
    EXPECT_EQ(found.files, 4 + 7 + 2000 + 3000 + 20);
    for (const auto& [walkers, order] : kWalkerCases) {
        SCOPED_TRACE(std::to_string(walkers) + " walkers" +
                     (order == measure::FileOrder::Inodes     ? ", files by inodes"
                      : order == measure::FileOrder::AsListed ? ", files as listed"
                                                              : ""));
        const measure_test::Totals counted = Parse(in);
        const measure_test::Totals lockedAlone = Parse(in);
        const measure_test::Totals sub = Parse(in);
        int32_t unreadable[4] = {-1, -1, -1, -1};
        in >> unreadable[0] >> unreadable[1] >> unreadable[2] >> unreadable[3];

        EXPECT_EQ(counted, found);
        EXPECT_EQ(lockedAlone, measure_test::Totals{});
        // The link to the parent is one file of its own length (2, for ".."); the FIFO is a file of 0.
        EXPECT_EQ(sub, (measure_test::Totals{2 + 300 + 4 * 7, sub.disk, 7}));
        EXPECT_EQ(counted.bytes,
                  1234 + 100 + 200 + 5 * kGiB + sub.bytes + int64_t{2000} * 3 + 3000 + int64_t{20} * 2);
        EXPECT_LT(counted.disk, kGiB);  // the sparse file occupies next to nothing
        // The locked folder is told apart from an empty one; a link to ".." is no folder at all.
        EXPECT_EQ(unreadable[0], 1) << "the tree holding the locked folder";
        EXPECT_EQ(unreadable[1], 1) << "the locked folder as the top";
        EXPECT_EQ(unreadable[2], 0) << "an empty folder";
        EXPECT_EQ(unreadable[3], 0) << "links, a FIFO and odd names";
    }
}

// Lists names as the file list does, but wants every file examined: the walk without its
// names-only shortcut (taking a file's kind from its directory entry).
class ExaminedNames : public measure::FileSink {
public:
    explicit ExaminedNames(measure::LineBuffer& lines) : lines_(lines) {}
    void fileFound(const measure::WalkedFile& file) override { lines_.Add(file.path); }

private:
    measure::LineBuffer& lines_;
};

TEST(WalkTest, NamesOnlyListWithoutExaminingFilesIsTheSame)
{
    MixedTree tree;
    const std::string root = tree.temp.root();
    ASSERT_EQ(::chmod(tree.locked.c_str(), 0), 0);

    // As an unprivileged user, so the locked folder stays unread by both.
    const std::optional<std::string> result = RunInChild(
        [&] {
            measure::LineBuffer shortcut;
            measure::LineBuffer examined;
            EntryControl goOn;
            report::ListFolderFiles(root, shortcut, report::FileLineFormat{[] { return false; }}, goOn);
            ExaminedNames sink(examined);
            measure::Walk(root, sink, goOn);
            // The file list takes folders and files in its walkers' order; it is sorted after.
            std::vector<std::string> listed = LinesOf(shortcut);
            std::vector<std::string> walked = LinesOf(examined);
            std::sort(listed.begin(), listed.end());
            std::sort(walked.begin(), walked.end());
            if (listed != walked)
                return std::string("differ");
            return std::to_string(shortcut.size());
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    EXPECT_EQ(*result, std::to_string(4 + 7 + 2000 + 3000 + 20)) << "the same lines, the same count";
}

TEST(WalkTest, AFileIsExaminedOnlyWhenItsKindIsUnknownOrItsFiguresAreWanted)
{
    for (const unsigned char type : {DT_REG, DT_LNK, DT_FIFO, DT_CHR, DT_BLK, DT_SOCK}) {
        EXPECT_TRUE(measure::MustExamine(type, true)) << int(type);
        EXPECT_FALSE(measure::MustExamine(type, false)) << int(type);
    }
    // A file system that does not tell the kind (xfs without ftype, some network ones): the
    // entry may be a folder, so it is examined whatever the sink wants.
    EXPECT_TRUE(measure::MustExamine(DT_UNKNOWN, false));
    EXPECT_TRUE(measure::MustExamine(DT_UNKNOWN, true));
    EXPECT_FALSE(measure::MustExamine(DT_DIR, false));
    EXPECT_FALSE(measure::MustExamine(DT_DIR, true));
}

// No walk enters a kernel pseudo file system: not as the top (a row "proc" of "/"), nor below.
TEST(CountFolderTest, PseudoFileSystemMountsAddNothing)
{
    for (const char* top : {"/proc", "/sys"}) {
        struct stat st {};
        if (::stat(top, &st) == 0 && S_ISDIR(st.st_mode)) {
            EXPECT_EQ(Count(top), measure_test::Totals{}) << top;
        }
    }
    // /dev/pts (devpts) lies on its own device below /dev, whatever /dev is.
    measure::LineBuffer devLines;
    EntryControl goOn;
    report::ListFolderFiles("/dev", devLines, {}, goOn);
    for (size_t i = 0; i < devLines.size(); ++i)
        EXPECT_NE(devLines[i].rfind("/dev/pts/", 0), 0U) << devLines[i];

    // A mount this test cannot make, stood in for by the seam: "mnt" is a proc mount.
    TempTree temp;
    MakeFolder(temp / "data");
    WriteFile(temp / "data/f", 100);
    MakeFolder(temp / "data/mnt");
    WriteFile(temp / "data/mnt/kcore", 5 * kGiB, kSparse);
    MakeFolder(temp / "data/mnt/sub");
    WriteFile(temp / "data/mnt/sub/g", 5);
    struct stat mnt {};
    ASSERT_EQ(::stat((temp / "data/mnt").c_str(), &mnt), 0);
    int asked = 0;
    platform::ScopedFolderExaminationOverride mounts([&](int fd, const dev_t* parentDevice) {
        ++asked;
        platform::FolderMount real = platform::ExamineFolderOnDisk(fd, parentDevice);
        if (real.inode == mnt.st_ino && real.device == mnt.st_dev) {
            real.device += 1000;
            real.pseudo = true;
        }
        return real;
    });
    EXPECT_EQ(Count(temp / "data").files, 1);
    EXPECT_EQ(Count(temp / "data").bytes, 100);
    EXPECT_GT(asked, 0);
    measure::LineBuffer lines;
    report::ListFolderFiles(temp / "data", lines, {}, goOn);
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], temp / "data/f");
}

// What `du -s` says of a folder in both measures (-B1 on disk, -b lengths), with the folders'
// own sizes taken out, as a row counts files alone.
measure_test::Totals DuOfFiles(const std::string& folder)
{
    const auto first = [](const std::optional<std::string>& out) {
        return out ? std::stoll(out->substr(0, out->find('\t'))) : -1;
    };
    const std::optional<std::string> folders = Capture({"find", folder, "-type", "d", "-printf", "%s %b\n"});
    int64_t folderLengths = 0;
    int64_t folderBlocks = 0;
    std::istringstream in(folders.value_or(""));
    for (int64_t length = 0, blocks = 0; in >> length >> blocks;) {
        folderLengths += length;
        folderBlocks += blocks;
    }
    return {first(Capture({"du", "-sb", folder})) - folderLengths,
            first(Capture({"du", "-sB1", folder})) - folderBlocks * 512, 0};
}

// One walker pool counts the folders as a pass counts its rows, several in hand at once.
std::vector<measure::CountTotals> CountRows(const std::vector<std::string>& folders, int walkers)
{
    measure::CountWalkers pool(walkers);
    EntryControl goOn;
    std::vector<measure::CountTotals> rows;
    rows.reserve(folders.size());
    measure::CountRows(folders, goOn, pool, [&](size_t, const measure::CountTotals& totals) {
        rows.push_back(totals);
        return true;
    });
    return rows;
}

// A file stored once under four names in a row's tree adds its bytes and one file once, in
// both measures, as du -s of the folder counts it; a fifth name in another row counts there
// too, since rows are independent of each other.
TEST(CountFolderTest, AFileOfSeveralHardLinksCountsOnceInEachRowAsDuDoes)
{
    TempTree temp;
    for (const char* folder : {"row", "row/a", "row/b", "row/b/c", "other"})
        MakeFolder(temp / folder);
    WriteFile(temp / "row/file", 50000);
    for (const char* name : {"row/a/one", "row/b/two", "row/b/c/three", "other/five"})
        ASSERT_EQ(::link((temp / "row/file").c_str(), (temp / name).c_str()), 0) << name;
    WriteFile(temp / "row/b/plain", 3000);
    struct stat file {};
    ASSERT_EQ(::stat((temp / "row/file").c_str(), &file), 0);
    ASSERT_EQ(file.st_nlink, 5U);

    const measure_test::Totals du = DuOfFiles(temp / "row");
    ASSERT_EQ(du.bytes, 50000 + 3000) << "du counts the file once";
    for (const int walkers : {1, 8}) {
        SCOPED_TRACE(std::to_string(walkers) + " walkers");
        const std::vector<measure::CountTotals> rows = CountRows({temp / "row", temp / "other"}, walkers);
        EXPECT_EQ(rows[0].lengthBytes, du.bytes);
        EXPECT_EQ(rows[0].diskBytes, du.disk);
        EXPECT_EQ(rows[0].files, 2);
        EXPECT_TRUE(rows[0].whole());
        EXPECT_EQ(rows[1].lengthBytes, 50000) << "the other row counts its name of the file";
        EXPECT_EQ(rows[1].diskBytes, int64_t{file.st_blocks} * 512);
        EXPECT_EQ(rows[1].files, 1);
        // The other row first: the first row still counts the file.
        EXPECT_EQ(CountRows({temp / "other", temp / "row"}, walkers)[1], rows[0]);
    }
}

// A row's folder swapped for a link (to a big tree, say) after the listing is not walked: the
// walk counts nothing through it and lists nothing, as for a folder that cannot be read.
TEST(CountFolderTest, ATopFolderThatIsALinkCountsNothing)
{
    TempTree temp;
    MakeFolder(temp / "big");
    WriteFile(temp / "big/file", 5000);
    ASSERT_EQ(::symlink((temp / "big").c_str(), (temp / "b").c_str()), 0);
    EXPECT_EQ(Count(temp / "b"), measure_test::Totals{});
    measure::LineBuffer lines;
    EntryControl goOn;
    report::ListFolderFiles(temp / "b", lines, {}, goOn);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(Count(temp / "big").files, 1) << "the tree itself is counted";
}

// Eight chains of folders side by side, one file of 10 bytes on each level, walked with a
// stop request set at the Nth processing of messages.
struct StopCase {
    const char* walk;  // "count" with `walkers` walkers, or "list"
    int walkers;
    int stopAtPump;
    measure::FileOrder order = measure::FileOrder::AsTheDiskSays;
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, ReturnsFromEveryLevelCountingNothingMoreWithNoThreadOrDescriptorLeft)
{
    TempTree temp;
    for (int chain = 0; chain < 8; ++chain) {
        const std::string top = temp / "c" + std::to_string(chain);
        MakeFolder(top);
        MakeChain(top, 150, "d", 10);
    }
    const StopCase c = GetParam();
    const bool counting = std::string(c.walk) == "count";
    measure::CountTotals totals;
    measure::LineBuffer lines;
    int pumps = 0;
    size_t seenAtStop = 0;
    const int descriptorsBefore = OpenDescriptorCount();
    // A sanitizer starts a thread of its own with the first thread the process starts: that
    // one is running before the count, so that only the count's threads are counted.
    std::thread([] {}).join();
    const std::set<std::string> threadsBefore = Threads();
    EntryControl control;
    control.onEntry = [&] {
        if (++pumps == c.stopAtPump) {
            control.stop = true;
            seenAtStop = counting ? size_t(control.counted) : lines.size();
        }
    };
    if (counting) {
        measure::CountWalkers walkers(c.walkers, c.order);
        totals = measure::CountFolder(temp.root(), control, &walkers);
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "once the count has returned";
    } else {
        report::ListFolderFiles(temp.root(), lines, report::FileLineFormat{[] { return true; }}, control);
    }
    const bool stillSet = control.stop;

    EXPECT_TRUE(stillSet);
    EXPECT_GE(pumps, c.stopAtPump);
    EXPECT_EQ(pumps, c.stopAtPump) << "no turn after the stop";
    if (c.walkers == 1)
        EXPECT_EQ(counting ? size_t(totals.files) : lines.size(), seenAtStop);
    else
        EXPECT_GE(size_t(totals.files), seenAtStop) << "the others may finish the entry in hand";
    EXPECT_LT(totals.files, 8 * 150);
    EXPECT_EQ(totals.lengthBytes, 10 * int64_t(totals.files));
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(ThreadsBeyond(threadsBefore), std::vector<std::string>{});
}

// Each level costs four pumps as listed (".", "..", "f", "d"): 1 stops at the top, 30 near
// level 6, 400 near level 100, where the list's folders let their descriptor go while a
// subfolder runs. By inodes, "f" is examined after the listing, a fifth pump (30 stops at
// that of level 5); a count as the disk says starts so, until a look finds the tree cached.
INSTANTIATE_TEST_SUITE_P(Walks, StopTest,
                         ::testing::Values(StopCase{"count", 1, 1}, StopCase{"count", 1, 30},
                                           StopCase{"count", 1, 400}, StopCase{"count", 2, 1},
                                           StopCase{"count", 2, 30}, StopCase{"count", 8, 1},
                                           StopCase{"count", 8, 30}, StopCase{"list", 1, 30},
                                           StopCase{"list", 1, 400},
                                           StopCase{"count", 1, 30, measure::FileOrder::Inodes},
                                           StopCase{"count", 8, 30, measure::FileOrder::Inodes},
                                           StopCase{"count", 1, 30, measure::FileOrder::AsListed}),
                         [](const auto& info) {
                             return std::string(info.param.walk) + std::to_string(info.param.walkers) +
                                    "AtPump" + std::to_string(info.param.stopAtPump) +
                                    (info.param.order == measure::FileOrder::Inodes     ? "ByInodes"
                                     : info.param.order == measure::FileOrder::AsListed ? "AsListed"
                                                                                        : "");
                         });

// What a walk hands to its sink, file by file: the path, and the figures where they were
// wanted; and the folders it could not read, with why.
class Handed : public measure::FileSink {
public:
    explicit Handed(bool figures) : figures_(figures) {}
    bool wantsFigures() override { return figures_; }
    void fileFound(const measure::WalkedFile& file) override
    {
        std::string line(file.path);
        if (file.withFigures)
            line += "|" + std::to_string(file.length) + "|" + std::to_string(file.diskBytes) + "|" +
                    std::to_string(file.modified);
        files.push_back(std::move(line));
    }
    // What it could not list, and where.
    void folderNotRead(std::string_view folder, bool listedInPart, measure::Refusal why) override
    {
        notices.push_back("not read " + std::string(folder) + (listedInPart ? " in part " : " ") +
                          std::to_string(static_cast<int>(why)));
    }
    void entryNotExamined(std::string_view folder, measure::Refusal why) override
    {
        notices.push_back("not examined in " + std::string(folder) + " " +
                          std::to_string(static_cast<int>(why)));
    }
    void folderChanged(std::string_view folder) override
    {
        notices.push_back("changed " + std::string(folder));
    }
    // The files handed over since the last call, sorted.
    std::vector<std::string> takeSorted() { return TakeSorted(files, filesTaken_); }
    // The same of the notices.
    std::vector<std::string> takeSortedNotices() { return TakeSorted(notices, noticesTaken_); }
    std::vector<std::string> files;
    std::vector<std::string> notices;

private:
    static std::vector<std::string> TakeSorted(const std::vector<std::string>& all, size_t& taken)
    {
        std::vector<std::string> since(all.begin() + static_cast<std::ptrdiff_t>(taken), all.end());
        taken = all.size();
        std::sort(since.begin(), since.end());
        return since;
    }

    const bool figures_;
    size_t filesTaken_ = 0;
    size_t noticesTaken_ = 0;
};

// The file list's rows on any number of walkers, several rows at once: each row is told in
// row order with exactly the files and figures the one-thread walk gives it (every name of
// a link, odd names, a FIFO, a folder past PATH_MAX), all of them before the row is told
// and none of a later row, and each folder not read named as the walk names it.
TEST(WalkTest, RowsListedOnAnyNumberOfWalkersHaveTheOneThreadWalksFilesInRowOrder)
{
    MixedTree tree;
    const std::string root = tree.temp.root();
    ASSERT_EQ(::link((root + "/plain.txt").c_str(), (root + "/sub/plain-again").c_str()), 0);
    ASSERT_EQ(::chmod(tree.locked.c_str(), 0), 0);
    const std::vector<std::string> rows{root + "/sub",   root + "/deep", tree.locked,
                                        root + "/empty", root,           root + "/sub"};
    // As an unprivileged user, so that the locked folder stays unread.
    const std::optional<std::string> result = RunInChild(
        [&]() -> std::string {
            for (const bool figures : {false, true}) {
                std::vector<std::vector<std::string>> walked;
                std::vector<std::vector<std::string>> walkedNotices;
                for (const std::string& row : rows) {
                    Handed one(figures);
                    EntryControl goOn;
                    measure::Walk(row, one, goOn);
                    walked.push_back(one.takeSorted());
                    walkedNotices.push_back(one.takeSortedNotices());
                }
                for (const int walkers : {1, 8, 40}) {
                    const std::string where =
                        std::to_string(walkers) + " walkers" + (figures ? ", figures: " : ": ");
                    measure::CountWalkers pool(walkers);
                    Handed listed(figures);
                    EntryControl goOn;
                    size_t next = 0;
                    std::string fault;
                    const bool whole = measure::ListRows(
                        rows, goOn, pool, listed, [&](size_t row, const measure::CountTotals& totals) {
                            if (row != next++)
                                fault = "row " + std::to_string(row) + " told out of order";
                            else if (listed.takeSorted() != walked[row])
                                fault = "row " + std::to_string(row) + " has other files";
                            else if (listed.takeSortedNotices() != walkedNotices[row])
                                fault = "row " + std::to_string(row) + " tells other folders not read";
                            else if (totals.whole() != walkedNotices[row].empty() ||
                                     totals.files != static_cast<int64_t>(walked[row].size()))
                                fault = "row " + std::to_string(row) + " told otherwise";
                            return fault.empty();
                        });
                    if (!fault.empty() || !whole || next != rows.size())
                        return where + (fault.empty() ? "not every row told" : fault);
                }
            }
            return "ok";
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    EXPECT_EQ(*result, "ok");
}

// A stop while many walkers list rows ahead, at the first entry or while a walker is held
// half way down the third row: every walker ends at its next entry, the row under way is
// told with what was listed of it, the rows before it whole, none after it, and no thread or
// descriptor is left.
TEST(WalkTest, AStopEndsAListOfRowsAheadAfterTheRowUnderWayWithNoThreadOrDescriptorLeft)
{
    TempTree temp;
    std::vector<std::string> rows;
    for (int chain = 0; chain < 8; ++chain) {
        rows.push_back(temp / "c" + std::to_string(chain));
        MakeFolder(rows.back());
        MakeChain(rows.back(), 150, "d", 10);
    }
    std::string halfWay = rows[2];
    for (int level = 0; level < 75; ++level)
        halfWay += "/d";
    struct stat held {};
    ASSERT_EQ(::stat(halfWay.c_str(), &held), 0);
    std::thread([] {}).join();  // a sanitizer's own thread is running before the list's
    const std::set<std::string> threadsBefore = Threads();
    const int descriptorsBefore = OpenDescriptorCount();
    for (const bool atFirstEntry : {true, false}) {
        SCOPED_TRACE(atFirstEntry ? "at the first entry" : "with a walker held in the third row");
        std::mutex mutex;
        std::condition_variable changed;
        bool reached = false;  // the half-way folder of the third row is being opened
        bool released = false;
        const std::thread::id caller = std::this_thread::get_id();
        platform::ScopedFolderExaminationOverride hold([&](int fd, const dev_t* parentDevice) {
            const platform::FolderMount mount = platform::ExamineFolderOnDisk(fd, parentDevice);
            if (mount.inode == held.st_ino && mount.device == held.st_dev) {
                std::unique_lock<std::mutex> lock(mutex);
                reached = true;
                // The caller is not held: it answers the stop. Bounded, so that a fault fails
                // the test rather than hanging it.
                if (std::this_thread::get_id() != caller)
                    changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
            }
            return mount;
        });
        measure::CountWalkers pool(8);
        Handed listed(true);
        int pumps = 0;
        int pumpsAtStop = 0;
        EntryControl control;
        control.onEntry = [&] {
            ++pumps;
            if (control.stop)
                return;
            const std::lock_guard<std::mutex> lock(mutex);
            if (atFirstEntry || reached) {
                control.stop = true;
                pumpsAtStop = pumps;
                released = true;
                changed.notify_all();
            }
        };
        std::vector<size_t> told;
        std::vector<int64_t> files;
        const bool whole = measure::ListRows(rows, control, pool, listed,
                                             [&](size_t row, const measure::CountTotals& totals) {
                                                 told.push_back(row);
                                                 files.push_back(totals.files);
                                                 return true;
                                             });
        EXPECT_FALSE(whole);
        EXPECT_EQ(pumps, pumpsAtStop) << "no turn after the stop";
        ASSERT_FALSE(told.empty()) << "the row under way is told";
        EXPECT_LE(told.size(), 3u) << "the third row cannot end while its walker is held";
        for (size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i], i);
            if (i + 1 < told.size()) {
                EXPECT_EQ(files[i], 150) << "a row told before the stop is whole";
            }
        }
        if (atFirstEntry || told.size() == 3) {
            EXPECT_LT(files.back(), 150);
        }
        // Every file handed over is of a row told, and was counted in it.
        const auto toldEnd = rows.begin() + static_cast<std::ptrdiff_t>(told.size());
        for (const std::string& file : listed.files) {
            EXPECT_NE(std::find_if(rows.begin(), toldEnd,
                                   [&](const std::string& r) { return file.rfind(r + "/", 0) == 0; }),
                      toldEnd)
                << file;
        }
        int64_t toldFiles = 0;
        for (const int64_t n : files)
            toldFiles += n;
        EXPECT_EQ(static_cast<int64_t>(listed.files.size()), toldFiles);
    }
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_EQ(ThreadsBeyond(threadsBefore), std::vector<std::string>{});
}

TEST(CountFolderTest, FileThatVanishesIsPassedOver)
{
    TempTree temp;
    for (const char* name : {"a", "b", "c", "d", "e"})
        WriteFile(temp / name, 10);
    // The walk lists in the file system's order; learn it the same way.
    measure::LineBuffer listed;
    EntryControl goOn;
    report::ListFolderFiles(temp.root(), listed, {}, goOn);
    const std::vector<std::string> order = LinesOf(listed);
    ASSERT_EQ(order.size(), 5u);

    int pumps = 0;
    EntryControl pump([&] {
        if (++pumps == 3) {  // ".", "..", then the first file: take away the second and fourth
            ::unlink(order[1].c_str());
            ::unlink(order[3].c_str());
        }
    });
    const measure::CountTotals totals = measure::CountFolder(temp.root(), pump);
    EXPECT_EQ(totals.files, 3);
    EXPECT_EQ(totals.lengthBytes, 30);
}

// A folder removed while the walk is inside it adds what was counted before, and it is no
// folder that could not be read: the tree changed under the count.
class RemovedFolderTest : public ::testing::TestWithParam<int> {};

TEST_P(RemovedFolderTest, AddsWhatWasCountedBefore)
{
    const int removeAfterFiles = GetParam();
    TempTree temp;
    MakeFolder(temp / "top");
    MakeChain(temp / "top", 100, "d", 10);
    bool removed = false;
    EntryControl pump;
    pump.onEntry = [&] {
        if (pump.counted == removeAfterFiles && !removed) {
            removed = true;
            RemoveTree(temp / "top");
        }
    };
    measure::CountWalkers walkers(1);
    const measure::CountTotals totals = measure::CountFolder(temp / "top", pump, &walkers);
    EXPECT_TRUE(removed);
    EXPECT_EQ(totals.lengthBytes, 10 * int64_t(removeAfterFiles));
    EXPECT_EQ(totals.files, removeAfterFiles);
    EXPECT_EQ(totals.unreadableFolders, 0);
    EXPECT_TRUE(totals.changedDuringCount);
}

INSTANTIATE_TEST_SUITE_P(Depths, RemovedFolderTest, ::testing::Values(5, 80));

// The names of a folder's entries in the order the walk meets them, "." and ".." left out.
std::vector<std::string> ListingOrder(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        throw std::runtime_error("opendir " + folder);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// 70 levels down (where the file list's walk lets a folder's descriptor go while its
// subfolder runs), a subfolder is moved away while the walk is inside it, into a stranger
// folder that holds the same names. The walk takes what the subfolder held where it went and
// goes on with the rest of the folder it left, not with the stranger: nothing is lost, and
// no folder is one not read.
TEST(CountFolderTest, AFolderMovedAwayDuringADeepWalkLosesNothingElse)
{
    for (const char* walk : {"count", "list"}) {
        SCOPED_TRACE(walk);
        TempTree temp;
        MakeFolder(temp / "top");
        MakeChain(temp / "top", 70, "d", 0);
        std::string deep = temp / "top";
        for (int i = 0; i < 70; ++i)
            deep += "/d";
        MakeFolder(temp / "stranger");
        for (const char* name : {"m0", "m1", "m2"}) {
            MakeFolder(deep + "/" + name);
            for (const char* file : {"x0", "x1", "x2"})
                WriteFile(deep + "/" + name + "/" + file, 1);
            MakeFolder(temp / "stranger/" + name);
            WriteFile(temp / "stranger/" + name + "/x0", 1000);
        }
        for (const char* name : {"f0", "f1", "f2", "f3", "f4"}) {
            WriteFile(deep + "/" + name, 10);
            WriteFile(temp / "stranger/" + name, 1000);
        }
        const std::vector<std::string> order = ListingOrder(deep);
        const std::string moved =
            *std::find_if(order.begin(), order.end(), [](const std::string& n) { return n[0] == 'm'; });

        bool done = false;
        const auto moveAway = [&] {
            done = true;
            std::string from = deep;
            from.append("/").append(moved);
            ASSERT_EQ(::rename(from.c_str(), (temp / "stranger/moved").c_str()), 0);
        };
        if (std::string(walk) == "count") {
            // One walker: the deep folder's five files come before its subfolders.
            EntryControl control;
            control.onEntry = [&] {
                if (!done && control.counted > 5)
                    moveAway();
            };
            measure::CountWalkers walkers(1);
            const measure::CountTotals totals = measure::CountFolder(temp / "top", control, &walkers);
            EXPECT_EQ(totals.lengthBytes, 5 * 10 + 9);
            EXPECT_EQ(totals.files, 5 + 9);
            EXPECT_TRUE(totals.whole());
        } else {
            measure::LineBuffer lines;
            EntryControl control([&] {
                if (!done && lines.size() > 0 &&
                    LinesOf(lines).back().find("/" + moved + "/") != std::string::npos)
                    moveAway();
            });
            report::ListFolderFiles(temp / "top", lines, {}, control);
            EXPECT_EQ(lines.size(), 5U + 9U);
        }
        EXPECT_TRUE(done);
    }
}

// Names of leaf folders that the file system lists after a folder "d" made after them (its
// order depends on the names alone, or on the order they were made): ten of forty tried.
std::vector<std::string> NamesListedAfterD(const std::string& probe)
{
    MakeFolder(probe);
    for (int i = 0; i < 40; ++i)
        MakeFolder(probe + "/e" + std::to_string(i));
    MakeFolder(probe + "/d");
    std::vector<std::string> order = ListingOrder(probe);
    order.erase(order.begin(), std::find(order.begin(), order.end(), "d") + 1);
    order.resize(std::min<size_t>(order.size(), 10));
    return order;
}

// Makes `levels` nested folders "d" in `top`, each also holding the leaf folders `leaves`,
// made first, of one 1-byte file "g" each; never uses a path longer than one name.
void MakeBushyChain(const std::string& top, int levels, const std::vector<std::string>& leaves)
{
    platform::UniqueFd at(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < levels; ++level) {
        for (const std::string& name : leaves) {
            if (::mkdirat(at.get(), name.c_str(), 0755) != 0)
                throw std::runtime_error("mkdirat");
            const platform::UniqueFd g(
                ::openat(at.get(), (name + "/g").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!g.valid() || ::write(g.get(), "g", 1) != 1)
                throw std::runtime_error("write g");
        }
        if (::mkdirat(at.get(), "d", 0755) != 0)
            throw std::runtime_error("mkdirat d");
        at = platform::UniqueFd(::openat(at.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!at.valid())
            throw std::runtime_error("open d");
    }
}

// 300 levels, each with leaf folders that wait while the count goes down the chain: more
// folders have subfolders waiting than a count holds descriptors for, so the deep ones let
// theirs go and are opened again from the top by their names. Counted as they stand, the
// totals are find's; with the folder of level 280 moved away once the count is at the
// bottom, the leaves below it still waiting cannot be got back, and the row is marked as
// changed during the count.
TEST(CountFolderTest, AFolderThatCannotBeGotBackMarksTheRowAsChanged)
{
    TempTree temp;
    const std::vector<std::string> leaves = NamesListedAfterD(temp / "probe");
    ASSERT_FALSE(leaves.empty());
    MakeFolder(temp / "top");
    MakeBushyChain(temp / "top", 300, leaves);
    const measure_test::Totals found = FindTotals(temp / "top");
    ASSERT_EQ(found.files, 300 * static_cast<int>(leaves.size()));
    for (const int walkers : {1, 2}) {
        EXPECT_EQ(Count(temp / "top", walkers), found) << walkers << " walkers";
        EXPECT_EQ(Unreadable(temp / "top", walkers), 0) << walkers << " walkers";
    }

    std::string level280 = "top";
    for (int i = 0; i < 280; ++i)
        level280 += "/d";
    struct stat bottom {};
    std::string bottomPath = temp / level280;
    for (int i = 280; i < 300; ++i)
        bottomPath += "/d";
    ASSERT_EQ(::stat(bottomPath.c_str(), &bottom), 0);
    std::atomic<bool> moved{false};
    platform::ScopedFolderExaminationOverride watch([&](int fd, const dev_t* parentDevice) {
        const platform::FolderMount mount = platform::ExamineFolderOnDisk(fd, parentDevice);
        if (mount.inode == bottom.st_ino && !moved.exchange(true)) {
            EXPECT_EQ(::rename((temp / level280).c_str(), (temp / "away").c_str()), 0);
        }
        return mount;
    });
    measure::CountWalkers walkers(1);
    EntryControl goOn;
    const measure::CountTotals totals = measure::CountFolder(temp / "top", goOn, &walkers);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(totals.changedDuringCount);
    EXPECT_EQ(totals.unreadableFolders, 0);
    EXPECT_LT(totals.files, found.files);
    EXPECT_EQ(totals.lengthBytes, totals.files);
}

// Takes descriptors until only `left` are free below the process's limit.
void LeaveFreeDescriptors(int left)
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    while (OpenDescriptorCount() + left < static_cast<int>(limit.rlim_cur))
        if (::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0)
            return;
}

// Under a limit of 64 descriptors, most of them taken, a bushy tree 300 levels deep (folders
// wait with their descriptors while the count goes down) is counted whole by one walker, and
// the file list lists a chain of 3,000 levels whole: where the process runs out of
// descriptors, folders let theirs go and are opened again by their names.
TEST(CountFolderTest, RunningOutOfDescriptorsLosesNothing)
{
    TempTree temp;
    const std::vector<std::string> leaves = NamesListedAfterD(temp / "probe");
    ASSERT_FALSE(leaves.empty());
    MakeFolder(temp / "bushy");
    MakeBushyChain(temp / "bushy", 300, leaves);
    MakeFolder(temp / "chain");
    MakeChain(temp / "chain", 3000, "d", 1);
    const measure_test::Totals bushy = FindTotals(temp / "bushy");
    const std::optional<std::string> result = RunInChild(
        [&] {
            LeaveFreeDescriptors(12);
            measure::CountWalkers walkers(1);
            EntryControl goOn;
            const measure::CountTotals counted = measure::CountFolder(temp / "bushy", goOn, &walkers);
            measure::LineBuffer lines;
            report::ListFolderFiles(temp / "chain", lines, {}, goOn);
            return std::to_string(counted.files) + " " + std::to_string(counted.lengthBytes) + " " +
                   std::to_string(counted.whole()) + " " + std::to_string(lines.size());
        },
        64);
    ASSERT_TRUE(result) << "the child failed or hung";
    EXPECT_EQ(*result, std::to_string(bushy.files) + " " + std::to_string(bushy.bytes) + " 1 3000");
}

// Rows counted ahead, ended while a walker holds the top of a row three or more rows on: by a
// stop, or by the one told a row ending the count (the window's rows refilled). Only rows
// counted whole are told, in row order, none after the stop and never the row held; nothing
// is left open or busy; the same walkers then count a new set of rows whole. Whether row 0
// is done before the stop is the threads' timing: a stop may come after it was told.
TEST(CountFolderTest, RowsCountedAheadEndOnAStopOrARefillAndTheWalkersCountTheNextRows)
{
    // While blocks are read from a disk no row is taken up ahead; under memory pressure the
    // process reads its own pages again, which is no read of the tree.
    const platform::ScopedBlocksReadOverride cached([] { return int64_t{0}; });
    TempTree temp;
    std::vector<std::string> paths;
    for (int row = 0; row < 6; ++row) {
        paths.push_back(temp / std::string("r").append(std::to_string(row)));
        MakeFolder(paths.back());
        MakeChain(paths.back(), 40, "d", 10);
    }
    std::vector<struct stat> tops(paths.size());
    for (size_t row = 0; row < paths.size(); ++row)
        ASSERT_EQ(::stat(paths[row].c_str(), &tops[row]), 0);
    struct stat firstSubfolder {};
    ASSERT_EQ(::stat((paths[0] + "/d").c_str(), &firstSubfolder), 0);
    const measure_test::Totals each = FindTotals(paths[0]);
    ASSERT_EQ(each.files, 40);
    const auto is = [](const platform::FolderMount& mount, const struct stat& st) {
        return mount.inode == st.st_ino && mount.device == st.st_dev;
    };
    const std::thread::id caller = std::this_thread::get_id();

    for (const bool byStop : {true, false}) {
        SCOPED_TRACE(byStop ? "a stop" : "a refill");
        std::mutex mutex;
        std::condition_variable changed;
        bool handedOn = false;       // row 0 handed its first subfolder on: a walker thread runs
        std::optional<size_t> held;  // the row whose top a walker thread holds
        bool released = false;
        bool heldTooLong = false;
        // The caller is never held: it is the thread that stops the count or is told the rows.
        platform::ScopedFolderExaminationOverride hold([&](int fd, const dev_t* parentDevice) {
            const platform::FolderMount mount = platform::ExamineFolderOnDisk(fd, parentDevice);
            std::unique_lock<std::mutex> lock(mutex);
            if (is(mount, firstSubfolder))
                handedOn = true;
            if (held || std::this_thread::get_id() == caller)
                return mount;
            for (size_t row = 3; row < tops.size(); ++row) {
                if (!is(mount, tops[row]))
                    continue;
                held = row;
                changed.notify_all();
                // Bounded, so that a fault fails the test rather than hanging it.
                heldTooLong = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
                break;
            }
            return mount;
        });
        const auto waitForTheHold = [&](std::unique_lock<std::mutex>& lock) {
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return held.has_value(); }));
        };
        const int descriptorsBefore = OpenDescriptorCount();
        std::thread([] {}).join();  // the sanitizer's own thread, before the count's are counted
        const std::set<std::string> threadsBefore = Threads();
        std::vector<size_t> told;
        bool tellingWholeRows = true;
        {
            measure::CountWalkers walkers(4);
            bool waited = false;
            std::optional<size_t> toldAtStop;
            // At the caller's first turn after row 0 handed work on (a walker thread runs by
            // then), it waits until a walker holds a row ahead, taking up no row meanwhile.
            EntryControl control([&] {
                std::unique_lock<std::mutex> lock(mutex);
                if (waited || !handedOn)
                    return;
                waited = true;
                waitForTheHold(lock);
                if (byStop) {
                    released = true;
                    changed.notify_all();
                    control.stop = true;
                    toldAtStop = told.size();
                }
            });
            const bool whole = measure::CountRows(
                paths, control, walkers, [&](size_t row, const measure::CountTotals& totals) {
                    told.push_back(row);
                    tellingWholeRows =
                        tellingWholeRows && totals.files == each.files && totals.lengthBytes == each.bytes;
                    if (byStop)
                        return true;
                    // The refill, while the walker still holds the row ahead.
                    std::unique_lock<std::mutex> lock(mutex);
                    waitForTheHold(lock);
                    released = true;
                    changed.notify_all();
                    return false;
                });
            EXPECT_FALSE(whole);
            if (byStop) {
                EXPECT_TRUE(waited) << "no stop came";
                EXPECT_TRUE(told.empty() || told == std::vector<size_t>{0}) << told.size() << " rows told";
                EXPECT_EQ(std::optional<size_t>(told.size()), toldAtStop) << "rows told after the stop";
            } else {
                EXPECT_EQ(told, std::vector<size_t>{0});
            }
            EXPECT_TRUE(tellingWholeRows);
            EXPECT_FALSE(heldTooLong) << "the walker held was never let go";
            EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "once the count has returned";

            // The refilled rows: the same walkers count them all, in order.
            const std::vector<std::string> next(paths.rbegin(), paths.rend());
            told.clear();
            EntryControl goOn;
            EXPECT_TRUE(
                measure::CountRows(next, goOn, walkers, [&](size_t row, const measure::CountTotals& totals) {
                    told.push_back(row);
                    EXPECT_EQ(totals.files, each.files);
                    EXPECT_EQ(totals.lengthBytes, each.bytes);
                    return true;
                }));
            EXPECT_EQ(told, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
        }
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
        EXPECT_EQ(ThreadsBeyond(threadsBefore), std::vector<std::string>{});
    }
}

// Rows that hand no work on (files alone) are still counted several at once: every walker that
// may count takes up a row of its own, rather than the caller counting them one after another.
TEST(CountFolderTest, RowsOfFilesAloneAreTakenUpByEveryWalkerThatMayCount)
{
    const platform::ScopedBlocksReadOverride cached([] { return int64_t{0}; });
    TempTree temp;
    std::vector<std::string> paths;
    std::vector<struct stat> tops;
    for (int row = 0; row < 8; ++row) {
        paths.push_back(temp / std::string("r").append(std::to_string(row)));
        MakeFolder(paths.back());
        for (int file = 0; file < 3; ++file)
            WriteFile(paths.back() + "/f" + std::to_string(file), 10);
        ASSERT_EQ(::stat(paths.back().c_str(), &tops.emplace_back()), 0);
    }
    constexpr size_t kWalkers = 4;  // the caller among them
    std::mutex mutex;
    std::condition_variable changed;
    size_t held = 0;  // walkers held at a row's top now
    bool allHeld = false;
    bool gaveUp = false;
    platform::ScopedFolderExaminationOverride hold([&](int fd, const dev_t* parentDevice) {
        const platform::FolderMount mount = platform::ExamineFolderOnDisk(fd, parentDevice);
        std::unique_lock<std::mutex> lock(mutex);
        for (const struct stat& top : tops) {
            if (mount.inode != top.st_ino || mount.device != top.st_dev || allHeld || gaveUp)
                continue;
            allHeld = ++held == kWalkers;
            changed.notify_all();
            // Bounded, so that a fault fails the test rather than hanging it.
            gaveUp = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return allHeld; });
            --held;
            changed.notify_all();
        }
        return mount;
    });
    measure::CountWalkers walkers(static_cast<int>(kWalkers));
    EntryControl goOn;
    std::vector<size_t> told;
    EXPECT_TRUE(measure::CountRows(paths, goOn, walkers, [&](size_t row, const measure::CountTotals& totals) {
        told.push_back(row);
        EXPECT_EQ(totals.files, 3);
        return true;
    }));
    EXPECT_TRUE(allHeld) << "walkers held at rows' tops at once: fewer than " << kWalkers;
    EXPECT_EQ(told, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// How many walkers a count takes from what it saw of the disk during its last look.
TEST(CountFolderTest, ThePaceFollowsTheReadsAndTheWaits)
{
    using measure::DiskPace;
    using measure::Waits;
    // Samples of a look: how many, how many slow, their time in all (µs), the slow ones' and
    // the seeks'.
    const auto waits = [](int sampled, int slow, int64_t took, int64_t slowTook, int64_t seeks) {
        return Waits{sampled, slow, took * 1000, slowTook * 1000, seeks * 1000};
    };
    const Waits none{};
    const Waits quick = waits(20, 0, 40, 0, 0);
    const Waits heldUp = waits(20, 3, 1500, 1400, 0);  // a few held up by the load
    const Waits share = waits(20, 12, 6000, 5980, 0);
    // A cold solid-state disk: most answers come from what one read brought in.
    const Waits solid = waits(200, 6, 2000, 1600, 0);
    const Waits sought = waits(20, 10, 60000, 59000, 55000);
    const struct {
        const char* what;
        DiskPace before;
        int64_t blocksRead;
        Waits examinations;
        Waits listings;
        std::optional<DiskPace> pace;
    } looks[] = {
        {"answered at once", DiskPace::Cached, 0, quick, quick, DiskPace::Cached},
        {"a few held up, no block read", DiskPace::Cached, 0, heldUp, quick, DiskPace::Cached},
        {"half wait, no block read", DiskPace::Cached, 0, share, quick, DiskPace::Share},
        {"a share's listings wait long", DiskPace::Share, 0, none, sought, DiskPace::Share},
        {"a share seen cached", DiskPace::Share, 0, quick, quick, DiskPace::Cached},
        // Under memory pressure the process reads its own pages again: no read of the tree.
        {"blocks read, every answer at once", DiskPace::Cached, 8, quick, quick, DiskPace::Cached},
        {"blocks read, no listing", DiskPace::Cached, 8, quick, none, DiskPace::Cached},
        {"a cold solid-state disk", DiskPace::Cached, 8, solid, quick, DiskPace::SolidState},
        {"its listings wait", DiskPace::Cached, 8, quick, solid, DiskPace::SolidState},
        {"a spinning disk", DiskPace::Cached, 8, quick, sought, DiskPace::Disk},
        {"both wait a seek", DiskPace::Cached, 8, sought, sought, DiskPace::Disk},
        {"most wait, each under a seek", DiskPace::Cached, 8, waits(20, 12, 24000, 23900, 0), quick,
         DiskPace::Disk},
        {"a solid-state disk's deep queue", DiskPace::SolidState, 8, solid, sought, DiskPace::SolidState},
        {"a spinning disk turns out solid", DiskPace::Disk, 8, solid, quick, DiskPace::SolidState},
        {"a disk's reads answered by the last", DiskPace::SolidState, 8, quick, quick, DiskPace::SolidState},
        {"a spinning disk's too", DiskPace::Disk, 8, quick, quick, DiskPace::Disk},
        {"a disk seen cached", DiskPace::SolidState, 0, quick, quick, DiskPace::Cached},
        {"blocks read, nothing timed yet", DiskPace::Cached, 8, none, Waits{1, 0, 0, 0, 0}, DiskPace::Disk},
        {"on a disk, nothing timed yet", DiskPace::SolidState, 8, none, none, DiskPace::SolidState},
        {"too few to tell", DiskPace::Share, 0, waits(1, 1, 500, 500, 0), waits(3, 3, 90, 90, 0),
         std::nullopt},
    };
    for (const auto& look : looks)
        EXPECT_EQ(measure::PaceAfter(look.before, look.blocksRead, look.examinations, look.listings),
                  look.pace)
            << look.what;
    EXPECT_TRUE(measure::IsShareKind(0x6969));       // NFS
    EXPECT_TRUE(measure::IsShareKind(0x65735546));   // FUSE
    EXPECT_FALSE(measure::IsShareKind(0xEF53));      // ext4
    EXPECT_FALSE(measure::IsShareKind(0x01021994));  // tmpfs
    EXPECT_EQ(measure::FixedWalkersNamed("3"), 3);
    EXPECT_EQ(measure::FixedWalkersNamed("256"), 256);
    for (const char* name : {"0", "257", "auto", "", "2x"})
        EXPECT_EQ(measure::FixedWalkersNamed(name), std::nullopt) << name;

    // One walker per processor the process may run on, not per processor of the machine (a
    // count under taskset or in a container limited to two should not start fifteen).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(measure::WarmWalkers(), std::min(CPU_COUNT(&allowed), 256));
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = measure::WarmWalkers();
    ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
    EXPECT_EQ(pinned, 1);
}

// The walkers a count whose reads wait climbs to, on storage modelled by the entries it
// answers per second with so many requests in flight.
TEST(CountFolderTest, WalkersClimbWhileMoreInFlightGoFasterAndComeBackWhenTheyLose)
{
    struct Storage {
        const char* name;
        std::function<double(int)> rate;
        int settlesAt;
    };
    const Storage storages[] = {
        // A share that serves up to 100 requests at once, each after 500 us.
        {"share of 100", [](int w) { return std::min(w, 100) / 500e-6; }, 128},
        // One that serves any number: the bound.
        {"share without end", [](int w) { return w / 500e-6; }, measure::kMostWalkers},
        // A disk that serves 16 at once: more gain nothing.
        {"queue of 16", [](int w) { return std::min(w, 16) * 1000.0; }, 16},
        // A spinning disk that seeks more for more readers: back to where it was fastest.
        {"seeking disk", [](int w) { return w <= 16 ? 800.0 : 800.0 * 16 / w; }, 16},
        // A solid-state disk whose queue of 32 is nearly used at 32.
        {"queue of 32", [](int w) { return std::min(w, 32) * 1000.0; }, 32},
    };
    for (const Storage& storage : storages) {
        SCOPED_TRACE(storage.name);
        measure::InFlightClimb climb;
        EXPECT_EQ(climb.walkers(), measure::kWaitingWalkers);
        for (int look = 0; look < 20 && !climb.settled(); ++look)
            climb.next(storage.rate(climb.walkers()), true);
        EXPECT_TRUE(climb.settled());
        EXPECT_EQ(climb.walkers(), storage.settlesAt);
        EXPECT_EQ(climb.next(1.0, true), storage.settlesAt) << "settled: a slow look moves it no more";
        EXPECT_EQ(climb.next(storage.rate(climb.walkers()), true), storage.settlesAt);
    }

    // A count starts slowly: while its walkers had nothing to wait on, a look tells nothing;
    // a first best judged too low is climbed past once the count runs at its pace.
    const auto share = [](int w) { return std::min(w, 100) / 500e-6; };
    measure::InFlightClimb climb;
    EXPECT_EQ(climb.next(10.0, false), measure::kWaitingWalkers) << "no work waited";
    climb.next(share(16) / 3, true);  // its first folders only
    climb.next(share(32) / 10, true);
    ASSERT_TRUE(climb.settled());
    EXPECT_EQ(climb.walkers(), 16);
    for (int look = 0; look < 20; ++look)
        climb.next(share(climb.walkers()), true);
    EXPECT_EQ(climb.walkers(), 128);
    EXPECT_TRUE(climb.settled());
}

TEST(GetSizeOnDiskTest, AnswersTheBlocksTheFileOccupies)
{
    TempTree temp;
    WriteFile(temp / "written", 10000);
    WriteFile(temp / "sparse", 5 * kGiB, kSparse);
    const auto sizeOnDisk = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        return measure::GetSizeOnDisk(st);
    };
    const measure_test::Totals written = FindTotals(temp / "written");
    EXPECT_EQ(sizeOnDisk(temp / "written"), written.disk);
    EXPECT_GE(written.disk, 10000);
    EXPECT_LT(sizeOnDisk(temp / "sparse"), 1 << 20);
}

}  // namespace
