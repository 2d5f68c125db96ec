// The pieces of the folder table that need no window: number text, the size key, marks and
// their images, paths.
#include "platform/Regional.h"
#include "report/NumberText.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/FolderLabel.h"
#include "ui/FolderTable.h"
#include "ui/MarkImages.h"

#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <climits>
#include <cmath>
#include <unistd.h>

namespace {

// Fixture for tests whose expected text has Japanese separators. The locale is cleared after each
// test so that the setting does not reach the tests that follow.
class JapaneseSettings : public ::testing::Test {
protected:
    void SetUp() override { platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan)); }
    void TearDown() override { platform::ClearRegionalLocale(); }
};

using NumberTextTest = JapaneseSettings;

// Each case divides the value by two to the power of the shift, rounds to the given decimals,
// groups the digits and pads on the left to the width. A width of 0 means no padding.
TEST_F(NumberTextTest, WritesExactRoundedQuotientGroupedAndPadded)
{
    constexpr int64_t kTiB12 = 12LL << 40;
    // The extremes guard the arithmetic: INT64_MIN has no positive counterpart in 64 bits, so its
    // sign cannot simply be flipped, and INT64_MAX over 2^30 falls just short of 8,589,934,592 and
    // must round up to it. Near zero, -512 / 1,024 is -0.5 and becomes -1, while -511 rounds to a
    // plain 0.
    const struct {
        int64_t value;
        int shift, width, decimals;
        const char* text;
    } cases[] = {
        // A row of 1,536 bytes and 3 files.
        {1536, 0, 15, 0, "          1,536"},
        {1536, 10, 11, 0, "          2"},
        {1536, 20, 7, 0, "      0"},
        {1536, 30, 6, 2, "  0.00"},
        {3, 0, 8, 0, "       3"},
        // 134,217,728 bytes: 0.125 GB rounds up to 0.13.
        {134217728, 0, 15, 0, "    134,217,728"},
        {134217728, 10, 11, 0, "    131,072"},
        {134217728, 20, 7, 0, "    128"},
        {134217728, 30, 6, 2, "  0.13"},
        // Fills every field exactly.
        {123456789012, 0, 15, 0, "123,456,789,012"},
        {123456789012, 10, 11, 0, "120,563,271"},
        {123456789012, 20, 7, 0, "117,738"},
        {123456789012, 30, 6, 2, "114.98"},
        {45678, 0, 8, 0, "  45,678"},
        // Wider than its field: written whole.
        {kTiB12, 30, 6, 2, "12,288.00"},
        // Halves away from zero, below them down.
        {2560, 10, 11, 0, "          3"},
        {2559, 10, 0, 0, "2"},
        {-2560, 10, 0, 0, "-3"},
        // A negative value that rounds to zero has no sign.
        {-511, 10, 0, 0, "0"},
        {-1, 30, 6, 2, "  0.00"},
        {-512, 10, 0, 0, "-1"},
        {0, 0, 15, 0, "              0"},
        {INT64_MIN, 0, 0, 0, "-9,223,372,036,854,775,808"},
        {INT64_MAX, 30, 0, 2, "8,589,934,592.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(report::GroupedNumberText(c.value, c.shift, c.width, c.decimals), QString::fromUtf8(c.text))
            << c.value << " >> " << c.shift;
    }
}

// German swaps the two separators, a point for groups and a comma for decimals. The plain form
// drops the grouping but keeps the decimal comma of the locale.
TEST(NumberTextGermanTest, SeparatorsFollowTheLocale)
{
    platform::SetRegionalLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(report::GroupedNumberText(123456789012, 0, 15, 0), QStringLiteral("123.456.789.012"));
    EXPECT_EQ(report::GroupedNumberText(123456789012, 30, 6, 2), QStringLiteral("114,98"));
    EXPECT_EQ(report::PlainNumberText(123456789012, 0, 0), QStringLiteral("123456789012"));
    EXPECT_EQ(report::PlainNumberText(134217728, 30, 2), QStringLiteral("0,13"));
    EXPECT_EQ(report::PlainNumberText(2048, 30, 2), QStringLiteral("0,00"));
    // This test has no fixture to restore the locale, so it clears the setting itself.
    platform::ClearRegionalLocale();
}

// The size orderings' key is the KB figure as the cell rounds it.
TEST(SizeKeyTest, BytesRoundToTheKbFigureShown)
{
    // For INT64_MAX the division gives 2^53 - 1 with a remainder of 1,023, which rounds up to
    // 2^53. Adding 512 before dividing would overflow here.
    const std::pair<int64_t, int64_t> cases[] = {
        {0, 0}, {511, 0}, {512, 1}, {1536, 2}, {2047, 2}, {2560, 3}, {INT64_MAX, INT64_MAX / 1024 + 1}};
    for (const auto& [bytes, kb] : cases) {
        EXPECT_EQ(report::SizeKeyOf(bytes), kb) << bytes;
        // Ties the key to the visible text: the bytes shown in KB must read the same as the key
        // written out, or rows would seem out of order against their cells.
        EXPECT_EQ(report::GroupedNumberText(bytes, 10, 0, 0), report::GroupedNumberText(kb, 0, 0, 0))
            << bytes;
    }
    // A row without a size has no key, which keeps it distinct from a folder of 0 bytes.
    EXPECT_EQ(report::SizeKeyOf(std::nullopt), std::nullopt);
}

// The limit is in units of 1,048,576 bytes, so 100 allows 104,857,600 and one byte more is over.
// The limits of 2,048 and 10,000 come to 2,147,483,648 and 10,485,760,000 bytes, past what a
// signed 32-bit product can hold.
TEST(RowMarkTest, MarksAgainstTheLimitInSixtyFourBits)
{
    const struct {
        int64_t bytes;
        bool whole;
        bool test;
        int limitMb;
        int mark;
    } cases[] = {
        {104857600, true, true, 100, report::kMarkOk},  // exactly the limit is within it
        {104857601, true, true, 100, report::kMarkOver},
        {0, true, true, 0, report::kMarkOk},
        {1, true, true, 0, report::kMarkOver},
        {1073741824, true, true, 2048, report::kMarkOk},
        {10485760000, true, true, 10000, report::kMarkOk},
        {10485760001, true, true, 10000, report::kMarkOver},
        {10485760001, true, false, 10000, report::kMarkNone},
        {0, true, false, 0, report::kMarkNone},
        // Read in part: what was read says nothing of the whole below the limit, all above it.
        {0, false, true, 1, report::kMarkNone},
        {1048576, false, true, 1, report::kMarkNone},
        {1048577, false, true, 1, report::kMarkOver},
        {1048577, false, false, 1, report::kMarkNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(report::RowMark(c.bytes, c.whole, c.test, c.limitMb), c.mark)
            << c.bytes << " vs " << c.limitMb << (c.whole ? "" : " in part");
}

// Reads the images back pixel by pixel: no mark gives a fully transparent square, and each badge
// is a band over rows 5 to 14 in exactly two opaque colours.
TEST(MarkImagesTest, BadgesAreDrawnPixelByPixel)
{
    const QImage blank = ui::MarkImage(report::kMarkNone);
    ASSERT_EQ(blank.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(qAlpha(blank.pixel(x, y)), 0);

    const struct {
        int mark;
        QRgb badge;
        QRgb letters;
    } badges[] = {
        {report::kMarkOk, qRgb(0, 246, 52), qRgb(7, 1, 255)},
        {report::kMarkOver, qRgb(254, 54, 44), qRgb(255, 255, 255)},
    };
    for (const auto& b : badges) {
        const QImage image = ui::MarkImage(b.mark);
        int letterPixels = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb p = image.pixel(x, y);
                // The four corner pixels of the band are left clear, which rounds it off.
                const bool corner = (x == 0 || x == 15) && (y == 5 || y == 14);
                if (y < 5 || y > 14 || corner) {
                    EXPECT_EQ(qAlpha(p), 0) << b.mark << " at " << x << "," << y;
                    continue;
                }
                EXPECT_EQ(qAlpha(p), 255);
                if (p == b.letters) {
                    ++letterPixels;
                    EXPECT_TRUE(y >= 6 && y <= 13) << "letter outside its rows at " << x << "," << y;
                } else {
                    EXPECT_EQ(p, b.badge) << b.mark << " at " << x << "," << y;
                }
            }
        }
        // Counting the letter pixels catches a badge that is drawn in its background colour alone,
        // which the colour checks above would let pass.
        EXPECT_GT(letterPixels, 20);
    }
}

// Away from scale 1 a badge is drawn on the target's own pixels: at 2 each pixel of the scale-1
// badge becomes a 2 x 2 block, at 1.5 the letters keep whole pixels; only the rounded corners
// are blended.
void ExpectSharpBadge(int mark, qreal scale)
{
    // The scale-1 image is the reference for the doubled one. The side is rounded up, giving 24
    // pixels at 1.5 and 32 at 2, and the image carries its scale as device pixel ratio so that it
    // still measures 16 units.
    const QImage one = ui::MarkImage(mark);
    const QImage image = ui::MarkImage(mark, scale);
    const int side = static_cast<int>(std::ceil(16 * scale));
    ASSERT_EQ(image.size(), QSize(side, side));
    EXPECT_EQ(image.devicePixelRatio(), scale);
    const QRgb letters = mark == report::kMarkOk ? qRgb(7, 1, 255) : qRgb(255, 255, 255);
    const QRgb badge = mark == report::kMarkOk ? qRgb(0, 246, 52) : qRgb(254, 54, 44);
    const bool doubled = scale == 2.0;
    int blended = 0;
    for (int y = 0; y < side; ++y) {
        // The two outermost columns on each side are left to the count below, as only the rounded
        // corners there may be blended; everywhere between them a pixel is clear or one of the two
        // colours.
        for (int x = 2; x < side - 2; ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_TRUE(qAlpha(p) == 0 || p == letters || p == badge) << mark << " at " << x << "," << y;
            EXPECT_TRUE(!doubled || p == one.pixel(x / 2, y / 2)) << mark << " at " << x << "," << y;
        }
        for (const int x : {0, 1, side - 2, side - 1})
            blended += qAlpha(image.pixel(x, y)) != 0 && qAlpha(image.pixel(x, y)) != 255;
    }
    // Sixteen allows four blended pixels per corner. At 1.5 the band is 15 pixels high, so two
    // blurred side edges would give about 30 and fail.
    EXPECT_LE(blended, 16) << scale;
}

TEST(MarkImagesTest, BadgesStaySharpAtOtherScales)
{
    for (const int mark : {report::kMarkOk, report::kMarkOver}) {
        for (const qreal scale : {1.5, 2.0})
            ExpectSharpBadge(mark, scale);
    }
}

// Paths are handled as bytes, because a file name on Linux need not be valid UTF-8. The sample
// name is not, and it must come through joining and cleaning unchanged.
TEST(FolderPathTest, JoinsAndCleansRawBytes)
{
    const QByteArray sjis("\x83\x65\x83\x58\x83\x67");
    // An empty folder is joined like the root, and the root adds no second slash.
    const struct {
        QByteArray folder, name, path;
    } joins[] = {
        {"", "Data", "/Data"},
        {"/", "Data", "/Data"},
        {"/Work", "Data", "/Work/Data"},
        {"/Work", sjis, "/Work/" + sjis},
    };
    for (const auto& j : joins)
        EXPECT_EQ(ui::JoinFolderPath(j.folder, j.name), j.path);

    const struct {
        QByteArray given, clean;
    } cleans[] = {
        {"/", "/"}, {"/a//b/./c/", "/a/b/c"}, {"/a/../b", "/b"}, {"/..", "/"}, {"/x/" + sjis, "/x/" + sjis},
    };
    for (const auto& c : cleans)
        EXPECT_EQ(ui::CleanFolderPath(c.given), c.clean);
}

// After a symbolic link, ".." leads to the parent of the link's target, as the kernel resolves
// it; only a path the kernel cannot resolve is cut by its text.
TEST(FolderPathTest, ParentStepsFollowTheKernelAndFallBackToTheText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary folder may itself be reached through a symbolic link. Its resolved path is
    // used because the results below are resolved too and would otherwise differ in their
    // beginning.
    const QByteArray root = QFile::encodeName(QDir(dir.path()).canonicalPath());
    test_support::MakeFolder(root + "/deep");
    test_support::MakeFolder(root + "/deep/x");
    // The target is relative, so it is resolved from the folder that holds the link and leads to
    // deep/x under the root.
    ASSERT_EQ(::symlink("deep/x", (root + "/link").constData()), 0);

    // The parent of the target deep/x is deep. Cutting the text instead would give the root, which
    // is how the two methods are told apart.
    EXPECT_EQ(ui::CleanFolderPath(root + "/link/.."), root + "/deep");
    EXPECT_EQ(ui::CleanFolderPath(root + "/link/./../x/"), root + "/deep/x");
    EXPECT_EQ(ui::CleanFolderPath(root + "/gone/../deep"), root + "/deep");
    // Neither name exists, so the text decides: two steps up cancel the two missing names.
    EXPECT_EQ(ui::CleanFolderPath(root + "/gone/more/../.."), root);
}

// Names are compared whole: /homes/x begins with the letters of /home but lies outside it, so it
// falls to the root. Of several points that hold a path the deepest wins.
TEST(DriveTest, TheLongestMountPointHoldsAPath)
{
    const QList<QByteArray> points = {"/", "/home", "/home/big"};
    EXPECT_EQ(ui::MountPointOf("/home/big/x", points), "/home/big");
    EXPECT_EQ(ui::MountPointOf("/home", points), "/home");
    EXPECT_EQ(ui::MountPointOf("/homes/x", points), "/");
    EXPECT_TRUE(ui::DataMountPoints().contains("/"));
}

TEST(FolderLabelTest, LeadingFoldersGiveWayToDots)
{
    // The widths below are measured with the same metrics that are passed in, so the expectations
    // do not depend on the font installed.
    const QFontMetrics metrics{QFont()};
    const QString path = QStringLiteral("/alpha/beta/gamma/delta");
    EXPECT_EQ(ui::ShortenedFolderText(path, metrics, 10000), path);
    const int width = metrics.horizontalAdvance(QStringLiteral("/.../gamma/delta"));
    // The text is exactly as wide as the room given, so a text that just fits must be accepted.
    EXPECT_EQ(ui::ShortenedFolderText(path, metrics, width), QStringLiteral("/.../gamma/delta"));
    // Even with no usable room the last folder stays whole; the text is then wider than asked for.
    EXPECT_EQ(ui::ShortenedFolderText(path, metrics, 1), QStringLiteral("/.../delta"));
    // A Windows path begins at its drive.
    const QString windows = QStringLiteral("C:\\alpha\\beta\\gamma");
    EXPECT_EQ(ui::ShortenedFolderText(windows, metrics, 1, QLatin1Char('\\')), QStringLiteral("...\\gamma"));
}

}  // namespace
