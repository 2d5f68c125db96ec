// The breakdown: the treemap's layout, and the window over what a count pass kept.
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/ProcessStart.h"
#include "platform/Regional.h"
#include "tests/test_support.h"
#include "ui/Breakdown.h"
#include "ui/BreakdownWindow.h"
#include "ui/DirectoryListBox.h"
#include "ui/FolderTable.h"
#include "ui/Treemap.h"
#include "ui/Unit1.h"
#include "usr/EntryLaunch.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <random>
#include <sys/stat.h>

namespace fs = std::filesystem;
using test_support::MakeFolder;
using test_support::WriteFile;

namespace {

// ---------------------------------------------------------------------------------------------
// Layout

bool Inside(const QRectF& inner, const QRectF& outer)
{
    // Tile edges come out of floating-point arithmetic, so a tile that ends exactly on its
    // parent's edge may land a rounding error beyond it; the slack accepts that and still rejects
    // a visible overhang.
    constexpr double kSlack = 1e-6;
    return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack &&
           inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

// Three checks together prove a tiling: each tile lies inside the area, no two tiles share more
// than an edge, and the covered areas add up to the whole. The area of each tile is also compared
// with its size's share of the total.
TEST(TreemapLayoutTest, TilesFillTheAreaWithoutOverlapAndTheirAreasAreAsTheSizes)
{
    // The seed is fixed, so the 300 sizes, from 1 to 100,000, are the same on each run and a
    // failing tile number can be looked up again.
    std::mt19937 random(7);
    std::vector<double> many;
    many.reserve(300);
    for (int i = 0; i < 300; ++i)
        many.push_back(1 + static_cast<double>(random() % 100000));
    // Sorting through reverse iterators puts the largest first, the order that the handwritten
    // cases have too.
    std::sort(many.rbegin(), many.rend());
    const struct {
        std::vector<double> sizes;
        QRectF area;
    } cases[] = {
        {{6, 6, 4, 3, 2, 2, 1}, QRectF(0, 0, 600, 400)},
        {{1}, QRectF(10, 20, 30, 40)},
        {{100, 1, 1, 1}, QRectF(0, 0, 50, 400)},  // tall and narrow
        {{5, 3, 0, 0}, QRectF(3, 3, 200, 100)},   // the empty take no room
        {many, QRectF(0, 0, 320, 200)},
        {{1e12, 1, 1}, QRectF(0, 0, 1000, 1000)},  // tiles far below a pixel
    };
    for (const auto& c : cases) {
        const std::vector<QRectF> rects = ui::SquarifiedLayout(c.sizes, c.area);
        ASSERT_EQ(rects.size(), c.sizes.size());
        double total = 0;
        // Sizes are clamped at zero here and in the expected share below, so both sides of the
        // comparison leave out the same entries.
        for (const double s : c.sizes)
            total += std::max(0.0, s);
        double covered = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            SCOPED_TRACE(std::to_string(c.sizes.size()) + " sizes, tile " + std::to_string(i));
            EXPECT_TRUE(Inside(rects[i], c.area));
            // For {5, 3, 0, 0} in 200 by 100 the total is 8, so the expected areas are 12,500,
            // 7,500, 0 and 0.
            const double expected = c.area.width() * c.area.height() * std::max(0.0, c.sizes[i]) / total;
            // The tolerance grows with the area, since the rounding error does: for 600 by 400 it
            // is 0.24 square units.
            EXPECT_NEAR(rects[i].width() * rects[i].height(), expected,
                        1e-6 * c.area.width() * c.area.height());
            covered += rects[i].width() * rects[i].height();
            // Comparing with the earlier tiles alone visits each pair once. Both the width and the
            // height of the intersection must exceed the tolerance to count as an overlap, because
            // neighbours that share an edge meet in a strip of no thickness.
            for (size_t k = 0; k < i; ++k)
                EXPECT_FALSE(rects[i].intersected(rects[k]).width() > 1e-6 &&
                             rects[i].intersected(rects[k]).height() > 1e-6)
                    << "overlaps " << k;
        }
        EXPECT_NEAR(covered, c.area.width() * c.area.height(), 1e-6 * c.area.width() * c.area.height());
    }
    // Squarified: the classic example's tiles are never thinner than one in three.
    for (const QRectF& r : ui::SquarifiedLayout({6, 6, 4, 3, 2, 2, 1}, QRectF(0, 0, 600, 400)))
        EXPECT_LE(std::max(r.width() / r.height(), r.height() / r.width()), 3.0);
}

// The last two arguments of the layout are the border and the extra room at the top of a
// first-level tile: children must fit in the parent's rectangle less 2 on each side and 14 more at
// the top. Six tiles are expected: three first-level ones, two below a, one below b and none below
// c.
TEST(TreemapLayoutTest, TheSecondLevelLiesInsideItsFirstLevelTileAsItsShares)
{
    std::vector<ui::TreemapEntry> entries(3);
    entries[0] = {QStringLiteral("a"),
                  600,
                  {},
                  0,
                  {{QStringLiteral("a1"), 400, {}, 1, {}}, {QStringLiteral("a2"), 200, {}, 2, {}}}};
    entries[1] = {QStringLiteral("b"), 300, {}, 3, {{QStringLiteral("b1"), 300, {}, 4, {}}}};
    entries[2] = {QStringLiteral("c"), 100, {}, 5, {}};
    const QRectF area(0, 0, 400, 300);
    const std::vector<ui::TreemapTile> tiles = ui::TreemapLayout(entries, area, 2, 14);
    ASSERT_EQ(tiles.size(), 6u);
    // The loop depends on the order of the tiles: a first-level tile comes before its own
    // children, so the last one seen is the parent of each second-level tile that follows.
    const ui::TreemapTile* parent = nullptr;
    for (const ui::TreemapTile& tile : tiles) {
        EXPECT_TRUE(Inside(tile.rect, area));
        if (tile.level == 1) {
            parent = &tile;
            // The sizes add up to 1,000 over 120,000 square units, so a, with 600, must take
            // 72,000. First-level shares are of the full area, with no border taken off.
            EXPECT_NEAR(tile.rect.width() * tile.rect.height(), 400.0 * 300 * tile.entry->bytes / 1000, 1e-6);
            continue;
        }
        ASSERT_NE(parent, nullptr);
        // A child carries the same first value as the tile it lies in, which ties it to its
        // first-level entry without a pointer to the parent tile.
        EXPECT_EQ(tile.first, parent->first);
        EXPECT_TRUE(Inside(tile.rect, parent->rect.adjusted(2, 2 + 14, -2, -2)))
            << tile.entry->name.toStdString();
    }
    // The second level shares its parent's inner room as its sizes do.
    const QRectF inner = tiles[0].rect.adjusted(2, 16, -2, -2);
    // The second tile is a1, with 400 of its parent's 600 bytes, hence two thirds of the inner
    // room rather than of the whole parent tile.
    EXPECT_NEAR(tiles[1].rect.width() * tiles[1].rect.height(), inner.width() * inner.height() * 2 / 3, 1e-6);
}

// ---------------------------------------------------------------------------------------------
// The window

// du's figure for a folder, the blocks of the folders themselves aside (a count adds files).
int64_t DuLessFolderBlocks(const QByteArray& folder)
{
    // The options ask for one total line in units of a byte. The figure ends at the first tab,
    // with the path after it, so only the first field is converted.
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-sB1"), QString::fromUtf8(folder)});
    EXPECT_TRUE(du.waitForFinished(60000));
    const int64_t said =
        QString::fromUtf8(du.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0).toLongLong();
    // The folder itself is added on its own because the recursive iterator starts with its
    // contents. Using lstat keeps a symbolic link to a folder from being taken for a folder, and
    // st_blocks is in units of 512 bytes whatever the block size of the file system.
    int64_t folders = 0;
    struct stat st {};
    if (::lstat(folder.constData(), &st) == 0)
        folders += static_cast<int64_t>(st.st_blocks) * 512;
    for (const auto& e : fs::recursive_directory_iterator(folder.toStdString()))
        if (::lstat(e.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folders += static_cast<int64_t>(st.st_blocks) * 512;
    return said - folders;
}

// Fixture that gives each test a fresh home folder on disk and a shown main form pointed at it.
// Nothing is counted yet when a test body starts: the tests press a count button themselves, after
// any change they make to the files or the budget.
class BreakdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare Japanese captions and grouped digits, so the locale is set before the
        // form is created and does not depend on the machine.
        platform::SetRegionalLocale(QLocale(QLocale::Japanese, QLocale::Japan));
        ASSERT_TRUE(dir_.isValid());
        home_ = QFile::encodeName(dir_.path()) + "/home";
        MakeFolder(home_);
        // Rows: docs (three levels), music; hidden: .cache; loose files in the home itself.
        MakeFolder(home_ + "/docs");
        MakeFolder(home_ + "/docs/a");
        MakeFolder(home_ + "/docs/a/b");
        MakeFolder(home_ + "/docs/a/b/c");
        // The lengths below docs add up to 70,000 + 300,000 + 10 + 3,000 = 373,010 bytes, and c
        // holds exactly two files; later expectations rest on both, so a file added here changes
        // them.
        WriteFile(home_ + "/docs/a/b/c/deep.bin", 70000);
        WriteFile(home_ + "/docs/a/b/c/largest.iso", 300000);
        WriteFile(home_ + "/docs/a/b/small", 10);
        WriteFile(home_ + "/docs/readme", 3000);
        MakeFolder(home_ + "/music");
        // Twenty files of 5,000 to 5,019 bytes, 100,190 in all. The test that adds one more
        // expects a file count of 21.
        for (int i = 0; i < 20; ++i)
            WriteFile(home_ + "/music/t" + QByteArray::number(i), 5000 + i);
        MakeFolder(home_ + "/.cache");
        MakeFolder(home_ + "/.cache/x");
        WriteFile(home_ + "/.cache/x/blob", 120000);
        WriteFile(home_ + "/backup.tar", 200000);
        WriteFile(home_ + "/.profile", 100);
        // The form starts without folder arguments; the folder is chosen below, once it is shown,
        // through the same list box that the folder-change tests use.
        form_ = std::make_unique<TForm1>(QList<QByteArray>{});
        form_->show();
        form_->DirectoryListBox1->setDirectory(home_);
    }
    void TearDown() override
    {
        // The form goes first, while the locale it was built under is still set. The temporary
        // folder outlives it too, since it is a member and is removed only when the fixture is
        // destroyed.
        form_.reset();
        platform::ClearRegionalLocale();
    }

    // The entry of the model whose name cell reads `name`, below `parent`.
    static QModelIndex Child(const QAbstractItemModel& model, const QString& name,
                             const QModelIndex& parent = {})
    {
        // Only the first column is compared, and the first match wins. A missing name records a
        // failure and yields an invalid index, which as a parent means the top level, so after a
        // failure in a nested call the outer one searches the top rows and may report a second,
        // misleading miss.
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex index = model.index(r, 0, parent);
            if (index.data().toString() == name)
                return index;
        }
        ADD_FAILURE() << "no entry " << name.toStdString();
        return {};
    }
    static int64_t Bytes(const QModelIndex& index)
    {
        return index.data(ui::BreakdownModel::kBytesRole).toLongLong();
    }

    // Waits up to a minute while events keep being processed, which lets the window go on
    // counting. The assertion returns from this helper alone; the calling test carries on after a
    // failure.
    static void WaitForRest(ui::BreakdownWindow& window)
    {
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window.restCounted(); }, 60000));
    }

    // Swallows message boxes so that none can halt an unattended run. As the first member it is in
    // place before SetUp creates the form and is removed after the form is gone.
    platform::ScopedMessageBoxOverride boxes_{[](platform::BoxKind, const QString&, const QString&) {}};
    QTemporaryDir dir_;
    QByteArray home_;
    std::unique_ptr<TForm1> form_;
};

// The folder is deleted between the count and the opening of the window, so the right figures can
// come only from what the pass kept and not from a second reading of the disk.
TEST_F(BreakdownTest, WithTheTreeRemovedTheWindowStillShowsWhatDuSaidThreeLevelsDownAndTheLargestFile)
{
    // The reference figures must be taken now, because the folders are gone by the time they are
    // compared.
    const int64_t duDeep = DuLessFolderBlocks(home_ + "/docs/a/b/c");
    const int64_t duDocs = DuLessFolderBlocks(home_ + "/docs");
    form_->DiskSizBTNClick();
    std::error_code ignored;
    fs::remove_all((home_ + "/docs").toStdString(), ignored);
    ASSERT_FALSE(fs::exists((home_ + "/docs").toStdString()));

    ui::BreakdownWindow window(*form_, form_->ListView1->rowAt(0).id);
    EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("内訳")));
    const ui::BreakdownModel& model = *window.model();
    const QModelIndex docs = Child(model, QStringLiteral("docs"));
    const QModelIndex deep =
        Child(model, QStringLiteral("c"),
              Child(model, QStringLiteral("b"), Child(model, QStringLiteral("a"), docs)));
    EXPECT_EQ(Bytes(docs), duDocs);
    EXPECT_EQ(Bytes(deep), duDeep);
    // The folder c directly holds deep.bin and largest.iso, hence 2. The row and parent of the
    // found index are reused to reach another column of the same entry.
    EXPECT_EQ(model.index(deep.row(), ui::BreakdownModel::kFilesColumn, deep.parent()).data().toString(),
              QStringLiteral("2"));
    // A folder with subfolders has an entry for its own files; shares are of the parent.
    const QModelIndex docsOwn = Child(model, QStringLiteral("(このフォルダのファイル)"), docs);
    // The only subfolder of docs is a, so what remains after subtracting it is the disk use of
    // readme.
    EXPECT_EQ(Bytes(docsOwn), Bytes(docs) - Bytes(Child(model, QStringLiteral("a"), docs)));
    EXPECT_EQ(model.index(docs.row(), ui::BreakdownModel::kWholeShareColumn)
                  .data(Qt::AccessibleTextRole)
                  .toString()
                  .left(4),
              QStringLiteral("全体の "));

    // Nothing selected: the largest files of everything, the largest first.
    window.tree()->setCurrentIndex({});
    // Qt reports a change of the current index only when it differs from the previous one;
    // clearing it first makes this a real change whatever the window had selected at the start.
    window.tree()->setCurrentIndex(docs);
    ASSERT_GT(window.files()->topLevelItemCount(), 0);
    EXPECT_EQ(window.files()->topLevelItem(0)->text(0), QString::fromUtf8(home_ + "/docs/a/b/c/largest.iso"));
    // Its folder opens through the program's folder launch.
    QList<QByteArray> opened;
    // Both ways of starting a program are replaced and record into the same list, so the test
    // holds whichever of them the launch takes. Returning true reports a successful start while
    // nothing is run.
    usr::ScopedEntryLaunchOverride launch([&](const QByteArray&, const QList<QByteArray>& files) {
        opened += files;
        return true;
    });
    platform::ScopedProgramStartOverride start([&](const QByteArray&, const QList<QByteArray>& args) {
        opened += args;
        return true;
    });
    window.files()->setCurrentItem(window.files()->topLevelItem(0));
    EXPECT_TRUE(window.openFolderButton()->isEnabled());
    window.openFolderButton()->click();
    ASSERT_FALSE(opened.isEmpty());
    // The folder is expected as the last argument, which leaves room for options before it. It is
    // the parent of the selected file, not the file itself.
    EXPECT_EQ(opened.last(), home_ + "/docs/a/b/c");
}

// Compares the sum over all top entries with one du figure for the home folder. A hidden folder
// left out, or a loose file counted twice, would break the equality.
TEST_F(BreakdownTest, HiddenFoldersAndLooseFilesAddUpWithTheRowsToDuOfTheFolder)
{
    form_->DiskSizBTNClick();
    ui::BreakdownWindow window(*form_, 0);
    // The table's pass covers its rows; hidden folders and loose files are counted by the window
    // afterwards, so summing before that has finished would give too little.
    WaitForRest(window);
    // What the window says of its own count is what a screen reader is told.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.progressLabel())->text(QAccessible::Name),
              window.progressLabel()->text());
    const ui::BreakdownModel& model = *window.model();
    int64_t sum = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        sum += Bytes(model.index(r, 0));
    EXPECT_EQ(sum, DuLessFolderBlocks(home_));
    EXPECT_EQ(model.wholeBytes(), sum);
    const QModelIndex cache = Child(model, QStringLiteral(".cache"));
    EXPECT_TRUE(model.index(cache.row(), ui::BreakdownModel::kNoteColumn)
                    .data()
                    .toString()
                    .contains(QStringLiteral("隠しフォルダ")));
    // Taking the three subfolders from the home folder leaves backup.tar and .profile, the files
    // lying directly in it.
    EXPECT_EQ(Bytes(Child(model, QStringLiteral("(このフォルダのファイル)"))),
              test_support::DiskBytes(home_) - test_support::DiskBytes(home_ + "/docs") -
                  test_support::DiskBytes(home_ + "/music") - test_support::DiskBytes(home_ + "/.cache"));

    // The measure switch orders and sizes by the files' lengths, at once.
    window.lengthButton()->click();
    EXPECT_EQ(Bytes(Child(model, QStringLiteral("(このフォルダのファイル)"))), 200000 + 100);
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("docs"));  // 373,010 bytes of length
}

// Follows one open window through two kinds of change: a new pass over the same folder, which it
// can adopt through its button, and a change of folder, which is announced with a different text.
TEST_F(BreakdownTest, AnotherPassOrFolderMakesTheWindowOutOfDateUntilItShowsTheNewCount)
{
    form_->DiskSizBTNClick();
    ui::BreakdownWindow window(*form_, 0);
    window.show();
    WaitForRest(window);
    EXPECT_FALSE(window.outOfDate());
    EXPECT_FALSE(window.showNewButton()->isVisible());
    // The new file is what tells the counts apart: music has 20 files in the count the window
    // shows and 21 in the next one.
    WriteFile(home_ + "/music/new", 40000);
    form_->FileSizBTNClick();
    EXPECT_TRUE(window.outOfDate());
    // Each row's tree replaced what the first pass kept of it; the budget counts it once.
    const std::shared_ptr<const ui::KeptCount> kept = form_->keptCount();
    int64_t keptBytes = 0;
    // Adds up the trees that the rows refer to now. If the trees of the first pass were still
    // charged, the budget's own total would be larger than this sum.
    for (int i = 0; i < form_->ListView1->rowCount(); ++i)
        keptBytes += static_cast<int64_t>(kept->rowOf(form_->ListView1->rowAt(i).id)->tree->folderBytes());
    EXPECT_EQ(kept->folderBytes(), keptBytes);
    EXPECT_TRUE(window.showNewButton()->isVisible());
    EXPECT_TRUE(window.staleLabel()->text().contains(QStringLiteral("新しい集計")));
    window.showNewButton()->click();
    EXPECT_FALSE(window.outOfDate());
    // Finds music by its name and then moves to the file column of the same row, as the position
    // of the row may change with the new count.
    EXPECT_EQ(window.model()
                  ->data(Child(*window.model(), QStringLiteral("music"))
                             .siblingAtColumn(ui::BreakdownModel::kFilesColumn),
                         Qt::DisplayRole)
                  .toString(),
              QStringLiteral("21"));
    // A change of folder drops what was kept: the window says so and offers the new one.
    form_->DirectoryListBox1->setDirectory(home_ + "/music");
    EXPECT_TRUE(window.outOfDate());
    EXPECT_TRUE(window.staleLabel()->text().contains(QStringLiteral("フォルダが変わりました")));
}

// A change of folder tells an open window whose rest is still to be counted, which counts it
// at once; a folder chosen while it walks gets a table of its own subfolders, each once.
TEST_F(BreakdownTest, AFolderChosenWhileTheRestIsCountedOnAChangeOfFolderGetsItsRowsOnce)
{
    form_->DiskSizBTNClick();
    // The callback below captures this pointer by reference. It stays null while the constructor
    // runs, so pump calls made during construction do nothing.
    ui::BreakdownWindow* window = nullptr;
    bool stopped = false;
    {
        // The window's first count of the rest is stopped: the rest is still to be counted.
        platform::ScopedPumpOverride pump([&] {
            if (window != nullptr && !stopped) {
                // Set before the click, so that a pump call made from within the click cannot
                // press the button again.
                stopped = true;
                window->stopButton()->click();
            }
        });
        window = new ui::BreakdownWindow(*form_, 0);
        window->show();
        // Waits for both the click and the disabled button: the click only asks for the stop, and
        // the button going off shows that the count has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stopped && !window->stopButton()->isEnabled(); }, 60000));
    }
    // Takes ownership from here on, so the window is deleted at the end of the test body, before
    // TearDown destroys the form it was built on.
    const std::unique_ptr<ui::BreakdownWindow> owned(window);
    ASSERT_FALSE(window->restCounted());
    bool chosen = false;
    {
        // Runs in the middle of the outer folder change below, when the count of the rest first
        // pumps events, and starts a second change from there. The flag is set before the nested
        // call because that call may pump as well.
        platform::ScopedPumpOverride pump([&] {
            if (!chosen) {
                chosen = true;
                form_->DirectoryListBox1->setDirectory(home_ + "/docs");
            }
        });
        form_->DirectoryListBox1->setDirectory(home_ + "/music");
    }
    // Without this the test could pass for nothing: if the count never pumped, the nested change
    // would not have happened.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(form_->currentFolder(), home_ + "/docs");
    // The only subfolder of docs is a. If the interrupted outer change went on filling the table
    // after the nested one, there would be further rows, such as a second a.
    ASSERT_EQ(form_->ListView1->rowCount(), 1);
    EXPECT_EQ(form_->ListView1->rowAt(0).name, "a");
}

// A deep folder of small files in a row whose kept largest files all lie elsewhere: its list
// shows none of them, nor a file kept for its length in the on-disk list (larger files on disk
// were not kept beside it), and says how many it leaves out and that none is larger.
TEST_F(BreakdownTest, TheLargestFilesOfADeepFolderSayWhatTheKeptListsLeaveOut)
{
    const QByteArray row = home_ + "/top/r";
    for (const QByteArray& folder : {home_ + "/top", row, row + "/big", row + "/deep"})
        MakeFolder(folder);
    // As many equal files as a kept list can hold. Each is larger on disk than anything in deep,
    // so they take up the whole on-disk list of the row.
    for (size_t i = 0; i < measure::kKeptLargestFiles; ++i)
        WriteFile(row + "/big/f" + QByteArray::number(static_cast<qulonglong>(i)), 8192);
    for (int i = 0; i < 50; ++i)
        WriteFile(row + "/deep/s" + QByteArray::number(i), 100);
    // One gibibyte of length that takes little room on disk: it ranks first by length but not
    // among the largest by disk use, which makes the two measures give different lists for the
    // same folder.
    WriteFile(row + "/deep/sparse", int64_t{1} << 30, true);
    form_->DirectoryListBox1->setDirectory(home_ + "/top");
    form_->DiskSizBTNClick();
    ui::BreakdownWindow window(*form_, form_->ListView1->rowAt(0).id);
    const QModelIndex deep =
        Child(*window.model(), QStringLiteral("deep"), Child(*window.model(), QStringLiteral("r")));
    // The disk use of an 8,192-byte file depends on the file system, so the expected limit is read
    // from one of the files instead of being written as a constant.
    struct stat big {};
    ASSERT_EQ(::lstat((row + "/big/f0").constData(), &big), 0);
    const QString floor = QLocale(QLocale::Japanese).toString(static_cast<qlonglong>(big.st_blocks) * 512);

    window.tree()->setCurrentIndex(deep);
    // By disk use no file of deep is kept, so all 51 are reported as left out: the 50 small ones
    // and the sparse one.
    EXPECT_EQ(window.files()->topLevelItemCount(), 0);
    EXPECT_TRUE(window.filesLabel()->text().contains(QStringLiteral("ほかの 51 ファイルは一覧にありません")))
        << window.filesLabel()->text().toStdString();
    EXPECT_TRUE(window.filesLabel()->text().contains(QStringLiteral("どれも %1 バイト以下").arg(floor)));

    // By length the sparse file is listed, which leaves 50 out, and the stated limit becomes the
    // 8,192 bytes of the smallest kept file.
    window.lengthButton()->click();
    ASSERT_EQ(window.files()->topLevelItemCount(), 1);
    EXPECT_EQ(window.files()->topLevelItem(0)->text(0), QString::fromUtf8(row + "/deep/sparse"));
    EXPECT_TRUE(window.filesLabel()->text().contains(QStringLiteral("ほかの 50 ファイルは一覧にありません")));
    EXPECT_TRUE(window.filesLabel()->text().contains(QStringLiteral("どれも 8,192 バイト以下")));
    // A folder whose files are all among the row's largest lists them all, and says nothing more.
    window.tree()->setCurrentIndex(
        Child(*window.model(), QStringLiteral("big"), Child(*window.model(), QStringLiteral("r"))));
    // The measure is still length, by which the sparse file of the same row ranks too; even so,
    // each file of big must be listed.
    EXPECT_EQ(window.files()->topLevelItemCount(), static_cast<int>(measure::kKeptLargestFiles));
    EXPECT_FALSE(window.filesLabel()->text().contains(QStringLiteral("一覧にありません")));
}

// The map's tiles are objects of their own for a screen reader: the first level below the map,
// the second below its tile, each named with its name, size and share and placed on screen where
// it is drawn; a new layout's tiles replace the old ones.
TEST_F(BreakdownTest, TheTreemapsTilesAreAccessibleObjectsOfTheirOwn)
{
    // The map is tested alone, with made-up entries, so the fixture's form and files play no part
    // in these checks.
    ui::Treemap map;
    map.resize(400, 300);
    map.show();
    std::vector<ui::TreemapEntry> entries(2);
    entries[0] = {QStringLiteral("a"), 600, QStringLiteral("600 B  60.0%"), 0, {}};
    entries[0].children = {{QStringLiteral("a1"), 400, QStringLiteral("400 B  40.0%"), 2, {}},
                           {QStringLiteral("a2"), 200, QStringLiteral("200 B  20.0%"), 3, {}}};
    entries[1] = {QStringLiteral("b"), 400, QStringLiteral("400 B  40.0%"), 1, {}};
    map.setEntries(entries, QStringLiteral("top"));

    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&map);
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->childCount(), 2);
    QAccessibleInterface* a = face->child(0);
    ASSERT_NE(a, nullptr);
    // The spoken name is the entry's name, two spaces and then its ready-made text; the map adds
    // no number formatting of its own.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("a  600 B  60.0%"));
    EXPECT_EQ(face->child(1)->text(QAccessible::Name), QStringLiteral("b  400 B  40.0%"));
    EXPECT_EQ(face->indexOfChild(face->child(1)), 1);
    ASSERT_EQ(a->childCount(), 2);
    QAccessibleInterface* a2 = a->child(1);
    EXPECT_EQ(a2->text(QAccessible::Name), QStringLiteral("a2  200 B  20.0%"));
    // Comparing pointers demands that a repeated query returns the same interface object, so one
    // created anew for each call would fail.
    EXPECT_EQ(a2->parent(), a);
    EXPECT_EQ(a->parent(), face);
    EXPECT_EQ(a->indexOfChild(a2), 1);
    // Where it is drawn, and found there.
    const ui::TreemapTile* drawn = map.tileAt(QPointF(a2->rect().center() - map.mapToGlobal(QPoint(0, 0))));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->entry->name, QStringLiteral("a2"));
    // An accessible rectangle is in screen coordinates, whereas tileAt above took a point relative
    // to the map. Each level answers with its direct child only: the map gives a, and a gives a2.
    EXPECT_EQ(face->childAt(a2->rect().center().x(), a2->rect().center().y()), a);
    EXPECT_EQ(a->childAt(a2->rect().center().x(), a2->rect().center().y()), a2);

    entries.pop_back();
    map.setEntries(entries, QStringLiteral("top"));
    // The pointer to the replaced tile's interface must still answer this call, since assistive
    // software may hold on to one; it has to say that it is no longer valid.
    EXPECT_FALSE(a2->isValid());
    ASSERT_EQ(face->childCount(), 1);
    EXPECT_EQ(face->child(0)->childCount(), 2);
    EXPECT_TRUE(face->child(0)->isValid());
}

// With no budget for subfolders a row keeps its total but not its tree. Opening the entry must
// then count it from the disk and fill in the lower levels and the largest files without changing
// the total.
TEST_F(BreakdownTest, AFolderWhoseSubfoldersThePassCouldNotKeepIsCountedWhenOpened)
{
    form_->setKeptTreeBudget(0);  // the rows' tops alone
    form_->DiskSizBTNClick();
    ui::BreakdownWindow window(*form_, 0);
    ui::BreakdownModel& model = *window.model();
    const QModelIndex docs = Child(model, QStringLiteral("docs"));
    ASSERT_TRUE(model.needsCounting(docs));
    EXPECT_TRUE(model.index(docs.row(), ui::BreakdownModel::kNoteColumn)
                    .data()
                    .toString()
                    .contains(QStringLiteral("保持していません")));
    const int64_t before = Bytes(docs);
    // Emits the view's signal directly, which stands for a double click or the Enter key. The
    // expectations follow at once, so the count has to finish inside the signal.
    emit window.tree()->activated(docs);
    EXPECT_FALSE(model.needsCounting(docs));
    EXPECT_EQ(Bytes(docs), before);
    const QModelIndex deep =
        Child(model, QStringLiteral("c"),
              Child(model, QStringLiteral("b"), Child(model, QStringLiteral("a"), docs)));
    EXPECT_EQ(Bytes(deep), DuLessFolderBlocks(home_ + "/docs/a/b/c"));
    // The largest files must have come with the new count as well, not just the folder sizes.
    window.tree()->setCurrentIndex(deep);
    ASSERT_GT(window.files()->topLevelItemCount(), 0);
    EXPECT_EQ(window.files()->topLevelItem(0)->text(0), QString::fromUtf8(home_ + "/docs/a/b/c/largest.iso"));
}

// The same double click is sent twice, before and after a count; the first must do nothing. After
// the count the double click and the menu entry each open a window of their own, hence two.
TEST_F(BreakdownTest, TheTableOpensItFromItsMenuAndFromACountedRowOnly)
{
    // The windows are found as children of the form, so it counts those that exist, whether or not
    // they are visible.
    const auto windows = [this] { return form_->findChildren<ui::BreakdownWindow*>().size(); };
    form_->ListView1->setCurrentIndex(form_->ListView1->folderModel()->index(0, 0));
    emit form_->ListView1->doubleClicked(form_->ListView1->currentIndex());
    EXPECT_EQ(windows(), 0) << "an uncounted row has no breakdown";
    form_->DiskSizBTNClick();
    emit form_->ListView1->doubleClicked(form_->ListView1->currentIndex());
    form_->Breakdown1->trigger();
    EXPECT_EQ(windows(), 2) << "several can be open";
    EXPECT_EQ(form_->Breakdown1->text(), QStringLiteral("内訳"));
}

}  // namespace
