/*
 * Shows the history's chart and reacts to the pointer. The constructor builds the chart from data
 * the view keeps, adds one floating label and wires up hovers and legend clicks. After that the
 * label holds the hover state, and each series' visible flag tells whether its line is hidden.
 * Export builds a second chart from the same data and copies those flags, so the label never
 * reaches the picture.
 */
#include "chart/HistoryChartView.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QtCharts/QChart>

namespace chart {

HistoryChartView::HistoryChartView(const report::History& history, std::optional<int64_t> limitBytes,
                                   QWidget* parent)
    : QChartView(parent), data_(ChartDataOf(history, limitBytes)), limitBytes_(limitBytes)
{
    // The view made a chart of its own, which it lets go of when given another.
    const std::unique_ptr<QChart> made(chart());
    setChart(MakeChart(data_, limitBytes).release());
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(kPictureSize / 2);
    // Made after setChart, as it is a child of the new chart and is placed in its coordinates.
    pointLabel_ = new QGraphicsSimpleTextItem(chart());
    pointLabel_->setZValue(10);
    for (QAbstractSeries* s : chart()->series()) {
        auto* series = qobject_cast<QLineSeries*>(s);
        connect(series, &QLineSeries::hovered, this,
                [this, series](const QPointF& point, bool on) { showPoint(series, point, on); });
    }
    connectLegend();
    setAccessibleName(chart()->title());
}

QString HistoryChartView::pointText() const
{
    // Before the first hover the label is visible but has no text, so the result is empty then
    // too.
    return pointLabel_->isVisible() ? pointLabel_->text() : QString();
}

QByteArray HistoryChartView::png() const
{
    const std::unique_ptr<QChart> copy = MakeChart(data_, limitBytes_);
    const QList<QAbstractSeries*> shown = chart()->series();
    const QList<QAbstractSeries*> drawn = copy->series();
    // Pairing by index relies on both charts coming from MakeChart with the same data and limit.
    for (qsizetype i = 0; i < shown.size() && i < drawn.size(); ++i)
        drawn[i]->setVisible(shown[i]->isVisible());
    return ChartPng(*copy, kPictureSize);
}

void HistoryChartView::showPoint(QLineSeries* series, const QPointF& point, bool on)
{
    if (!on) {
        pointLabel_->hide();
        setAccessibleDescription(QString());
        return;
    }
    // The series holds sizes in the chart's unit already.
    const QString text = PointText(series->name(), point, data_.unit);
    pointLabel_->setText(text);
    const QPointF at = chart()->mapToPosition(point, series);
    // With a label 14 high and a point at y 100, its top lands at 82 and its bottom at 96.
    pointLabel_->setPos(at + QPointF(8, -pointLabel_->boundingRect().height() - 4));
    pointLabel_->show();
    setAccessibleDescription(text);
}

void HistoryChartView::toggleLine(QLegendMarker* marker)
{
    QAbstractSeries* series = marker->series();
    series->setVisible(!series->isVisible());
    // A hidden series hides its marker too; it stays, dimmed, so that it can be clicked again.
    marker->setVisible(true);
    const qreal alpha = series->isVisible() ? 1.0 : 0.4;
    QBrush label = marker->labelBrush();
    QColor color = label.color();
    color.setAlphaF(static_cast<float>(alpha));
    label.setColor(color);
    marker->setLabelBrush(label);
}

void HistoryChartView::connectLegend()
{
    // Connect once only: a second connection would toggle the line twice per click, leaving it
    // unchanged.
    for (QLegendMarker* marker : chart()->legend()->markers())
        connect(marker, &QLegendMarker::clicked, this, [this, marker] { toggleLine(marker); });
}

}  // namespace chart
