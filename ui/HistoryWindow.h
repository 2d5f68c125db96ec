#pragma once
// "推移グラフ": a window charting saved result lists over time, with the figures as text in
// columns under the chart, a legend list that hides and shows lines from the keyboard (and
// tells a screen reader each line's oldest and newest figure), the picture saved as PNG and the
// figures copied. It opens within the screen's free area. Each opening is a window of its own,
// deleted when closed.
#include "report/History.h"

#include <QByteArray>
#include <QWidget>
#include <cstdint>
#include <optional>

class QListWidget;
class QPushButton;

namespace chart {
class HistoryChartView;
}

namespace ui {

class LineView;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    HistoryWindow(const report::History& history, std::optional<int64_t> limitBytes, QWidget* owner);

    chart::HistoryChartView* chartView() const { return chart_; }
    LineView* figures() const { return figures_; }
    // One checkable entry per line of the chart (and the limit's), in the chart's order.
    QListWidget* legend() const { return legend_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* copyButton() const { return copy_; }

    // "画像として保存": the chart as a PNG where the save dialog says, written whole.
    void saveImage();
    // "数値をコピー": the figures' text on the clipboard.
    void copyFigures();

private:
    void fillLegend();
    void fitOnScreen(const QWidget* owner);

    chart::HistoryChartView* chart_;
    LineView* figures_;
    QListWidget* legend_;
    QPushButton* save_;
    QPushButton* copy_;
};

// The window's caption.
QString HistoryCaption();

// Asks for the lists in the file dialog, opening where unattended runs save with the lists of
// `countedFolder` chosen, and shows their history in a new window owned by `owner`; nothing
// when the dialog is cancelled. A list that cannot be read throws platform::PlatformError.
HistoryWindow* OpenHistoryWindow(QWidget* owner, const QByteArray& countedFolder,
                                 std::optional<int64_t> limitBytes);

}  // namespace ui
