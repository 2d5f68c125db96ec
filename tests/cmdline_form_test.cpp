// The main window started with a command line: the parameters, the unattended run on its
// first activation, and the shutdown countdown with its cancel. Every test has a recorder in
// place of the shutdown and of message boxes, a clock that only the message processing moves
// on (500 ms a time), and a program folder of its own.
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/SystemShutdown.h"
#include "report/FileList.h"
#include "report/ResultList.h"
#include "ui/CommandLine.h"
#include "ui/DirectoryListBox.h"
#include "ui/DriveComboBox.h"
#include "ui/FolderTable.h"
#include "ui/Reports.h"
#include "ui/SharedFlags.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "usr/ProgramFolder.h"

#include "tests/test_support.h"
#include "tests/user_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One message box as the recorder keeps it. The callback's second argument is dropped, so a test
// can check the kind and the text but nothing else about a box.
struct Box {
    platform::BoxKind kind;
    QString text;
    // Lets EXPECT_EQ compare whole lists of boxes, so a test checks their number and order along
    // with their contents.
    bool operator==(const Box&) const = default;
};

// googletest finds this by argument-dependent lookup when a comparison fails. The kind is not
// printed, so two boxes that differ in kind alone look the same in the failure text.
void PrintTo(const Box& box, std::ostream* os) { *os << box.text.toStdString(); }

using test_support::kCancelCaption;
using test_support::kDiskCaption;
using test_support::kFileCaption;
using test_support::MakeFolder;
using test_support::WriteFile;

// A sparse file's size on disk is far below its length, so the two measures tell apart.
// The figures a count on disk gives a folder, as du has them.
report::FigureCells DiskFigures(const QByteArray& folder)
{
    // Measured from the real files at the time of the call, then turned into cell texts, so that
    // the result compares directly with what Cells() returns.
    const test_support::DiskTally tally = test_support::DiskUsage(folder);
    return report::FigureTexts(tally.bytes, tally.files);
}

void Activate(TForm1& form)
{
    // sendEvent delivers the event before it returns. An unattended run started by it, with its
    // count, save and countdown, is therefore over when Activate() returns, and the tests can
    // check the outcome on the next line.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&form, &activate);
}

// Member order matters here. The overrides hold lambdas that capture `this`, so they are declared
// after the records, the clock value and the temporary folders they use: members are built in
// declaration order and destroyed in reverse.
class FormTest : public ::testing::Test {
protected:
    FormTest()
        : boxes_([this](platform::BoxKind kind, const QString&, const QString& text) {
              boxes.push_back({kind, text});
          }),
          clock_([this] { return now_; }),
          pump_([this] { Pump(); }),
          programFolder_(output_.path()),
          previousShutdown_(platform::InstallShutdown([this] { return Shutdown(); }))
    {
        // The temporary folder may be reached through a symbolic link. The tests compare the
        // window's folder with root_ byte for byte, so root_ has to be the resolved path.
        root_ = QFile::encodeName(QFileInfo(tree_.path()).canonicalFilePath());
        MakeFolder(Path("alpha"));
        WriteFile(Path("alpha/one.bin"), 1);
        MakeFolder(Path("alpha/deep"));
        WriteFile(Path("alpha/deep/two.bin"), 5000);
        MakeFolder(Path("beta"));
        WriteFile(Path("beta/sparse.bin"), 1 << 20, true);
        MakeFolder(Path("gamma"));
        // A plain file beside the folders: it must not become a row of the table, and it serves as
        // a path that exists but is not a folder.
        WriteFile(Path("plain.txt"), 3);
    }
    // The body of a destructor runs before the members are destroyed, so the shutdown function
    // that captures this fixture is replaced while the fixture is still whole.
    ~FormTest() override { platform::InstallShutdown(std::move(previousShutdown_)); }

    QByteArray Path(const QByteArray& name) const { return root_ + '/' + name; }

    // A window started with `parameters`, "<root>" standing for the fixture's folder; the
    // run's end is noted in `runEnds`.
    QList<QByteArray> Resolve(QList<QByteArray> parameters) const
    {
        // Works on a copy, so a table of cases keeps its placeholders. The text is replaced inside
        // a parameter too: "<root>/missing" becomes a path below the fixture's folder.
        for (QByteArray& p : parameters)
            p.replace("<root>", root_);
        return parameters;
    }

    std::unique_ptr<TForm1> start(const QList<QByteArray>& parameters)
    {
        // The recorders are already in place when the window is built, so a box shown by the
        // constructor is noted in `boxes`.
        auto form = std::make_unique<TForm1>(Resolve(parameters));
        QObject::connect(form.get(), &TForm1::unattendedRunEnded,
                         [this](bool succeeded) { runEnds.push_back(succeeded); });
        // A plain pointer to what the caller owns: Pump(), Cells(), RowNames() and Viewers() go
        // through it, so the returned form must be kept alive while they are used.
        form_ = form.get();
        return form;
    }

    // One processing of messages: count it, note when the countdown starts, let `onPump` act
    // as a user would, move the clock on.
    void Pump()
    {
        ++pumps;
        // The start is taken at the first pass that finds the shutdown pending, and is kept while
        // it is valid. A test that runs two countdowns has to reset it in between.
        if (form_->flags().ShutdownPending) {
            if (!countdownStart.isValid())
                countdownStart = now_;
            ++countdownPasses;
        }
        // Called before the clock moves, so whatever a test does here happens at the time the
        // window has just shown.
        if (onPump)
            onPump();
        now_ = now_.addMSecs(500);
    }

    bool Shutdown()
    {
        // The time is noted before onShutdown decides, so a refused request is recorded as well.
        // Without an onShutdown the request succeeds.
        shutdownTimes.push_back(now_);
        if (onShutdown)
            return onShutdown();
        return true;
    }

    std::vector<report::FigureCells> Cells() const
    {
        // The texts the table shows, in row order. A row that was not counted has an empty bytes
        // cell, which is what AnyCounted() and the stop test look for.
        std::vector<report::FigureCells> cells;
        cells.reserve(static_cast<size_t>(form_->ListView1->rowCount()));
        for (int i = 0; i < form_->ListView1->rowCount(); ++i)
            cells.push_back(form_->ListView1->folderModel()->shownCells(form_->ListView1->rowAt(i)));
        return cells;
    }

    QList<QByteArray> RowNames() const
    {
        QList<QByteArray> names;
        for (int i = 0; i < form_->ListView1->rowCount(); ++i)
            names << form_->ListView1->rowAt(i).name;
        return names;
    }

    bool AnyCounted() const
    {
        for (const report::FigureCells& c : Cells())
            if (!c[report::kBytesCell].isEmpty())
                return true;
        return false;
    }

    // output_ stands in for the program folder, so a result list saved by a run turns up here.
    QStringList SavedFiles() const { return QDir(output_.path()).entryList(QDir::Files); }

    QByteArray Saved(const QString& name) const
    {
        QFile file(QDir(output_.path()).filePath(name));
        // EXPECT and not ASSERT, because a googletest ASSERT can't be used in a function that
        // returns a value. If the open fails, the test is marked failed and goes on with empty
        // bytes.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    }

    // The result list's report viewers, oldest first.
    QList<ui::TForm2*> Viewers() const
    {
        return form_->findChildren<ui::TForm2*>(QString(), Qt::FindDirectChildrenOnly);
    }

    std::vector<Box> boxes;
    std::vector<bool> runEnds;
    std::vector<QDateTime> shutdownTimes;
    std::function<bool()> onShutdown;
    std::function<void()> onPump;
    int pumps = 0;
    int countdownPasses = 0;
    QDateTime countdownStart;

    QTemporaryDir tree_;
    QTemporaryDir output_;
    QByteArray root_;
    TForm1* form_ = nullptr;
    QDateTime now_ = QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7));
    platform::ScopedMessageBoxOverride boxes_;
    platform::ScopedClockOverride clock_;
    platform::ScopedPumpOverride pump_;
    usr::ScopedProgramFolderOverride programFolder_;
    std::function<bool()> previousShutdown_;
};

// Which box a case expects. Any value but None also means that the window asks for the program to
// end.
enum class Message { None, Folder, Switch, Extra };

TEST_F(FormTest, ParametersSetTheFolderAndTheModeOrEndTheProgram)
{
    // The folder is judged first: plain.txt with /X gives the folder message and not the one about
    // the switch. A third parameter is refused even after a valid /S, and the mode then stays 0. A
    // bad switch or an extra parameter still leaves the given folder shown.
    const struct {
        QList<QByteArray> parameters;
        Message message;
        bool folderShown;
        int autoMode;
    } cases[] = {
        {{}, Message::None, false, 0},
        {{"<root>"}, Message::None, true, 0},
        {{"<root>", "/s"}, Message::None, true, 1},
        {{"<root>", "/S"}, Message::None, true, 1},
        {{"<root>", "/se"}, Message::None, true, 2},
        {{"<root>", "/SE"}, Message::None, true, 2},
        {{"<root>", "/sE"}, Message::None, true, 2},
        {{"<root>", "/Se"}, Message::None, true, 2},
        {{"<root>", "/S", "/X"}, Message::Extra, true, 0},
        {{"<root>", "/SX"}, Message::Switch, true, 0},
        {{"<root>", "/S2"}, Message::Switch, true, 0},
        {{"<root>/missing"}, Message::Folder, false, 0},
        {{"<root>/missing", "/S"}, Message::Folder, false, 0},
        {{"<root>/plain.txt", "/X"}, Message::Folder, false, 0},
    };
    // The window starts on the working directory.
    const test_support::ScopedWorkingDirectory here(Path("alpha"));
    const QByteArray startFolder = ui::CleanFolderPath(".");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.join(' ').toStdString());
        // The cases share one fixture, so the boxes of the case before are dropped. The run ends,
        // saved files and shutdown times are not cleared: they have to stay empty through the
        // whole table.
        boxes.clear();
        auto form = start(c.parameters);

        std::vector<Box> expectedBoxes;
        if (c.message == Message::Folder)
            expectedBoxes.push_back(
                {platform::BoxKind::Plain, ui::FolderMissingText(Resolve(c.parameters).at(0))});
        if (c.message == Message::Switch)
            expectedBoxes.push_back({platform::BoxKind::Plain, ui::BadSwitchText()});
        if (c.message == Message::Extra)
            expectedBoxes.push_back({platform::BoxKind::Plain, ui::ExtraParameterText()});
        // Compares the whole list, so a case with two mistakes must still show one box.
        EXPECT_EQ(boxes, expectedBoxes);
        EXPECT_EQ(form->endRequested(), c.message != Message::None);
        EXPECT_EQ(form_->flags().AutoMode, c.autoMode);
        const QByteArray shown = c.folderShown ? root_ : startFolder;
        EXPECT_EQ(form->DirectoryListBox1->directory(), shown);
        EXPECT_EQ(form->DriveComboBox1->drive(), ui::MountPointOf(shown, ui::DataMountPoints()));
        // The table lists the folder shown, unless the program is ending.
        if (c.folderShown)
            EXPECT_EQ(RowNames(), (QList<QByteArray>{"alpha", "beta", "gamma"}));
        else if (c.message == Message::None)
            EXPECT_EQ(RowNames(), QList<QByteArray>{"deep"});
        else
            EXPECT_EQ(form->ListView1->rowCount(), 0);

        // Without a mode, no activation starts anything.
        if (c.autoMode == 0) {
            // Sent twice because a run belongs to the first activation: neither that one nor a
            // later one may count anything without a mode.
            Activate(*form);
            Activate(*form);
            EXPECT_FALSE(AnyCounted());
            EXPECT_TRUE(runEnds.empty());
        }
        EXPECT_TRUE(SavedFiles().isEmpty());
        EXPECT_TRUE(shutdownTimes.empty());
    }
}

TEST_F(FormTest, WorkingDirectoryGivenAsTheFolderIsListed)
{
    // Kept so that the process can go back: the working directory belongs to the whole test
    // program, not to this window.
    const QByteArray before = ui::CleanFolderPath(".");
    ASSERT_EQ(::chdir(root_.constData()), 0);
    auto form = start({"."});
    // Changed back before the checks, so they pass only if "." was resolved while the window was
    // being built.
    ASSERT_EQ(::chdir(before.constData()), 0);

    EXPECT_EQ(form->DirectoryListBox1->directory(), root_);
    EXPECT_EQ(RowNames(), (QList<QByteArray>{"alpha", "beta", "gamma"}));
}

TEST_F(FormTest, SlashSCountsOnDiskOnceOnTheFirstActivation)
{
    auto form = start({"<root>", "/S"});
    // Set to the other measure first, so that the check after the run shows that the run itself
    // chose the size on disk.
    form_->flags().SizeMode = false;
    // The run's own activations (a viewer opens, the window takes the focus back) start nothing.
    int nestedActivations = 0;
    onPump = [&] {
        // The first two message passes activate the window again from inside the running count,
        // where a second run could otherwise start.
        if (nestedActivations++ < 2)
            Activate(*form);
    };

    Activate(*form);

    EXPECT_TRUE(form_->flags().SizeMode);
    EXPECT_EQ(Cells(),
              (std::vector<report::FigureCells>{DiskFigures(Path("alpha")), DiskFigures(Path("beta")),
                                                DiskFigures(Path("gamma"))}));
    // Compares the whole list: the signal came once, with success, in spite of the nested
    // activations.
    EXPECT_EQ(runEnds, std::vector<bool>{true});
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(shutdownTimes.empty());
    EXPECT_EQ(countdownPasses, 0);
    EXPECT_TRUE(form->DiskSizBTN->isEnabled());
    EXPECT_EQ(form->DiskSizBTN->text(), kDiskCaption);
    EXPECT_EQ(form_->flags().AutoMode, 0);
    ASSERT_EQ(Viewers().size(), 1);
    EXPECT_TRUE(Viewers()[0]->isVisible());
    ASSERT_EQ(SavedFiles().size(), 1);
    // The saved file holds the same bytes as the viewer shows.
    EXPECT_EQ(Saved(SavedFiles()[0]), Viewers()[0]->textBytes());

    // The count and the countdown both process messages, so an unchanged number of passes shows
    // that the second activation started neither.
    const int pumpsAfterRun = pumps;
    Activate(*form);
    EXPECT_EQ(pumps, pumpsAfterRun);
    EXPECT_EQ(runEnds.size(), 1u);

    // A result list made later is only shown.
    now_ = now_.addSecs(60);
    form->Button4->click();
    EXPECT_EQ(Viewers().size(), 2);
    EXPECT_EQ(SavedFiles().size(), 1);
}

TEST_F(FormTest, SlashSELeftAloneRequestsOneShutdownAfterTheDeadline)
{
    // A close request during the countdown does not end it.
    for (const bool closeDuringCountdown : {false, true}) {
        SCOPED_TRACE(closeDuringCountdown);
        shutdownTimes.clear();
        runEnds.clear();
        // Reset for the second round, since Pump() sets it only while it is invalid. The clock
        // itself runs on from the first round, so the times below are checked relative to this
        // start.
        countdownStart = {};
        QStringList fileCaptions;
        auto form = start({"<root>", "/SE"});
        onPump = [&] {
            // Passes made during the count come through here too and are skipped, so the captions
            // collected are the countdown's alone.
            if (!form_->flags().ShutdownPending)
                return;
            EXPECT_EQ(form->DiskSizBTN->text(), kCancelCaption);
            EXPECT_TRUE(form->DiskSizBTN->isEnabled());
            EXPECT_TRUE(form->FileSizBTN->isEnabled());
            EXPECT_FALSE(form->Button2->isEnabled());
            fileCaptions << form->FileSizBTN->text();
            if (closeDuringCountdown && fileCaptions.size() == 3)
                form->close();
        };

        Activate(*form);

        EXPECT_EQ(Cells()[0], DiskFigures(Path("alpha")));
        ASSERT_EQ(shutdownTimes.size(), 1u);
        // The clock moves by 500 ms a pass, so the one time that meets both limits is 20.5 s after
        // the first countdown pass. After 40 passes exactly 20 s have gone by, which is not yet
        // past the deadline; the 41st pass takes the clock beyond it.
        EXPECT_GT(shutdownTimes[0], countdownStart.addSecs(20));
        EXPECT_LE(shutdownTimes[0], countdownStart.addMSecs(20500));
        EXPECT_TRUE(fileCaptions.contains(QStringLiteral("(残 19 秒)")));
        EXPECT_EQ(fileCaptions.last(), QStringLiteral("(残 0 秒)"));
        EXPECT_EQ(runEnds, std::vector<bool>{true});
        EXPECT_TRUE(form_->flags().ShutdownPending);
        EXPECT_EQ(form_->flags().AutoMode, 2);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST_F(FormTest, EitherStartButtonCancelsTheCountdown)
{
    for (const bool disk : {true, false}) {
        SCOPED_TRACE(disk ? "DiskSizBTN" : "FileSizBTN");
        shutdownTimes.clear();
        runEnds.clear();
        // The click below is tied to the third countdown pass, so the second round needs its count
        // to begin at zero again.
        countdownPasses = 0;
        auto form = start({"<root>", "/SE"});
        std::vector<report::FigureCells> counted;
        onPump = [&] {
            if (countdownPasses != 3)
                return;
            // Taken just before the click, for the comparison after the run. click() calls the
            // button's handler at once, so the cancel happens inside the message processing, as it
            // would for a user.
            counted = Cells();
            (disk ? form->DiskSizBTN : form->FileSizBTN)->click();
        };

        Activate(*form);

        // The countdown ends with the pass in which it was cancelled; no further messages are
        // processed.
        EXPECT_EQ(countdownPasses, 3);
        EXPECT_TRUE(shutdownTimes.empty());
        EXPECT_EQ(form->DiskSizBTN->text(), kDiskCaption);
        EXPECT_EQ(form->FileSizBTN->text(), kFileCaption);
        EXPECT_TRUE(form->DiskSizBTN->isEnabled());
        EXPECT_TRUE(form->FileSizBTN->isEnabled());
        EXPECT_EQ(form_->flags().AutoMode, 0);
        EXPECT_FALSE(form_->flags().ShutdownPending);
        EXPECT_EQ(Cells(), counted);  // the cancel counts nothing
        // A cancelled countdown still counts as a successful run: the list was made, and leaving
        // the machine on was the user's choice.
        EXPECT_EQ(runEnds, std::vector<bool>{true});
    }
}

TEST_F(FormTest, RefusedShutdownKeepsTheCountdownStateUntilAStartButton)
{
    // Stands for a system that refuses: it shows a box, which lands in the recorder, and returns
    // false. The run then ends as failed.
    onShutdown = [] {
        platform::ShowMessageBox(platform::BoxKind::Plain, QStringLiteral("ExitWindowsEx"));
        return false;
    };
    auto form = start({"<root>", "/SE"});

    Activate(*form);

    EXPECT_EQ(shutdownTimes.size(), 1u);
    EXPECT_EQ(boxes, (std::vector<Box>{{platform::BoxKind::Plain, QStringLiteral("ExitWindowsEx")}}));
    EXPECT_EQ(runEnds, std::vector<bool>{false});
    EXPECT_TRUE(form_->flags().ShutdownPending);
    EXPECT_EQ(form_->flags().AutoMode, 2);
    EXPECT_EQ(form->DiskSizBTN->text(), kCancelCaption);
    EXPECT_EQ(form->FileSizBTN->text(), QStringLiteral("(残 0 秒)"));

    const std::vector<report::FigureCells> counted = Cells();
    // With the shutdown still pending, a start button cancels and does not count: the captions and
    // the flags go back, and the figures stay as they were.
    form->FileSizBTN->click();

    EXPECT_FALSE(form_->flags().ShutdownPending);
    EXPECT_EQ(form_->flags().AutoMode, 0);
    EXPECT_EQ(form->DiskSizBTN->text(), kDiskCaption);
    EXPECT_EQ(form->FileSizBTN->text(), kFileCaption);
    EXPECT_EQ(Cells(), counted);
    EXPECT_EQ(shutdownTimes.size(), 1u);
}

TEST_F(FormTest, StopDuringTheUnattendedCountStillSavesWhatWasCounted)
{
    auto form = start({"<root>", "/S"});
    // Stop as soon as the first row has its figures: the walk of the second is under way.
    onPump = [&] {
        if (!Cells()[0][report::kBytesCell].isEmpty() && form->Button2->isEnabled())
            form->Button2->click();
    };

    Activate(*form);

    const report::FigureCells alpha = DiskFigures(Path("alpha"));
    // The folder whose walk was interrupted keeps empty cells like the one not reached; no part of
    // its figures is shown.
    EXPECT_EQ(Cells(), (std::vector<report::FigureCells>{alpha, {}, {}}));
    EXPECT_EQ(runEnds, std::vector<bool>{true});
    ASSERT_EQ(SavedFiles().size(), 1);
    const QList<QByteArray> lines = Saved(SavedFiles()[0]).split('\n');
    ASSERT_EQ(lines.size(), 6);  // title, columns, three rows, nothing after the last CR LF
    // Index 2 is the first row, after the title and the column line. Its eight fields follow the
    // column line, so 1 is the folder and 2 the bytes; the CR stays on the last field, the path.
    const QList<QByteArray> alphaLine = lines[2].split('\t');
    ASSERT_EQ(alphaLine.size(), 8);
    EXPECT_EQ(alphaLine[1], "alpha");
    EXPECT_EQ(alphaLine[2], QByteArray::number(test_support::DiskUsage(Path("alpha")).bytes));
    // The rows that were not counted are still written, with an empty bytes field.
    for (const int row : {3, 4}) {
        const QList<QByteArray> fields = lines[row].split('\t');
        ASSERT_EQ(fields.size(), 8);
        EXPECT_EQ(fields[2], "") << fields[1].constData();
    }
}

TEST_F(FormTest, AFailedSaveEndsTheRunBeforeTheCountdown)
{
    // A file where the program's folder should be: nothing can be created in it.
    const QString notAFolder = QDir(output_.path()).filePath(QStringLiteral("Morvik"));
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Replaces the fixture's program folder until the end of this test, when the inner override is
    // destroyed first.
    usr::ScopedProgramFolderOverride unwritable(notAFolder);
    // Nor can the documents folder be made, under a home that is a file.
    test_support::ScopedUserFolders homeIsAFile(notAFolder);
    auto form = start({"<root>", "/SE"});

    Activate(*form);

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::BoxKind::Failure);
    // The box names a path below the program folder, although the documents folder could not be
    // used either.
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("ファイル %1/").arg(notAFolder)));
    EXPECT_EQ(runEnds, std::vector<bool>{false});
    // The run stops at the failed save, so a machine is not shut down when its result list was not
    // stored.
    EXPECT_EQ(countdownPasses, 0);
    EXPECT_TRUE(shutdownTimes.empty());
    EXPECT_FALSE(form_->flags().ShutdownPending);
    EXPECT_EQ(form->DiskSizBTN->text(), kDiskCaption);
}

}  // namespace
