#pragma once
// "推移グラフ": a window charting saved result lists over time, with the figures as text beside
// the chart, the picture saved as PNG and the figures copied. Each opening is a window of its
// own, deleted when closed.
#include "report/History.h"

#include <QByteArray>
#include <QWidget>
#include <cstdint>
#include <optional>

class QPlainTextEdit;
class QPushButton;

namespace chart {
class HistoryChartView;
}

namespace ui {

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    HistoryWindow(const report::History& history, std::optional<int64_t> limitBytes, QWidget* owner);

    chart::HistoryChartView* chartView() const { return chart_; }
    QPlainTextEdit* figures() const { return figures_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* copyButton() const { return copy_; }

    // "画像として保存": the chart as a PNG where the save dialog says, written whole.
    void saveImage();
    // "数値をコピー": the figures' text on the clipboard.
    void copyFigures();

private:
    chart::HistoryChartView* chart_;
    QPlainTextEdit* figures_;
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
