#pragma once
// The re-entrancy rule of the main window, in one place.
//
// The window runs its walks (the count pass and the file list) on the user-interface thread,
// inside a handler, and processes its pending messages once per directory entry. Any handler
// can therefore run nested inside a walk: the stop button, a change of folder that refills
// the table, an ordering that moves rows, the size-limit controls, a report, a close request.
// A pass stays safe by these rules:
//   - it keeps rows by identity (a snapshot taken as it starts) and finds a row again by it
//     before it writes; an ordering only moves rows; a row that went with its folder (the
//     table follows the folder's subfolders) is passed over, and a row made meanwhile is not
//     the pass's;
//   - a refill of the table (its generation moves) ends the pass: no row is read or written
//     after it. A count pass's walk ends at once, since its row is gone; the file list's walk
//     under way finishes its folder, whose header line is already written;
//   - the stop button ends the walk under way; a count pass then ends, while a file list gives
//     the rest of its rows their header lines and nothing more (every later walk sees the same
//     stop at its first entry);
//   - a close request while any pass runs is refused for now: every pass ends at its next
//     entry, and the window closes once the outermost pass has returned to the main loop.
#include "measure/Walk.h"
#include "ui/SharedFlags.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

class QWidget;

namespace ui {

class FolderTableModel;

// The window's record of the passes under way, however deeply they nest.
class PassTracker {
public:
    // `closeLater` asks for the window's close from the main loop (queued).
    explicit PassTracker(std::function<void()> closeLater) : closeLater_(std::move(closeLater)) {}

    bool countRunning() const { return countDepth_ > 0; }
    // Raised by every count pass as it begins.
    quint64 countsBegun() const { return countsBegun_; }
    bool closeWaiting() const { return closeWaiting_; }

    // A close request: true when no pass runs and the close may go ahead. Otherwise every
    // pass ends at its next entry and the close is asked for again as the outermost ends.
    bool admitClose();

private:
    friend class WalkPass;
    void enter(bool counting);
    void leave(bool counting);

    std::function<void()> closeLater_;
    int depth_ = 0;
    int countDepth_ = 0;
    quint64 countsBegun_ = 0;
    bool closeWaiting_ = false;
};

enum class PassKind {
    Count,     // the count pass: ends on a stop, a refill or a close
    FileList,  // the file list: its walks end on a stop or a close, its rows on a refill or a close
    // A breakdown window's own count (what no row counts): ends on the window's stop, a
    // refill, a close or a count pass begun meanwhile (it yields to every pass, nested or
    // not). No busy cursor: the window shows its progress.
    Breakdown,
};

// The controls a count pass switches: the stop button on while it runs, the start buttons
// back on at its end (the pass's caller turned them off).
struct PassButtons {
    QWidget* stop = nullptr;
    QWidget* diskStart = nullptr;
    QWidget* fileStart = nullptr;
};

// What a pass keeps of a row to find it again and walk it.
struct PassRow {
    quint64 id = 0;
    QByteArray name;
};

// One pass, alive while it runs: the busy cursor, the count pass's buttons, the generation of
// the rows it started on. On every way out, a failure included, its end puts the cursor back
// (and, for a count pass, the buttons, with StopRequested clear) and lets a waiting close go.
class WalkPass : public measure::WalkControl {
public:
    WalkPass(PassTracker& tracker, SharedFlags& flags, PassKind kind, const FolderTableModel& rows,
             PassButtons buttons = {}, const bool* ownStop = nullptr);
    ~WalkPass() override;
    WalkPass(const WalkPass&) = delete;
    WalkPass& operator=(const WalkPass&) = delete;

    // The rows as they stand now, in table order, by identity.
    std::vector<PassRow> snapshot() const;
    // The row's position now; -1 once it is gone.
    int positionOf(quint64 id) const;

    // Processes pending messages, then answers whether the walk under way goes on.
    bool goOn() override;
    // True once goOn() has said no: the walk under way was cut short, whatever it had read.
    bool walkCut() const { return walkCut_; }
    // True once the pass is to read or write no further row.
    bool ended() const;
    // True when a close request ended it: the window is going, nothing more is to be shown.
    bool closing() const { return tracker_.closeWaiting(); }

private:
    bool goesOnNow() const;
    bool refilled() const;
    bool yielded() const;

    PassTracker& tracker_;
    SharedFlags& flags_;
    const PassKind kind_;
    const FolderTableModel& rows_;
    const PassButtons buttons_;
    const quint64 generation_;
    const quint64 countsBegun_;
    const bool* const ownStop_;
    bool walkCut_ = false;
};

}  // namespace ui
