#include "measure/CountFolder.h"
#include "measure/FileSizOnDisk.h"
#include "measure/Walk.h"
#include "measure/WalkAhead.h"
#include "measure_fixture.h"
#include "platform/FileSystems.h"
#include "report/FileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace measure_test;
using measure::WalkAheadMode;

namespace {

constexpr int64_t kGiB = int64_t(1) << 30;

// Counted alone unless `helpers` says otherwise (a test tree is in the caches: Auto would
// start none).
measure_test::Totals Count(const std::string& folder, WalkAheadMode helpers = WalkAheadMode::Off)
{
    measure_test::Totals t;
    EntryControl goOn;
    measure::CountFolder(folder, t.bytes, t.files, false, goOn, nullptr, helpers);
    int32_t diskFiles = 0;
    measure::CountFolder(folder, t.disk, diskFiles, true, goOn, nullptr, helpers);
    if (diskFiles != t.files)
        t.files = -1;  // the two measures must meet the same files
    return t;
}

// The folders of the tree that the count could not read.
int32_t Unreadable(const std::string& folder)
{
    int64_t bytes = 0;
    int32_t files = 0;
    int32_t unreadable = 0;
    EntryControl goOn;
    measure::CountFolder(folder, bytes, files, false, goOn, &unreadable, WalkAheadMode::Off);
    return unreadable;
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

TEST(CountFolderTest, TotalsEqualFindOnAMixedTree)
{
    MixedTree tree;
    const std::string root = tree.temp.root();
    ASSERT_EQ(::chmod(tree.locked.c_str(), 0), 0);

    // As an unprivileged user (root reads any folder) with 1,024 descriptors at most.
    const std::optional<std::string> result = RunInChild(
        [&] {
            return Serialise(Count(root)) + Serialise(Count(root, WalkAheadMode::Always)) +
                   Serialise(FindTotals(root)) + Serialise(Count(tree.locked)) +
                   Serialise(Count(root + "/sub")) + std::to_string(Unreadable(root)) + " " +
                   std::to_string(Unreadable(tree.locked)) + " " +
                   std::to_string(Unreadable(root + "/empty")) + " " +
                   std::to_string(Unreadable(root + "/sub"));
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    std::istringstream in(*result);
    const measure_test::Totals walked = Parse(in);
    const measure_test::Totals helped = Parse(in);
    const measure_test::Totals found = Parse(in);
    const measure_test::Totals lockedAlone = Parse(in);
    const measure_test::Totals sub = Parse(in);
    int32_t unreadable[4] = {-1, -1, -1, -1};
    in >> unreadable[0] >> unreadable[1] >> unreadable[2] >> unreadable[3];

    EXPECT_EQ(walked, found);
    EXPECT_EQ(helped, found) << "with helper threads walking ahead";
    EXPECT_EQ(lockedAlone, measure_test::Totals{});
    // The link to the parent is one file of its own length (2, for ".."); the FIFO is a file of 0.
    EXPECT_EQ(sub, (measure_test::Totals{2 + 300 + 4 * 7, sub.disk, 7}));
    // Plain, hidden, hidden inner, sparse, the seven in sub, one per deep level, the wide folder.
    EXPECT_EQ(walked.files, 4 + 7 + 2000 + 3000 + 20);
    EXPECT_EQ(walked.bytes,
              1234 + 100 + 200 + 5 * kGiB + sub.bytes + int64_t{2000} * 3 + 3000 + int64_t{20} * 2);
    EXPECT_LT(walked.disk, kGiB);  // the sparse file occupies next to nothing
    // The locked folder is told apart from an empty one; a link to ".." is no folder at all.
    EXPECT_EQ(unreadable[0], 1) << "the tree holding the locked folder";
    EXPECT_EQ(unreadable[1], 1) << "the locked folder as the top";
    EXPECT_EQ(unreadable[2], 0) << "an empty folder";
    EXPECT_EQ(unreadable[3], 0) << "links, a FIFO and odd names";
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
            if (LinesOf(shortcut) != LinesOf(examined))
                return std::string("differ");
            return std::to_string(shortcut.size());
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    EXPECT_EQ(*result, std::to_string(4 + 7 + 2000 + 3000 + 20)) << "lines in the same order, the same count";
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

// A chain of folders, one file of 10 bytes on each level, walked with a stop request set at
// the Nth processing of messages.
struct StopCase {
    const char* walk;
    int stopAtPump;
};

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, ReturnsFromEveryLevelCountingNothingMore)
{
    TempTree temp;
    MakeChain(temp.root(), 150, "d", 10);
    const StopCase c = GetParam();
    const bool counting = std::string(c.walk) != "list";
    // Helper threads end with the count, their descriptors closed.
    const WalkAheadMode helpers =
        std::string(c.walk) == "helpedCount" ? WalkAheadMode::Always : WalkAheadMode::Off;
    int64_t bytes = 0;
    int32_t files = 0;
    measure::LineBuffer lines;
    int pumps = 0;
    size_t seenAtStop = 0;
    const int descriptorsBefore = OpenDescriptorCount();
    EntryControl control;
    control.onEntry = [&] {
        if (++pumps == c.stopAtPump) {
            control.stop = true;
            seenAtStop = counting ? size_t(files) : lines.size();
        }
    };
    if (counting)
        measure::CountFolder(temp.root(), bytes, files, false, control, nullptr, helpers);
    else
        report::ListFolderFiles(temp.root(), lines, report::FileLineFormat{[] { return true; }}, control);
    const bool stillSet = control.stop;

    EXPECT_TRUE(stillSet);
    EXPECT_GE(pumps, c.stopAtPump);
    EXPECT_EQ(counting ? size_t(files) : lines.size(), seenAtStop);
    EXPECT_EQ(bytes, 10 * int64_t(files));
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

// Each level costs four pumps (".", "..", "f", "d"): 1 stops at the top, 30 near level 8,
// 400 near level 100, where folders let their descriptor go while a subfolder runs.
INSTANTIATE_TEST_SUITE_P(Walks, StopTest,
                         ::testing::Values(StopCase{"count", 1}, StopCase{"count", 30},
                                           StopCase{"count", 400}, StopCase{"helpedCount", 1},
                                           StopCase{"helpedCount", 30}, StopCase{"helpedCount", 400},
                                           StopCase{"list", 30}, StopCase{"list", 400}),
                         [](const auto& info) {
                             return std::string(info.param.walk) + "AtPump" +
                                    std::to_string(info.param.stopAtPump);
                         });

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
    int64_t bytes = 0;
    int32_t files = 0;
    measure::CountFolder(temp.root(), bytes, files, false, pump);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(bytes, 30);
}

// A folder removed while the walk is inside it adds what was counted before, with helper
// threads inside it too or without.
class RemovedFolderTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(RemovedFolderTest, AddsWhatWasCountedBefore)
{
    const int removeAfterFiles = std::get<0>(GetParam());
    const bool helped = std::get<1>(GetParam());
    TempTree temp;
    MakeFolder(temp / "top");
    MakeChain(temp / "top", 100, "d", 10);
    int64_t bytes = 0;
    int32_t files = 0;
    measure_test::Totals atRemoval;
    EntryControl pump([&] {
        if (files == removeAfterFiles && atRemoval.files == 0) {
            atRemoval = {bytes, 0, files};
            RemoveTree(temp / "top");
        }
    });
    measure::CountFolder(temp / "top", bytes, files, false, pump, nullptr,
                         helped ? WalkAheadMode::Always : WalkAheadMode::Off);
    EXPECT_EQ(files, removeAfterFiles);
    EXPECT_EQ(bytes, atRemoval.bytes);
}

// 5 levels down, and 80 levels down where the folders above got their descriptor back
// through "..".
INSTANTIATE_TEST_SUITE_P(Depths, RemovedFolderTest,
                         ::testing::Combine(::testing::Values(5, 80), ::testing::Bool()));

// The helpers examine every entry of the tree, a link and a FIFO included, without following
// the link, and never hold more than three descriptors, however deep they go; once stopped,
// they hold none.
TEST(WalkAheadTest, ExaminesTheWholeTreeWithAFewDescriptors)
{
    TempTree temp;
    MakeFolder(temp / "top");
    MakeChain(temp / "top", 150, "d", 10);
    ASSERT_EQ(::symlink("..", (temp / "top/up").c_str()), 0);
    ASSERT_EQ(::mkfifo((temp / "top/d/fifo").c_str(), 0644), 0);
    const int64_t entries = 150 * 2 + 2;
    const int descriptorsBefore = OpenDescriptorCount();
    int mostHeld = 0;
    {
        measure::WalkAhead helpers(temp / "top");
        helpers.start(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (helpers.examined() < entries && std::chrono::steady_clock::now() < deadline) {
            mostHeld = std::max(mostHeld, OpenDescriptorCount() - descriptorsBefore);
            std::this_thread::yield();
        }
        EXPECT_EQ(helpers.examined(), entries);
        helpers.stop();
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    }
    EXPECT_LE(mostHeld, 3);
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

// After a row read from a cold disk, the next row's helpers start before its first entry
// (they hold the tree's top then); a row the caches hold gives them nothing to read, which
// clears the hint. Neither changes a figure or leaves a descriptor open.
TEST(CountFolderTest, AColdRowStartsTheNextRowsHelpersAtOnceAndACachedRowClearsTheHint)
{
    TempTree temp;
    MakeFolder(temp / "top");
    MakeChain(temp / "top", 40, "d", 10);
    const measure_test::Totals alone = Count(temp / "top");
    const int descriptorsBefore = OpenDescriptorCount();
    for (const bool lastRowCold : {false, true}) {
        measure::ColdCacheHint hint{lastRowCold};
        measure_test::Totals t;
        int atFirstEntry = -1;
        EntryControl goOn([&] {
            if (atFirstEntry < 0)
                atFirstEntry = OpenDescriptorCount() - descriptorsBefore;
        });
        measure::CountFolder(temp / "top", t.bytes, t.files, false, goOn, nullptr,
                             {WalkAheadMode::AnyDisk, &hint});
        EXPECT_EQ(t.bytes, alone.bytes);
        EXPECT_EQ(t.files, alone.files);
        EXPECT_FALSE(hint.lastRowCold) << "a cached tree made the helpers read nothing";
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
        // The walk holds its own folder then; the helpers, when started, the top as well.
        EXPECT_EQ(atFirstEntry >= 2, lastRowCold) << atFirstEntry;
    }
}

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

// 70 levels down, a folder has let its descriptor go while its subfolder runs. The subfolder
// is moved meanwhile into a stranger folder that holds the same names with larger files. Back
// from the subfolder, the walk must not take the stranger for the folder it left: that
// folder's listing ends there, and nothing of the stranger is counted.
TEST(CountFolderTest, AFolderMovedDuringADeepWalkIsNotReenteredThroughItsNewParent)
{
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
    // The first subfolder the walk meets is the one moved; the files before it are counted.
    const std::vector<std::string> order = ListingOrder(deep);
    const auto moved =
        std::find_if(order.begin(), order.end(), [](const std::string& n) { return n[0] == 'm'; });
    const int32_t filesBefore = static_cast<int32_t>(moved - order.begin());
    ASSERT_LT(moved + 1, order.end()) << "the test needs names after the moved folder";

    int64_t bytes = 0;
    int32_t files = 0;
    bool done = false;
    EntryControl control([&] {
        // One of its 1-byte files is counted: the walk is inside it.
        if (!done && bytes % 10 != 0) {
            done = true;
            ASSERT_EQ(::rename((deep + "/" + *moved).c_str(), (temp / "stranger/moved").c_str()), 0);
        }
    });
    measure::CountFolder(temp / "top", bytes, files, false, control);
    EXPECT_TRUE(done);
    EXPECT_EQ(files, filesBefore + 3);
    EXPECT_EQ(bytes, 10 * filesBefore + 3);
}

TEST(GetSizeOnDiskTest, AnswersTheBlocksTheFileOccupies)
{
    TempTree temp;
    WriteFile(temp / "written", 10000);
    WriteFile(temp / "sparse", 5 * kGiB, kSparse);
    const measure_test::Totals written = FindTotals(temp / "written");
    EXPECT_EQ(measure::GetSizeOnDisk(temp / "written", 10000), written.disk);
    EXPECT_GE(written.disk, 10000);
    EXPECT_LT(measure::GetSizeOnDisk(temp / "sparse", 5 * kGiB), 1 << 20);
    EXPECT_EQ(measure::GetSizeOnDisk(temp / "missing", 0), -1);
}

}  // namespace
