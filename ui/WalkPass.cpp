#include "ui/WalkPass.h"

#include "platform/MemoryShortage.h"
#include "platform/MessagePump.h"
#include "ui/FolderTable.h"
#include "ui/SharedFlags.h"
#include "usr/BusyCursor.h"

#include <QWidget>

namespace ui {
namespace {

void SetEnabled(QWidget* widget, bool enabled)
{
    if (widget != nullptr)
        widget->setEnabled(enabled);
}

}  // namespace

bool PassTracker::admitClose()
{
    if (depth_ == 0)
        return true;
    closeWaiting_ = true;
    return false;
}

void PassTracker::enter(bool counting)
{
    ++depth_;
    if (counting) {
        ++countDepth_;
        ++countsBegun_;
    }
}

void PassTracker::leave(bool counting)
{
    if (counting)
        --countDepth_;
    if (--depth_ == 0 && closeWaiting_) {
        closeWaiting_ = false;
        closeLater_();
    }
}

WalkPass::WalkPass(PassTracker& tracker, SharedFlags& flags, PassKind kind, const FolderTableModel& rows,
                   PassButtons buttons, const bool* ownStop)
    : tracker_(tracker),
      flags_(flags),
      kind_(kind),
      rows_(rows),
      buttons_(buttons),
      generation_(rows.generation()),
      countsBegun_(tracker.countsBegun()),
      ownStop_(ownStop)
{
    if (kind_ != PassKind::Breakdown)
        usr::SetBusyCursor(true);
    if (kind_ == PassKind::Count)
        SetEnabled(buttons_.stop, true);
    tracker_.enter(kind_ == PassKind::Count);
}

WalkPass::~WalkPass()
{
    if (kind_ == PassKind::Count) {
        flags_.StopRequested = false;  // already clear after a normal end; not after a failure
        SetEnabled(buttons_.stop, false);
        SetEnabled(buttons_.diskStart, true);
        SetEnabled(buttons_.fileStart, true);
    }
    if (kind_ != PassKind::Breakdown)
        usr::SetBusyCursor(false);
    tracker_.leave(kind_ == PassKind::Count);
}

std::vector<PassRow> WalkPass::snapshot() const
{
    std::vector<PassRow> rows;
    rows.reserve(static_cast<size_t>(rows_.rowCount()));
    for (int i = 0; i < rows_.rowCount(); ++i)
        rows.push_back({rows_.row(i).id, rows_.row(i).name});
    return rows;
}

int WalkPass::positionOf(quint64 id) const { return rows_.positionOf(id); }

bool WalkPass::goOn()
{
    platform::ProcessPendingMessages();
    walkCut_ = !goesOnNow();
    return !walkCut_;
}

bool WalkPass::goesOnNow() const
{
    if (kind_ == PassKind::Breakdown)
        return !yielded();
    if (flags_.StopRequested || closing() || platform::MemoryRanShort())
        return false;
    // The file list's folder under way was chosen before the refill: it is listed to its end.
    return kind_ == PassKind::FileList || !refilled();
}

bool WalkPass::ended() const
{
    if (kind_ == PassKind::Breakdown)
        return yielded();
    if (refilled() || closing())
        return true;
    // A stop ends a count pass; a file list gives its later rows their header lines.
    return kind_ == PassKind::Count && flags_.StopRequested;
}

bool WalkPass::refilled() const { return rows_.generation() != generation_; }

// A breakdown's own count ends for its stop, a refill, a close, or a count pass begun since.
bool WalkPass::yielded() const
{
    return (ownStop_ != nullptr && *ownStop_) || refilled() || closing() ||
           tracker_.countsBegun() != countsBegun_ || tracker_.countRunning();
}

}  // namespace ui
