#pragma once
// The history's chart on screen: the data point nearest the pointer shown beside it (and told
// to a screen reader as the view's description, which otherwise tells every line's oldest and
// newest figure), and each legend entry hiding and showing its line. The view takes no focus:
// the window's own legend list is where the keyboard hides and shows lines.
#include "chart/HistoryChart.h"

#include <QChartView>
#include <QString>

QT_BEGIN_NAMESPACE
class QGraphicsSimpleTextItem;
class QLegendMarker;
QT_END_NAMESPACE

namespace chart {

class HistoryChartView : public QChartView {
    Q_OBJECT
public:
    HistoryChartView(const report::History& history, std::optional<int64_t> limitBytes,
                     QWidget* parent = nullptr);

    const ChartData& data() const { return data_; }
    // The text of the point last under the pointer; empty when the pointer is on no point.
    QString pointText() const;

    // The chart as shown (lines hidden stay hidden) drawn afresh into a PNG of kPictureSize,
    // so that the view keeps its own; empty when it cannot be encoded.
    QByteArray png() const;

    // What a hover over `point` of `series` and a click on `marker` do (the tests call them).
    void showPoint(QLineSeries* series, const QPointF& point, bool on);
    void toggleLine(QLegendMarker* marker);

    // Shows or hides the series at `index` of the chart (its legend entry stays, dimmed).
    void setLineVisible(int index, bool visible);
    // Every line's summary (LineSummary), a line each; the limit's line is named alone.
    QString linesText() const;

signals:
    void lineVisibilityChanged(int index, bool visible);

private:
    void connectLegend();

    ChartData data_;
    std::optional<int64_t> limitBytes_;
    QGraphicsSimpleTextItem* pointLabel_;  // owned by the chart
};

}  // namespace chart
