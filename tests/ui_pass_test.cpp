// The pass protocol without the window: what ends the walk under way and what ends the pass,
// the controls a pass switches, and the close that waits for the outermost pass.
#include "platform/MessagePump.h"
#include "ui/FolderTable.h"
#include "ui/SharedFlags.h"
#include "ui/WalkPass.h"
#include "usr/BusyCursor.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <stdexcept>

namespace {

using ui::PassKind;

// What the test does in the middle of a walk. Failure texts print these as numbers in this order,
// from 0 for Nothing to 4 for Close.
enum class Nested { Nothing, Stop, Refill, Reorder, Close };

TEST(WalkPassTest, WhatEndsTheWalkUnderWayAndWhatEndsThePass)
{
    const struct {
        PassKind kind;
        Nested nested;  // what a handler does inside the message processing of an entry
        bool walkGoesOn;
        bool passEnded;
    } cases[] = {
        {PassKind::Count, Nested::Nothing, true, false},
        {PassKind::Count, Nested::Stop, false, true},
        {PassKind::Count, Nested::Refill, false, true},
        {PassKind::Count, Nested::Reorder, true, false},
        {PassKind::Count, Nested::Close, false, true},
        // A stop ends the file list's walk, but its later rows still get their header lines;
        // the folder under way at a refill was chosen before it and is listed to its end.
        {PassKind::FileList, Nested::Nothing, true, false},
        {PassKind::FileList, Nested::Stop, false, false},
        {PassKind::FileList, Nested::Refill, true, true},
        {PassKind::FileList, Nested::Reorder, true, false},
        {PassKind::FileList, Nested::Close, false, true},
    };
    for (const auto& c : cases) {
        ui::FolderTableModel rows;
        // The names start out of order, so that Reorder really moves rows.
        rows.appendRows({"b", "a"});
        ui::PassTracker tracker([] {});
        ui::SharedFlags flags;
        ui::WalkPass pass(tracker, flags, c.kind, rows);
        // Stands in for the message processing that goOn runs, so the nested action happens after
        // goOn was entered and before it answers.
        platform::ScopedPumpOverride pump([&] {
            switch (c.nested) {
            case Nested::Stop:
                flags.StopRequested = true;
                break;
            case Nested::Refill:
                // The same names are put back, so a refill must be noticed by the rows being new,
                // not by their names.
                rows.removeAllRows();
                rows.appendRows({"b", "a"});
                break;
            case Nested::Reorder:
                rows.sortByName();
                break;
            case Nested::Close:
                EXPECT_FALSE(tracker.admitClose());
                break;
            case Nested::Nothing:
                break;
            }
        });
        const bool goesOn = pass.goOn();
        const int kind = static_cast<int>(c.kind);
        const int nested = static_cast<int>(c.nested);
        EXPECT_EQ(goesOn, c.walkGoesOn) << kind << " " << nested;
        EXPECT_EQ(pass.ended(), c.passEnded) << kind << " " << nested;
        EXPECT_EQ(pass.closing(), c.nested == Nested::Close) << kind << " " << nested;
    }
}

// A breakdown window's own count yields to everything: its stop, a refill, a close, and a count
// pass begun while it walks (nested in it); the main window's stop is not its own. It never
// shows the busy cursor: the window shows its progress.
TEST(WalkPassTest, ABreakdownsOwnCountEndsForItsStopARefillACloseOrACountPass)
{
    enum class What { Nothing, MainStop, OwnStop, Refill, Close, CountPass };
    for (const What what :
         {What::Nothing, What::MainStop, What::OwnStop, What::Refill, What::Close, What::CountPass}) {
        ui::FolderTableModel rows;
        rows.appendRows({"a"});
        ui::PassTracker tracker([] {});
        ui::SharedFlags flags;
        bool stop = false;
        ui::WalkPass pass(tracker, flags, PassKind::Breakdown, rows, {}, &stop);
        EXPECT_FALSE(usr::BusyCursorShown());
        platform::ScopedPumpOverride pump([&] {
            if (what == What::MainStop)
                flags.StopRequested = true;
            else if (what == What::OwnStop)
                stop = true;
            else if (what == What::Refill)
                rows.removeAllRows();
            else if (what == What::Close)
                EXPECT_FALSE(tracker.admitClose());
            else if (what == What::CountPass)
                ui::WalkPass count(tracker, flags, PassKind::Count, rows);
        });
        const bool goesOn = pass.goOn();
        const bool expected = what == What::Nothing || what == What::MainStop;
        EXPECT_EQ(goesOn, expected) << static_cast<int>(what);
        EXPECT_EQ(pass.ended(), !expected) << static_cast<int>(what);
    }
}

TEST(WalkPassTest, ACloseWaitsForTheOutermostPassAndEveryEndPutsTheControlsBack)
{
    ui::FolderTableModel rows;
    rows.appendRows({"a", "b"});
    QPushButton stop, disk, file;
    for (QPushButton* button : {&stop, &disk, &file})
        button->setEnabled(false);  // as the start handler leaves them
    int closes = 0;
    ui::PassTracker tracker([&] { ++closes; });
    ui::SharedFlags flags;
    EXPECT_TRUE(tracker.admitClose());

    try {
        // The first button is the stop, enabled while the pass lives; the two start buttons stay
        // disabled. The destructor turns this round.
        ui::WalkPass count(tracker, flags, PassKind::Count, rows, {&stop, &disk, &file});
        EXPECT_TRUE(stop.isEnabled());
        EXPECT_FALSE(disk.isEnabled());
        EXPECT_TRUE(usr::BusyCursorShown());
        EXPECT_TRUE(tracker.countRunning());
        {
            ui::WalkPass list(tracker, flags, PassKind::FileList, rows);
            // The close is refused but remembered. It ends the inner walk and then the outer pass,
            // and the callback must not run when the inner pass is destroyed, because the outer
            // one is still alive.
            EXPECT_FALSE(tracker.admitClose());
            EXPECT_FALSE(list.goOn());
        }
        EXPECT_EQ(closes, 0);
        EXPECT_TRUE(stop.isEnabled());
        EXPECT_TRUE(count.ended());
        flags.StopRequested = true;
        // Leaving by an exception destroys `count` during unwinding, so the checks after the catch
        // show that its destructor alone clears the stop, restores buttons and cursor, and makes
        // the one waiting close.
        throw std::runtime_error("a failure inside the pass");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(flags.StopRequested);
    EXPECT_FALSE(stop.isEnabled());
    EXPECT_TRUE(disk.isEnabled());
    EXPECT_TRUE(file.isEnabled());
    EXPECT_FALSE(usr::BusyCursorShown());
    EXPECT_FALSE(tracker.countRunning());
    // The waiting close has been used up: a new one is admitted directly and the callback is not
    // run again.
    EXPECT_TRUE(tracker.admitClose());
    EXPECT_EQ(closes, 1);
}

TEST(WalkPassTest, TheSnapshotFindsEveryRowAgainAfterAnOrderingAndNoneAfterARefill)
{
    ui::FolderTableModel rows;
    rows.appendRows({"c", "a", "b"});
    ui::PassTracker tracker([] {});
    ui::SharedFlags flags;
    ui::WalkPass pass(tracker, flags, PassKind::Count, rows);
    const std::vector<ui::PassRow> snapshot = pass.snapshot();
    ASSERT_EQ(snapshot.size(), 3u);
    // Sorting turns c, a, b into a, b, c, so the row "c" moves from position 0 to 2. Its id has to
    // lead there, where a remembered position would now name "a". The refill below brings equal
    // names under new ids, and the old ids find nothing.
    rows.sortByName();
    for (const ui::PassRow& row : snapshot)
        EXPECT_EQ(rows.row(pass.positionOf(row.id)).name, row.name);
    rows.removeAllRows();
    rows.appendRows({"c", "a", "b"});
    for (const ui::PassRow& row : snapshot)
        EXPECT_EQ(pass.positionOf(row.id), -1) << row.name.constData();
}

}  // namespace
