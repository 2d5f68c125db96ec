/*
 * Checks the text lines that a folder listing produces, with names only and with length and time
 * added. Each listing test builds a temporary tree with fixed lengths and stamps, lets
 * ListFolderFiles fill a LineBuffer and compares the lines with literal text. The expected times
 * depend on process-wide state, the time zone and the regional locale, so both are set before a
 * listing is made. The last test leaves files out and checks the stamp conversion directly.
 */
#include "measure/DosTime.h"
#include "measure_fixture.h"
#include "platform/Regional.h"
#include "report/FileList.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace measure_test;

namespace {

// The cast comes before the shift because 5 << 30 does not fit in an int. The result, 5368709120,
// is also beyond an unsigned 32-bit length.
constexpr int64_t kFiveGiB = int64_t(5) << 30;

class FileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The zone must be in place before a test body runs, since its table calls LocalTime while
        // being built.
        PinTimeZone();
        platform::SetRegionalLocale(QLocale(QStringLiteral("ja_JP")));
    }
    void TearDown() override { platform::ClearRegionalLocale(); }
};

TEST_F(FileListTest, LinesInBothForms)
{
    TempTree temp;
    MakeFolder(temp / "a");
    MakeFolder(temp / "a/b");
    MakeFolder(temp / "empty");
    const struct {
        const char* name;
        int64_t length;
        time_t modified;
        // Seconds are rounded down to even ones, 9:05:07 giving 9:05:06. A time of exactly
        // midnight is left out, which is also why the 1970 file, clamped to the start of 1980,
        // shows a date alone. The last name holds a quote, a backslash, a newline and a byte that
        // is not valid UTF-8, and must come back unchanged.
        const char* details;  // what follows the path in the detailed line
    } files[] = {
        {"a/big", kFiveGiB, LocalTime(2008, 11, 30, 9, 5, 7), ", 5368709120, 2008/11/30 9:05:06"},
        {"a/b/empty", 0, LocalTime(2008, 11, 30, 23, 59, 59), ", 0, 2008/11/30 23:59:58"},
        {"a/b/midnight", 7, LocalTime(2008, 11, 30, 0, 0, 0), ", 7, 2008/11/30"},
        {"old", 3, LocalTime(1970, 1, 2, 12, 0, 0), ", 3, 1980/01/01"},
        {"far", 4, LocalTime(2200, 6, 1, 12, 0, 0), ", 4, 2107/12/31 23:59:58"},
        {"a b\"\\\n\xff", 5, LocalTime(2024, 2, 29, 13, 45, 10), ", 5, 2024/02/29 13:45:10"},
    };
    std::vector<std::string> plain, detailed;
    for (const auto& f : files) {
        if (f.length == kFiveGiB)
            WriteFile(temp / f.name, f.length, kSparse);
        else
            WriteFile(temp / f.name, f.length);
        SetModified(temp / f.name, f.modified);
        plain.push_back(temp / f.name);
        detailed.push_back(temp / f.name + f.details);
    }

    // The same tree is listed twice, so the two forms must agree on the files. The folders,
    // including the empty one, must add no line of their own.
    for (const bool details : {false, true}) {
        measure::LineBuffer listed;
        EntryControl goOn;
        report::ListFolderFiles(temp.root(), listed, report::FileLineFormat{[&] { return details; }}, goOn);
        std::vector<std::string> lines = LinesOf(listed);
        // A folder's entries come in no fixed order, so both sides are sorted before comparing.
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected = details ? detailed : plain;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected) << (details ? "details" : "names only");
    }
}

// Instants around Berlin's daylight-saving changes of 2024, midnight and the clamps, in
// three locales: the time text comes from the local fields alone.
TEST(FileListTimeTest, TextsInThreeLocalesAcrossDaylightSaving)
{
    ScopedTimeZone berlin("Europe/Berlin");
    TempTree temp;
    // The stamps are plain epoch seconds because a local time cannot name them all: 2:30:00 on
    // 2024/10/27 happens twice, at 1729989000 and 3600 seconds later, and both must give the same
    // text.
    const struct {
        const char* name;
        time_t modified;
        const char* ja;
        const char* en;
        const char* de;
    } files[] = {
        {"a-midnight", 1227999600, "2008/11/30", "11/30/08", "30.11.08"},
        {"b-morning", 1228032307, "2008/11/30 9:05:06", "11/30/08 9:05:06 AM", "30.11.08 09:05:06"},
        {"c-afternoon", 1709210710, "2024/02/29 13:45:10", "2/29/24 1:45:10 PM", "29.02.24 13:45:10"},
        // 01:59:59 CET, then 03:00:00 CEST: the hour between does not exist.
        {"d-before-gap", 1711846799, "2024/03/31 1:59:58", "3/31/24 1:59:58 AM", "31.03.24 01:59:58"},
        {"e-after-gap", 1711846800, "2024/03/31 3:00:00", "3/31/24 3:00:00 AM", "31.03.24 03:00:00"},
        // 02:30:00 twice: CEST, then CET an hour later.
        {"f-overlap-summer", 1729989000, "2024/10/27 2:30:00", "10/27/24 2:30:00 AM", "27.10.24 02:30:00"},
        {"g-overlap-winter", 1729992600, "2024/10/27 2:30:00", "10/27/24 2:30:00 AM", "27.10.24 02:30:00"},
        {"h-before-1980", time_t{86400} * 365, "1980/01/01", "1/1/80", "01.01.80"},
        {"i-after-2107", 7258118400, "2107/12/31 23:59:58", "12/31/07 11:59:58 PM", "31.12.07 23:59:58"},
    };
    for (const auto& f : files) {
        WriteFile(temp / f.name, 1);
        SetModified(temp / f.name, f.modified);
    }
    // The files are stamped once and only the locale changes between rounds, so a difference in
    // the text comes from formatting alone.
    for (const char* locale : {"ja_JP", "en_US", "de_DE"}) {
        platform::SetRegionalLocale(QLocale(QString::fromLatin1(locale)));
        measure::LineBuffer listed;
        EntryControl goOn;
        report::ListFolderFiles(temp.root(), listed, report::FileLineFormat{[] { return true; }}, goOn);
        std::vector<std::string> lines = LinesOf(listed);
        std::sort(lines.begin(), lines.end());
        std::vector<std::string> expected;
        for (const auto& f : files) {
            // The first letter of the locale name selects the column: j, e, and otherwise the
            // German one.
            const std::string_view text = locale[0] == 'j' ? f.ja : locale[0] == 'e' ? f.en : f.de;
            expected.push_back(temp / f.name + ", 1, " + std::string(text));
        }
        EXPECT_EQ(lines, expected) << locale;
    }
    platform::ClearRegionalLocale();
}

TEST_F(FileListTest, OptionChangedDuringTheWalkHoldsFromTheNextFile)
{
    TempTree temp;
    for (const char* name : {"p", "q", "r", "s"})
        WriteFile(temp / name, 1);
    measure::LineBuffer lines;
    bool details = false;
    EntryControl pump([&] {
        if (lines.size() == 2)
            details = true;  // as if the user chose "詳細あり" while the walk ran
    });
    report::ListFolderFiles(temp.root(), lines, report::FileLineFormat{[&] { return details; }}, pump);
    // Stops here on a wrong count, as the loop below would pass without checking anything on an
    // empty buffer.
    ASSERT_EQ(lines.size(), 4u);
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find(", 1, ") != std::string::npos, i >= 2) << lines[i];
}

TEST(DosTimeTest, LocalStampsAtTwoSecondsClampedTo1980Through2107)
{
    // Pinned before the table, whose LocalTime calls read the zone. The 0 entry is 9:00 on 1
    // January 1970 in Japan and must clamp to the first DOS instant.
    PinTimeZone();
    const struct {
        time_t when;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {LocalTime(2008, 11, 30, 9, 5, 7), 2008, 11, 30, 9, 5, 6},
        {LocalTime(1980, 1, 1, 0, 0, 0), 1980, 1, 1, 0, 0, 0},
        {LocalTime(2107, 12, 31, 23, 59, 59), 2107, 12, 31, 23, 59, 58},
        {0, 1980, 1, 1, 0, 0, 0},
        {LocalTime(1979, 12, 31, 23, 59, 59), 1980, 1, 1, 0, 0, 0},
        {LocalTime(2108, 1, 1, 0, 0, 0), 2107, 12, 31, 23, 59, 58},
    };
    for (const auto& c : cases) {
        // The stamp goes to DOS form and back, so the comparison shows what that form keeps:
        // 23:59:59 at the end of 2107 returns as 23:59:58, the same value that the first second of
        // 2108 clamps to.
        const QDateTime local = measure::LocalDateTimeFromDos(measure::DosStampFromUnix(c.when));
        EXPECT_EQ(local, QDateTime(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second)))
            << c.when;
    }
}

}  // namespace
