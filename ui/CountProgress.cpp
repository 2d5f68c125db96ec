#include "ui/CountProgress.h"

#include "platform/DisplayName.h"
#include "report/NumberText.h"
#include "ui/FolderTable.h"
#include "ui/WalkPass.h"

#include <QWidget>

namespace ui {
namespace {

constexpr long long kShowIntervalMs = 100;

}  // namespace

QString ProgressLine(const QString& caption, int place, int count, const QString& name, int32_t files)
{
    return QStringLiteral("%1  [%2/%3] %4  %5 ファイル")
        .arg(caption, QString::number(place), QString::number(count), name,
             report::GroupedNumberText(files, 0, 0, 0));
}

CountProgress::CountProgress(measure::WalkControl& pass, QWidget& window, FolderTable& table, int rowCount,
                             int terminalFd)
    : pass_(pass),
      window_(window),
      table_(table),
      caption_(window.windowTitle()),
      rowCount_(rowCount),
      terminal_(terminalFd),
      gate_(kShowIntervalMs)
{
}

CountProgress::~CountProgress()
{
    table_.setCurrentRowFramed(false);
    window_.setWindowTitle(caption_);
}

void CountProgress::startRow(int index, const PassRow& row)
{
    index_ = index;
    rowId_ = row.id;
    rawName_ = row.name;  // made readable only when shown: most rows of a large table are not
    files_ = 0;
    rowStarted_ = true;
    rowShown_ = false;
}

// Shown before the pass's control processes the messages, which paints it; a refill there
// ends the walk at this entry, so nothing of a row that is gone is shown after it.
bool CountProgress::goOn()
{
    if (gate_.due())
        show();
    return pass_.goOn();
}

void CountProgress::show()
{
    if (!rowStarted_)
        return;
    if (!rowShown_) {
        rowShown_ = true;
        // A title or a terminal is no place for a name's control characters.
        name_ = platform::DisplayText(platform::ControlsAsQuestionMarks(rawName_));
        drawCurrentRow();
    }
    const QString line = ProgressLine(caption_, index_ + 1, rowCount_, name_, files_);
    window_.setWindowTitle(line);
    terminal_.show(line);
}

// Once per row, so that a user who scrolls away while a large row is walked is not pulled back.
void CountProgress::drawCurrentRow()
{
    const int position = table_.folderModel()->positionOf(rowId_);
    if (position < 0)
        return;
    const QModelIndex index = table_.folderModel()->index(position, 0);
    table_.selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    table_.setCurrentRowFramed(true);
    table_.scrollTo(index);
}

}  // namespace ui
