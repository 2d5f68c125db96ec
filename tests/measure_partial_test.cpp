// Trees that cannot be counted whole, and trees that only look as if they could not: entries
// that cannot be examined, listings that fail part way, folders that go during the count,
// mounts inside the tree, bind mounts that lead back up, sums too large to hold.
#include "measure/CountFolder.h"
#include "measure/Walk.h"
#include "measure_fixture.h"
#include "platform/UniqueFd.h"
#include "report/FileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace measure_test;

namespace {

measure::CountTotals CountOf(const std::string& folder, int walkers = 1)
{
    measure::CountWalkers pool(walkers);
    EntryControl goOn;
    return measure::CountFolder(folder, goOn, &pool);
}

// What the one-thread walk tells its sink.
struct Notices : measure::FileSink {
    void fileFound(const measure::WalkedFile&) override { ++files; }
    void folderNotRead(std::string_view, bool, measure::Refusal) override { ++notRead; }
    void entryNotExamined(std::string_view, measure::Refusal) override { ++notExamined; }
    void folderChanged(std::string_view) override { ++changed; }
    int64_t files = 0;
    int notRead = 0;
    int notExamined = 0;
    int changed = 0;
};

Notices WalkOf(const std::string& folder)
{
    Notices notices;
    EntryControl goOn;
    measure::Walk(folder, notices, goOn);
    return notices;
}

std::string Serialise(const measure::CountTotals& t)
{
    std::ostringstream out;
    out << t.lengthBytes << ' ' << t.files << ' ' << t.unreadableFolders << ' ' << t.unexaminedEntries << ' '
        << t.changedDuringCount << ' ' << t.saturated << ' ';
    return out.str();
}

measure::CountTotals ParseTotals(std::istream& in)
{
    measure::CountTotals t;
    in >> t.lengthBytes >> t.files >> t.unreadableFolders >> t.unexaminedEntries >> t.changedDuringCount >>
        t.saturated;
    return t;
}

// A folder of mode 444 can be listed but its entries not examined; one of mode 644 the same,
// and its subfolder cannot be opened. As an ordinary user their files are not counted, and
// the row says so: it is not whole, never a row of fewer files passing for all of them.
TEST(PartialCountTest, EntriesThatCannotBeExaminedMakeTheRowPartial)
{
    TempTree temp;
    MakeFolder(temp / "row");
    WriteFile(temp / "row/plain", 10);
    MakeFolder(temp / "row/listed-only");
    WriteFile(temp / "row/listed-only/a", 50000);
    WriteFile(temp / "row/listed-only/b", 50006);
    MakeFolder(temp / "row/not-entered");
    WriteFile(temp / "row/not-entered/f", 7);
    MakeFolder(temp / "row/not-entered/sub");
    WriteFile(temp / "row/not-entered/sub/g", 9);
    ASSERT_EQ(::chmod((temp / "row/listed-only").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((temp / "row/not-entered").c_str(), 0644), 0);

    const std::optional<std::string> result = RunInChild(
        [&] {
            std::ostringstream out;
            for (const int walkers : {1, 4})
                out << Serialise(CountOf(temp / "row", walkers))
                    << Serialise(CountOf(temp / "row/listed-only", walkers));
            const Notices walked = WalkOf(temp / "row");
            out << walked.files << ' ' << walked.notRead << ' ' << walked.notExamined << ' '
                << walked.changed;
            return out.str();
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    std::istringstream in(*result);
    for (const int walkers : {1, 4}) {
        SCOPED_TRACE(std::to_string(walkers) + " walkers");
        const measure::CountTotals row = ParseTotals(in);
        const measure::CountTotals listedOnly = ParseTotals(in);
        EXPECT_EQ(row.lengthBytes, 10);
        EXPECT_EQ(row.files, 1);
        EXPECT_EQ(row.unexaminedEntries, 3) << "a and b, and f";
        EXPECT_EQ(row.unreadableFolders, 1) << "sub";
        EXPECT_FALSE(row.whole());
        EXPECT_EQ(listedOnly.files, 0);
        EXPECT_EQ(listedOnly.unexaminedEntries, 2);
        EXPECT_FALSE(listedOnly.whole());
    }
    int64_t files = -1;
    int notRead = -1, notExamined = -1, changed = -1;
    in >> files >> notRead >> notExamined >> changed;
    EXPECT_EQ(files, 1);
    EXPECT_EQ(notRead, 1);
    EXPECT_EQ(notExamined, 3);
    EXPECT_EQ(changed, 0);
}

// Faults the kernel cannot be made to show: strace makes the listing of one folder of a
// thousand files fail part way, or the examination of its files, in a count and in the walk.
TEST(PartialCountTest, AListingOrExaminationThatFailsPartWayMakesTheRowPartial)
{
    if (!Capture({"strace", "-V"}))
        GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    TempTree temp;
    const std::string folder = temp / "many";
    MakeFolder(folder);
    // Long names, so that the listing takes several reads.
    for (int i = 0; i < 1000; ++i)
        WriteFile(folder + "/a-file-with-a-name-long-enough-to-fill-the-reads-quickly-" + std::to_string(i),
                  1);
    const struct {
        const char* inject;
        bool listingFails;  // else the examinations fail
    } cases[] = {
        {"getdents64:error=EIO:when=2", true},
        {"newfstatat:error=EIO:when=3+", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inject);
        for (const char* mode : {"count", "list"}) {
            SCOPED_TRACE(mode);
            const std::optional<std::string> out =
                // The leak check cannot run under a tracer (sanitized builds).
                Capture({"strace", "-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P",
                         folder, "-e", std::string("inject=") + c.inject, MORVIK_COUNT_PROBE, mode, folder});
            ASSERT_TRUE(out && !out->empty()) << "the probe did not run";
            std::istringstream in(*out);
            std::string kind;
            in >> kind;
            ASSERT_EQ(kind, mode) << *out;
            int64_t files = 0;
            int notRead = 0, notExamined = 0, changed = 0;
            if (kind == "count") {
                int64_t length = -1, disk = -1;
                int saturated = -1;
                in >> length >> disk >> files >> notRead >> notExamined >> changed >> saturated;
                EXPECT_EQ(length, files);
                EXPECT_EQ(saturated, 0);
            } else {
                in >> files >> notRead >> notExamined >> changed;
            }
            EXPECT_LT(files, 1000);
            EXPECT_EQ(changed, 0);
            if (c.listingFails) {
                EXPECT_GT(files, 0) << "what was listed before the error counts";
                EXPECT_EQ(notRead, 1);
                EXPECT_EQ(notExamined, 0);
            } else {
                EXPECT_EQ(notRead, 0);
                EXPECT_GT(notExamined, 0);
                EXPECT_EQ(files + notExamined, 1000);
            }
        }
        // The file list names the folder and why it is not all there.
        const std::optional<std::string> out = Capture(
            {"strace", "-f", "-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P", folder,
             "-e", std::string("inject=") + c.inject, MORVIK_COUNT_PROBE, "filelist", folder});
        ASSERT_TRUE(out) << "the probe did not run";
        EXPECT_NE(out->find("\n" + folder +
                            (c.listingFails ? " ※ 最後まで読み取れません（読み取りエラー）\n"
                                            : " ※ 調べられない項目が ")),
                  std::string::npos)
            << *out;
        EXPECT_EQ(c.listingFails, out->find("個あります（読み取りエラー）") == std::string::npos) << *out;
    }
}

// The file list names each folder it could not list whole, and why, in a line where that
// folder's files would be; a tree listed whole gets no such line.
TEST(PartialCountTest, TheFileListNamesEachFolderItCouldNotListWhole)
{
    TempTree temp;
    const std::string row = temp / "row";
    MakeFolder(row);
    WriteFile(row + "/plain", 10);
    MakeFolder(row + "/locked");
    WriteFile(row + "/locked/f", 5);
    MakeFolder(row + "/listed-only");
    WriteFile(row + "/listed-only/a", 1);
    WriteFile(row + "/listed-only/b", 2);
    MakeFolder(temp / "whole");
    WriteFile(temp / "whole/f", 1);
    ASSERT_EQ(::chmod((row + "/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((row + "/listed-only").c_str(), 0444), 0);

    const std::optional<std::string> result = RunInChild(
        [&] {
            std::string out;
            for (const std::string& folder : {row, temp / "whole"}) {
                measure::LineBuffer lines;
                EntryControl goOn;
                QList<QByteArray> notes;
                report::ListFolderFiles(folder, lines, report::FileLineFormat{[] { return true; }}, goOn,
                                        &notes);
                std::sort(notes.begin(), notes.end());
                out += std::to_string(lines.size()) + '\n';
                for (const QByteArray& note : notes)
                    out += note.toStdString() + '\n';
            }
            return out;
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    EXPECT_EQ(*result, "1\n" + row +
                           "/listed-only ※ 調べられない項目が 2 個あります（アクセス権がありません）\n" +
                           row +
                           "/locked ※ 読み取れません（アクセス権がありません）\n"
                           "1\n");
}

// A row whose folder is gone when its count begins (moved away since the table listed it)
// is one that changed during the count, not a row of nothing.
TEST(PartialCountTest, ARowGoneBeforeItsCountIsMarkedAsChanged)
{
    TempTree temp;
    MakeFolder(temp / "moved");
    WriteFile(temp / "moved/f", 100);
    ASSERT_EQ(::rename((temp / "moved").c_str(), (temp / "elsewhere").c_str()), 0);
    const measure::CountTotals totals = CountOf(temp / "moved");
    EXPECT_EQ(totals.files, 0);
    EXPECT_TRUE(totals.changedDuringCount);
    EXPECT_FALSE(totals.whole());
    EXPECT_EQ(WalkOf(temp / "moved").changed, 1);
    EXPECT_TRUE(CountOf(temp / "elsewhere").whole());
}

// Mounts made for a test, taken away again before the tree is removed; the test is skipped
// where it may not mount (not root, or a container that forbids it).
class Mounts {
public:
    Mounts() = default;
    ~Mounts()
    {
        for (auto it = points_.rbegin(); it != points_.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
    }
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;

    // An empty text when mounted, else why not.
    std::string mount(const char* source, const std::string& point, const char* type, unsigned long flags)
    {
        if (::geteuid() != 0)
            return "mounts need root";
        if (::mount(source, point.c_str(), type, flags, nullptr) != 0)
            return std::string("mount ") + (type != nullptr ? type : "--bind") + ": " + std::strerror(errno);
        points_.push_back(point);
        return {};
    }

private:
    std::vector<std::string> points_;
};

// ramfs and tmpfs hold files: a mount of either inside a row is counted as any folder is.
TEST(PartialCountTest, RamfsAndTmpfsMountsInsideARowAreCounted)
{
    TempTree temp;
    Mounts mounts;
    MakeFolder(temp / "row");
    WriteFile(temp / "row/f", 1000);
    for (const char* type : {"ramfs", "tmpfs"}) {
        const std::string point = temp / "row/" + type;
        MakeFolder(point);
        if (const std::string why = mounts.mount("none", point, type, 0); !why.empty())
            GTEST_SKIP() << why;
        WriteFile(point + "/data", 204800);
        MakeFolder(point + "/sub");
        WriteFile(point + "/sub/more", 5);
    }
    const Totals found = FindTotals(temp / "row");
    ASSERT_EQ(found.files, 5);
    for (const int walkers : {1, 4}) {
        const measure::CountTotals counted = CountOf(temp / "row", walkers);
        EXPECT_EQ(counted.lengthBytes, found.bytes) << walkers << " walkers";
        EXPECT_EQ(counted.diskBytes, found.disk) << walkers << " walkers";
        EXPECT_EQ(counted.files, found.files) << walkers << " walkers";
        EXPECT_TRUE(counted.whole());
    }
    EXPECT_EQ(WalkOf(temp / "row").files, 5);
}

// A folder bound onto a folder inside itself is met again below itself: it is walked once, as
// find and du walk it, right below the row's top and deeper down.
TEST(PartialCountTest, AFolderMetAgainThroughABindMountIsNotWalkedTwice)
{
    TempTree temp;
    Mounts mounts;
    MakeFolder(temp / "row");
    WriteFile(temp / "row/f", 4096);
    MakeFolder(temp / "row/b");
    MakeFolder(temp / "row/x");
    MakeFolder(temp / "row/x/y");
    WriteFile(temp / "row/x/g", 10);
    for (const char* point : {"row/b", "row/x/y"}) {
        if (const std::string why = mounts.mount((temp / "row").c_str(), temp / point, nullptr, MS_BIND);
            !why.empty())
            GTEST_SKIP() << why;
    }
    for (const int walkers : {1, 4}) {
        const measure::CountTotals counted = CountOf(temp / "row", walkers);
        EXPECT_EQ(counted.files, 2) << walkers << " walkers";
        EXPECT_EQ(counted.lengthBytes, 4096 + 10) << walkers << " walkers";
        EXPECT_TRUE(counted.whole());
    }
    const Notices walked = WalkOf(temp / "row");
    EXPECT_EQ(walked.files, 2);
    EXPECT_EQ(walked.notRead + walked.changed, 0);
}

// Two sparse files of the largest length a file may have: the sum stops at the largest figure
// a count holds and says so, in place of overflowing.
TEST(PartialCountTest, ASumTooLargeToHoldSaturatesAndSaysSo)
{
    TempTree temp;
    Mounts mounts;
    // tmpfs takes files of any length; most disk file systems stop far below.
    MakeFolder(temp / "huge");
    if (const std::string why = mounts.mount("none", temp / "huge", "tmpfs", 0); !why.empty())
        GTEST_SKIP() << why;
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    for (const char* name : {"a", "b"}) {
        const platform::UniqueFd fd(
            ::open((temp / "huge/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_TRUE(fd.valid());
        if (::ftruncate(fd.get(), kLargest) != 0)
            GTEST_SKIP() << "tmpfs refuses a file of 2^63-1 bytes: " << std::strerror(errno);
    }
    WriteFile(temp / "huge/c", 100);
    for (const int walkers : {1, 4}) {
        const measure::CountTotals counted = CountOf(temp / "huge", walkers);
        EXPECT_EQ(counted.lengthBytes, kLargest) << walkers << " walkers";
        EXPECT_TRUE(counted.saturated);
        EXPECT_FALSE(counted.whole());
        EXPECT_EQ(counted.files, 3);
        EXPECT_LT(counted.diskBytes, 1 << 20) << "the holes take no room";
    }
}

}  // namespace
