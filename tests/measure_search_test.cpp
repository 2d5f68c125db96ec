#include "measure/DirSearch.h"
#include "measure/DosTime.h"
#include "measure_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

using namespace measure_test;
using measure::DirEntry;

namespace {

// Every entry a search gives, in its order.
std::vector<DirEntry> Search(const std::string& pattern, uint32_t mask)
{
    std::vector<DirEntry> entries;
    measure::DirSearch search;
    DirEntry entry;
    // The entry from Start is stored before Next overwrites it. A Start that fails gives an empty
    // list, so callers check the size before they index.
    for (int code = search.Start(pattern, mask, entry); code == measure::kSearchOk; code = search.Next(entry))
        entries.push_back(entry);
    return entries;
}

std::vector<std::string> NamesOf(const std::vector<DirEntry>& entries)
{
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const DirEntry& e : entries)
        names.push_back(e.name);
    return names;
}

TEST(DirSearchTest, MaskPassesOverHiddenEntriesUnlessItHoldsTheHiddenBit)
{
    TempTree temp;
    WriteFile(temp / ".one", 1);
    WriteFile(temp / ".two", 1);
    MakeFolder(temp / ".dir");
    const struct {
        uint32_t mask;
        std::vector<std::string> names;
    } cases[] = {
        {measure::kMaskDirectories, {".", ".."}},
        {measure::kMaskAll, {".", "..", ".dir", ".one", ".two"}},
    };
    for (const auto& c : cases) {
        // ".dir" is a directory, yet kMaskDirectories leaves it out because it is hidden; "." and
        // ".." come under both masks although they begin with a dot.
        std::vector<std::string> names = NamesOf(Search(temp.root() + "/*.*", c.mask));
        // Sorting from begin() + 2 needs at least two names.
        ASSERT_GE(names.size(), 2u);
        std::sort(names.begin() + 2, names.end());  // "." and ".." first, the rest in any order
        EXPECT_EQ(names, c.names) << c.mask;
    }
}

TEST(DirSearchTest, EntriesCarryAttributesLengthAndStamp)
{
    // Comes before the stamp is made, so that LocalTime and the conversion back use one time zone.
    PinTimeZone();
    TempTree temp;
    MakeFolder(temp / "dir");
    WriteFile(temp / "ro", 10);
    ASSERT_EQ(::chmod((temp / "ro").c_str(), 0444), 0);
    WriteFile(temp / "big", (int64_t(5) << 30) + 7, kSparse);
    // The link leads to a folder, so following it would wrongly show kDirectory; its length 3 is
    // that of the text "dir".
    ASSERT_EQ(::symlink("dir", (temp / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0644), 0);
    WriteFile(temp / ".hid", 3);
    // These bytes are not valid UTF-8, and the name must come back byte for byte.
    WriteFile(temp / "\x83\x65", 4);
    SetModified(temp / "big", LocalTime(2008, 11, 30, 9, 5, 7));

    const std::vector<DirEntry> entries = Search(temp.root() + "/*.*", measure::kMaskAll);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, ".");
    EXPECT_EQ(entries[1].name, "..");
    std::map<std::string, DirEntry> byName;
    for (const DirEntry& e : entries)
        byName[e.name] = e;

    const struct {
        const char* name;
        uint32_t attributes;
        uint32_t sizeHigh, sizeLow;
    } cases[] = {
        {".", measure::kDirectory, 0, 4096},
        {"dir", measure::kDirectory, 0, 4096},
        {"ro", measure::kReadOnly, 0, 10},
        {"big", 0, 1, (1u << 30) + 7},
        {"link", 0, 0, 3},  // a link is never a directory: its own length
        {"fifo", 0, 0, 0},
        {".hid", measure::kHidden, 0, 3},
        {"\x83\x65", 0, 0, 4},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(byName.count(c.name), 1u) << c.name;
        const DirEntry& e = byName[c.name];
        EXPECT_EQ(e.attributes, c.attributes) << c.name;
        // A directory's own size depends on the file system, so the 4096 in the table is not
        // compared.
        if (!e.isDirectory()) {
            EXPECT_EQ(e.sizeHigh, c.sizeHigh) << c.name;
            EXPECT_EQ(e.sizeLow, c.sizeLow) << c.name;
        }
    }
    const measure::DosStamp stamp{byName["big"].dosDate, byName["big"].dosTime};
    // DOS times count in steps of two seconds: 9:05:07 is read back as 9:05:06.
    EXPECT_EQ(measure::LocalDateTimeFromDos(stamp), QDateTime(QDate(2008, 11, 30), QTime(9, 5, 6)));
    EXPECT_EQ(byName["big"].length(), (int64_t(5) << 30) + 7);
}

TEST(DirSearchTest, FailedStartLeavesNothingOpenAndCloseIsHarmless)
{
    TempTree temp;
    const int descriptors = OpenDescriptorCount();
    // A missing folder and a path without a pattern must fail; only the last one opens.
    for (const std::string& pattern : {temp / "missing/*.*", temp.root(), temp.root() + "/*.*"}) {
        measure::DirSearch search;
        DirEntry entry;
        const int code = search.Start(pattern, measure::kMaskAll, entry);
        EXPECT_EQ(code == measure::kSearchOk, pattern == temp.root() + "/*.*") << pattern;
        EXPECT_EQ(search.isOpen(), code == measure::kSearchOk) << pattern;
        search.Close();
        search.Close();
        EXPECT_FALSE(search.isOpen());
        EXPECT_EQ(search.Next(entry), measure::kSearchEnd);
    }
    // Each search has gone out of scope by now, so a descriptor left open by any of the three
    // would show here.
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(DirSearchTest, EmptyFolderPatternListsTheRoot)
{
    const std::vector<std::string> names = NamesOf(Search("/*.*", measure::kMaskDirectories));
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], ".");
    EXPECT_NE(std::find(names.begin(), names.end(), "usr"), names.end());
}

// A folder is of use when it can be opened, listed and entered; as an ordinary user, one of
// mode 0 cannot be opened and one of mode 644 cannot be entered.
TEST(DirSearchTest, AFolderThatCannotBeListedOrEnteredCannotBeRead)
{
    TempTree temp;
    const struct {
        const char* name;
        mode_t mode;
        bool readable;
    } cases[] = {{"open", 0755, true},
                 {"closed", 0, false},
                 {"listed-only", 0644, false},
                 {"not-writable", 0555, true}};
    for (const auto& c : cases) {
        MakeFolder(temp / c.name);
        // Written before chmod, since an ordinary user could not create it under mode 0 or 0555.
        WriteFile(temp / c.name + "/f", 1);
        ASSERT_EQ(::chmod((temp / c.name).c_str(), c.mode), 0);
    }
    const std::optional<std::string> result = RunInChild(
        [&] {
            std::string out;
            for (const auto& c : cases)
                out += measure::CanReadFolder(temp / c.name) ? '1' : '0';
            return out + (measure::CanReadFolder(temp / "missing") ? '1' : '0');
        },
        1024);
    ASSERT_TRUE(result) << "the child failed or hung";
    // One digit for each case in table order, then 0 for the missing folder.
    EXPECT_EQ(*result, "10010");
}

}  // namespace
