#pragma once
// What a count pass shows while it walks: the row under way is scrolled into view and framed
// as the current row (the selection stays as it is), and the window's title says how far the
// pass has come, "<caption>  [3/17] name  12,345 ファイル". An unattended run shows the same
// line on its terminal. Both are brought up to date at most ten times a second, and the title
// is put back when the progress ends, however the pass ends.
#include "measure/Walk.h"
#include "platform/Clock.h"
#include "platform/TerminalLine.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class QWidget;

namespace ui {

class FolderTable;
struct PassRow;

// The progress line: `caption`, the row's place among `count` rows (from 1), its name and the
// files counted so far, grouped as the table's figures are.
QString ProgressLine(const QString& caption, int place, int count, const QString& name, int32_t files);

// The pass's walk control with the progress in front: each entry may bring the progress up to
// date before the pass's own control processes the pending messages, which draws it.
class CountProgress : public measure::WalkControl {
public:
    // `pass` answers for the walks. `terminalFd`: where the line is shown as well when it is a
    // terminal; -1 for nowhere.
    CountProgress(measure::WalkControl& pass, QWidget& window, FolderTable& table, int rowCount,
                  int terminalFd);
    ~CountProgress() override;
    CountProgress(const CountProgress&) = delete;
    CountProgress& operator=(const CountProgress&) = delete;

    // The row at `index` of the pass's snapshot is counted next.
    void startRow(int index, const PassRow& row);

    void countedSoFar(int32_t files) override { files_ = files; }
    bool goOn() override;

private:
    void show();
    void drawCurrentRow();

    measure::WalkControl& pass_;
    QWidget& window_;
    FolderTable& table_;
    const QString caption_;
    const int rowCount_;
    platform::TerminalLine terminal_;
    platform::IntervalGate gate_;
    int index_ = 0;
    quint64 rowId_ = 0;
    QByteArray rawName_;
    QString name_;
    int32_t files_ = 0;  // the row's files so far, as its count tells
    bool rowStarted_ = false;
    bool rowShown_ = true;
};

}  // namespace ui
