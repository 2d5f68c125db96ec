#include "measure/CountFolder.h"
#include "measure/FolderTree.h"
#include "measure_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace measure_test;

namespace {

constexpr int64_t kBudget = int64_t{512} << 20;

struct Kept {
    measure::FolderTree tree;
    measure::CountTotals totals;
};

// A count of `folder` that keeps its tree.
Kept CountKeeping(const std::string& folder, int walkers, int64_t budget = kBudget)
{
    measure::CountWalkers pool(walkers);
    EntryControl goOn;
    measure::TreeRecorder recorder(folder, budget);
    Kept kept;
    kept.totals = measure::CountFolder(folder, goOn, &pool, &recorder);
    kept.tree = recorder.finish();
    return kept;
}

// Both measures of a folder counted on its own, without a kept tree.
measure::TreeFigures CountedAlone(const std::string& folder)
{
    measure::CountWalkers pool(1);
    EntryControl goOn;
    const measure::CountTotals t = measure::CountFolder(folder, goOn, &pool);
    return {t.diskBytes, t.lengthBytes, t.files, t.unreadableFolders, t.unexaminedEntries};
}

// Every kept folder by its path.
std::map<std::string, measure::FolderTree::Index> ByPath(const measure::FolderTree& tree)
{
    std::map<std::string, measure::FolderTree::Index> paths;
    for (measure::FolderTree::Index i = 0; i < tree.size(); ++i)
        paths[tree.path(i)] = i;
    return paths;
}

// Levels of folders, files of many sizes, one sparse, and enough subfolders for many walkers
// to share; `linked`: a file of two names in two of them.
struct BreakdownTree {
    TempTree temp;
    std::string top;
    explicit BreakdownTree(bool linked = false)
    {
        top = temp / "top";
        MakeFolder(top);
        WriteFile(top + "/loose.bin", 777);
        WriteFile(top + "/sparse", int64_t{3} << 30, kSparse);
        std::string deep = top;
        for (const char* level : {"/a", "/b", "/c", "/d"}) {
            deep += level;
            MakeFolder(deep);
            WriteFile(deep + "/f", 10);
        }
        WriteFile(top + "/a/b/c/largest", 900000);
        MakeFolder(top + "/many");
        for (int i = 0; i < 60; ++i) {
            const std::string sub = top + "/many/s" + std::to_string(i);
            MakeFolder(sub);
            for (int j = 0; j < 30; ++j)
                WriteFile(sub + "/g" + std::to_string(j), 1 + i * 30 + j);
        }
        if (!linked)
            return;
        WriteFile(top + "/a/linked", 5000);
        if (::link((top + "/a/linked").c_str(), (top + "/many/s0/linked-again").c_str()) != 0)
            throw std::runtime_error("link");
    }
};

TEST(FolderTreeTest, EveryKeptFolderHasTheFiguresOfItsOwnCountInBothMeasuresWithAnyNumberOfWalkers)
{
    BreakdownTree fixture;
    for (const int walkers : {1, 8}) {
        SCOPED_TRACE(std::to_string(walkers) + " walkers");
        const Kept kept = CountKeeping(fixture.top, walkers);
        const measure::FolderTree& tree = kept.tree;
        ASSERT_FALSE(tree.empty());
        EXPECT_FALSE(tree.trimmed());
        EXPECT_EQ(tree.path(0), fixture.top);
        EXPECT_EQ(tree.node(0).figures.lengthBytes, kept.totals.lengthBytes);
        EXPECT_EQ(tree.node(0).figures.diskBytes, kept.totals.diskBytes);
        EXPECT_EQ(tree.node(0).figures.files, kept.totals.files);
        // The top, a, b, c, d, many and its 60.
        EXPECT_EQ(tree.size(), 1u + 4 + 1 + 60);
        const auto paths = ByPath(tree);
        for (const std::string& folder : {fixture.top, fixture.top + "/a", fixture.top + "/a/b/c",
                                          fixture.top + "/a/b/c/d", fixture.top + "/many/s17"}) {
            ASSERT_TRUE(paths.count(folder)) << folder;
            EXPECT_EQ(tree.node(paths.at(folder)).figures, CountedAlone(folder)) << folder;
        }
        // Subfolders follow each other, in breadth-first order below their parent.
        for (measure::FolderTree::Index i = 1; i < tree.size(); ++i) {
            const auto& parent = tree.node(tree.node(i).parent);
            EXPECT_GE(i, parent.firstChild);
            EXPECT_LT(i, parent.firstChild + parent.childCount);
        }
        // The files directly in the top: the loose one and the sparse one.
        const measure::TreeFigures own = tree.ownFiles(0);
        EXPECT_EQ(own.files, 2);
        EXPECT_EQ(own.lengthBytes, 777 + (int64_t{3} << 30));
        // The largest files: the sparse one is largest by length, not on disk.
        const std::vector<measure::KeptFile>& largest = tree.largestFiles();
        ASSERT_FALSE(largest.empty());
        EXPECT_EQ(tree.path(largest.front()), fixture.top + "/a/b/c/largest");
        EXPECT_EQ(largest.front().lengthBytes, 900000);
        const auto sparse = std::find_if(largest.begin(), largest.end(), [&](const measure::KeptFile& f) {
            return tree.path(f) == fixture.top + "/sparse";
        });
        ASSERT_NE(sparse, largest.end());
        EXPECT_EQ(sparse->folder, 0u);
        EXPECT_TRUE(tree.within(paths.at(fixture.top + "/a/b/c"), paths.at(fixture.top + "/a")));
        EXPECT_FALSE(tree.within(paths.at(fixture.top + "/a"), paths.at(fixture.top + "/many")));
    }
}

TEST(FolderTreeTest, LargestFilesAreTheTopThousandOfEachMeasureEachOnce)
{
    TempTree temp;
    const std::string top = temp / "top";
    MakeFolder(top);
    for (int i = 0; i < 1500; ++i)
        WriteFile(top + "/f" + std::to_string(i), 10 + i);
    WriteFile(top + "/holes", int64_t{1} << 30, kSparse);
    for (const int walkers : {1, 4}) {
        const measure::FolderTree tree = CountKeeping(top, walkers).tree;
        const std::vector<measure::KeptFile>& largest = tree.largestFiles();
        // The thousand longest (the sparse one and f501 to f1499) are also those largest on disk,
        // where blocks round them alike; a tie is broken either way, so some more may come.
        std::map<std::string, int> seen;
        for (const measure::KeptFile& file : largest)
            ++seen[tree.path(file)];
        for (const auto& [path, times] : seen)
            EXPECT_EQ(times, 1) << path;
        EXPECT_TRUE(seen.count(top + "/holes"));
        for (int i = 501; i < 1500; ++i)
            EXPECT_TRUE(seen.count(top + "/f" + std::to_string(i))) << i;
        EXPECT_LE(largest.size(), 2 * measure::kKeptLargestFiles);
        for (size_t i = 1; i < largest.size(); ++i)
            EXPECT_GE(largest[i - 1].diskBytes, largest[i].diskBytes);
    }
}

// Hands of one row meet their files in turn, each of another kind: small in both measures (all
// below the floors another hand's cuts raise), large on disk but short, long but small on disk,
// and ties of both, some hands joining late. Whichever cuts first, the row keeps exactly the
// top thousand of each measure, each file once, each in its folder.
TEST(FolderTreeTest, TheLargestFilesOfManyHandsOfARowAreTheTopThousandOfEachMeasure)
{
    struct Kind {
        int files;
        int diskBlocks;  // disk: a multiple of 4,096 below this many blocks
        int lengths;     // length: below this
        int startsAt;    // the turn the hand meets its first file
    };
    const std::vector<Kind> kinds = {
        {4000, 2, 50, 0},        {3000, 400, 10, 0},       {3000, 2, 20000, 0}, {2500, 300, 15000, 700},
        {2500, 300, 15000, 700}, {1500, 400, 20000, 2000}, {1200, 3, 60, 2500},
    };
    measure::TreeRecorder recorder("/top", kBudget);
    const measure::TreePlace top = recorder.hand(0).begin(nullptr, "top");
    std::mt19937 random(26);
    struct Met {
        size_t hand;
        int64_t disk;
        int64_t length;
    };
    std::map<std::string, Met> met;
    std::vector<int> given(kinds.size(), 0);
    for (size_t h = 0; h < kinds.size(); ++h)
        recorder.hand(static_cast<int>(h)).begin(&top, "h" + std::to_string(h));
    for (int turn = 0; given != std::vector<int>(kinds.size(), -1); ++turn) {
        for (size_t h = 0; h < kinds.size(); ++h) {
            if (turn < kinds[h].startsAt || given[h] < 0)
                continue;
            const std::string name = "f" + std::to_string(given[h]);
            const Met file{h, int64_t{4096} * static_cast<int64_t>(random() % kinds[h].diskBlocks),
                           static_cast<int64_t>(random() % kinds[h].lengths)};
            recorder.hand(static_cast<int>(h)).file(file.length, file.disk, 0, name);
            met["/top/h" + std::to_string(h) + "/" + name] = file;
            if (++given[h] == kinds[h].files)
                given[h] = -1;  // done
        }
    }
    const measure::FolderTree tree = recorder.finish();

    std::vector<int64_t> disk;
    std::vector<int64_t> length;
    for (const auto& [path, file] : met) {
        disk.push_back(file.disk);
        length.push_back(file.length);
    }
    const auto top1000 = [](std::vector<int64_t> values) {
        std::sort(values.rbegin(), values.rend());
        values.resize(std::min(values.size(), measure::kKeptLargestFiles));
        return values;
    };
    std::vector<int64_t> keptDisk;
    std::vector<int64_t> keptLength;
    std::set<std::string> seen;
    for (const measure::KeptFile& file : tree.largestFiles()) {
        const std::string path = tree.path(file);
        EXPECT_TRUE(seen.insert(path).second) << path;
        const auto it = met.find(path);
        ASSERT_NE(it, met.end()) << path;
        EXPECT_EQ(file.diskBytes, it->second.disk) << path;
        EXPECT_EQ(file.lengthBytes, it->second.length) << path;
        keptDisk.push_back(file.diskBytes);
        keptLength.push_back(file.lengthBytes);
    }
    EXPECT_EQ(top1000(keptDisk), top1000(disk));
    EXPECT_EQ(top1000(keptLength), top1000(length));
    EXPECT_LE(tree.largestFiles().size(), 2 * measure::kKeptLargestFiles);
}

// A folder of many files beside many small ones: while its lister lists, idle walkers take
// batches of its files, each in a hand of its own (more walkers than a count once allowed).
TEST(FolderTreeTest, FilesSharedInBatchesAmongManyWalkersAreKeptInTheirFolder)
{
    TempTree temp;
    const std::string top = temp / "top";
    MakeFolder(top);
    for (int i = 0; i < 40; ++i) {
        MakeFolder(top + "/s" + std::to_string(i));
        WriteFile(top + "/s" + std::to_string(i) + "/f", 100 + i);
    }
    const std::string wide = top + "/wide";
    MakeFolder(wide);
    for (int i = 0; i < 5000; ++i)
        WriteFile(wide + "/f" + std::to_string(i), 1 + i % 997);
    WriteFile(wide + "/largest", 70000);
    // Kept in full, the folder's files come back to its own node; at a budget of nothing, to the
    // top's, which holds it.
    for (const int64_t budget : {kBudget, int64_t{0}}) {
        for (const int walkers : {1, 40}) {
            SCOPED_TRACE("budget " + std::to_string(budget) + ", " + std::to_string(walkers) + " walkers");
            measure::CountWalkers pool(walkers);
            EntryControl goOn;
            measure::CountFolder(top, goOn, &pool);  // the threads are started, and idle
            measure::TreeRecorder recorder(top, budget);
            const measure::CountTotals totals = measure::CountFolder(top, goOn, &pool, &recorder);
            const measure::FolderTree tree = recorder.finish();
            EXPECT_EQ(totals.files, 40 + 5001);
            EXPECT_EQ(tree.node(0).figures.files, totals.files);
            EXPECT_EQ(tree.node(0).figures.lengthBytes, totals.lengthBytes);
            measure::TreeFigures sumOfOwn;
            for (measure::FolderTree::Index i = 0; i < tree.size(); ++i) {
                EXPECT_EQ(tree.node(i).figures, CountedAlone(tree.path(i))) << tree.path(i);
                sumOfOwn += tree.ownFiles(i);
            }
            EXPECT_EQ(sumOfOwn, tree.node(0).figures);
            const auto paths = ByPath(tree);
            EXPECT_EQ(paths.count(wide), budget > 0 ? 1u : 0u);
            ASSERT_FALSE(tree.largestFiles().empty());
            EXPECT_EQ(tree.path(tree.largestFiles().front()), wide + "/largest");
            EXPECT_EQ(tree.largestFiles().front().folder, budget > 0 ? paths.at(wide) : 0u);
        }
    }
}

TEST(FolderTreeTest, HardLinkedFileIsInTheTreeOnceAsTheCountCountsIt)
{
    BreakdownTree fixture(true);
    const Kept kept = CountKeeping(fixture.top, 8);
    // Whatever the count makes of the two names, the tree makes the same, and every file is in
    // exactly one folder's own files.
    measure::TreeFigures sumOfOwn;
    for (measure::FolderTree::Index i = 0; i < kept.tree.size(); ++i)
        sumOfOwn += kept.tree.ownFiles(i);
    EXPECT_EQ(sumOfOwn, kept.tree.node(0).figures);
    EXPECT_EQ(sumOfOwn.lengthBytes, kept.totals.lengthBytes);
    EXPECT_EQ(sumOfOwn.files, kept.totals.files);
    // The file of two names is one file of the row, in the folder where the count met it first.
    EXPECT_EQ(kept.totals.files, 2 + 4 + 1 + 60 * 30 + 1);
    const int64_t linkedIn = kept.tree.ownFiles(ByPath(kept.tree).at(fixture.top + "/a")).files +
                             kept.tree.ownFiles(ByPath(kept.tree).at(fixture.top + "/many/s0")).files;
    EXPECT_EQ(linkedIn, 1 + 30 + 1);
}

TEST(FolderTreeTest, AFolderThatCannotBeOpenedIsKeptAsOneAndCountsAsUnreadableAbove)
{
    BreakdownTree fixture;
    const std::string locked = fixture.top + "/a/b/locked";
    MakeFolder(locked);
    WriteFile(locked + "/secret", 4000);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // As an unprivileged user: root reads any folder.
    const std::optional<std::string> result = RunInChild(
        [&] {
            const Kept kept = CountKeeping(fixture.top, 4);
            const auto paths = ByPath(kept.tree);
            std::ostringstream out;
            const auto& at = kept.tree.node(paths.at(locked));
            out << kept.tree.notOpened(paths.at(locked)) << ' ' << at.figures.unreadableFolders << ' '
                << at.figures.files << ' '
                << kept.tree.node(paths.at(fixture.top + "/a")).figures.unreadableFolders << ' '
                << kept.tree.node(0).figures.unreadableFolders << ' ' << kept.totals.unreadableFolders << ' '
                << kept.tree.node(paths.at(fixture.top + "/many")).figures.unreadableFolders;
            const Kept lockedTop = CountKeeping(locked, 1);
            out << ' ' << lockedTop.tree.size() << ' ' << lockedTop.tree.notOpened(0);
            return out.str();
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    EXPECT_EQ(*result, "1 1 0 1 1 1 0 1 1");
}

TEST(FolderTreeTest, PastTheBudgetTheUpperLevelsAreKeptWithTheFiguresOfEverythingBelow)
{
    BreakdownTree fixture;
    const Kept whole = CountKeeping(fixture.top, 1);
    const auto wholeBytes = static_cast<int64_t>(whole.tree.folderBytes());
    struct Case {
        int64_t budget;
        int deepestAtMost;
    };
    // One folder short: the deepest level goes (the count may have left out more on its way);
    // room for a few; none at all: the top alone.
    for (const Case c : {Case{wholeBytes - 1, 3}, Case{1000, 4}, Case{0, 0}}) {
        for (const int walkers : {1, 8}) {
            SCOPED_TRACE("budget " + std::to_string(c.budget) + ", " + std::to_string(walkers) + " walkers");
            const Kept kept = CountKeeping(fixture.top, walkers, c.budget);
            const measure::FolderTree& tree = kept.tree;
            EXPECT_TRUE(tree.trimmed());
            EXPECT_GE(tree.size(), 1u);
            EXPECT_LT(tree.size(), whole.tree.size());
            EXPECT_LE(static_cast<int64_t>(tree.folderBytes()), std::max<int64_t>(c.budget, 64));
            EXPECT_EQ(tree.node(0).figures, whole.tree.node(0).figures);
            int deepest = 0;
            bool notKeptSaid = false;
            for (measure::FolderTree::Index i = 0; i < tree.size(); ++i) {
                deepest = std::max(deepest, tree.depth(i));
                // A kept folder has the figures of its whole tree, counted or not below it.
                EXPECT_EQ(tree.node(i).figures, CountedAlone(tree.path(i))) << tree.path(i);
                notKeptSaid = notKeptSaid || !tree.childrenKept(i);
            }
            EXPECT_TRUE(notKeptSaid);
            EXPECT_LE(deepest, c.deepestAtMost);
            // Every largest file is still found by its path from a kept folder.
            for (const measure::KeptFile& file : tree.largestFiles()) {
                ASSERT_LT(file.folder, tree.size());
                struct stat st {};
                EXPECT_EQ(::lstat(tree.path(file).c_str(), &st), 0) << tree.path(file);
                EXPECT_EQ(st.st_size, file.lengthBytes) << tree.path(file);
            }
        }
    }
}

}  // namespace
