#include "chart/HistoryChartView.h"

#include <QBrush>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QStringList>
#include <QtCharts/QChart>

namespace chart {

HistoryChartView::HistoryChartView(const report::History& history, std::optional<int64_t> limitBytes,
                                   QWidget* parent)
    : QChartView(parent), data_(ChartDataOf(history, limitBytes)), limitBytes_(limitBytes)
{
    // The view made a chart of its own, which it lets go of when given another.
    const std::unique_ptr<QChart> made(chart());
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    setChart(MakeChart(data_, limitBytes, dark).release());
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::NoFocus);
    // Small enough for a window that fits a 1280 x 800 screen at twice the scale.
    setMinimumSize(kPictureSize * 3 / 10);
    pointLabel_ = new QGraphicsSimpleTextItem(chart());
    pointLabel_->setZValue(10);
    for (QAbstractSeries* s : chart()->series()) {
        auto* series = qobject_cast<QLineSeries*>(s);
        connect(series, &QLineSeries::hovered, this,
                [this, series](const QPointF& point, bool on) { showPoint(series, point, on); });
    }
    connectLegend();
    setAccessibleName(chart()->title());
    setAccessibleDescription(linesText());
}

QString HistoryChartView::linesText() const
{
    QStringList lines;
    for (const ChartLine& line : data_.lines)
        lines.append(LineSummary(line, data_.unit));
    if (limitBytes_)
        lines.append(PointText(
            QStringLiteral("上限"),
            QPointF(static_cast<qreal>(data_.lastTime), static_cast<double>(*limitBytes_) / data_.unit.bytes),
            data_.unit));
    return lines.join(QLatin1Char('\n'));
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
        setAccessibleDescription(linesText());
        return;
    }
    // The pointer is somewhere on the line; what it means is the list nearest in time. The
    // series holds sizes in the chart's unit already.
    const QList<QPointF> points = series->points();
    const QPointF nearest = NearestPoint(points, point);
    const qsizetype index = points.indexOf(nearest);
    const qsizetype line = chart()->series().indexOf(series);
    const bool partial = line >= 0 && static_cast<size_t>(line) < data_.lines.size() && index >= 0 &&
                         data_.lines[static_cast<size_t>(line)].partialAt(static_cast<size_t>(index));
    const QString text = PointText(series->name(), nearest, data_.unit, partial);
    pointLabel_->setText(text);
    const QPointF at = chart()->mapToPosition(nearest, series);
    pointLabel_->setPos(at + QPointF(8, -pointLabel_->boundingRect().height() - 4));
    pointLabel_->show();
    setAccessibleDescription(text);
}

void HistoryChartView::toggleLine(QLegendMarker* marker)
{
    setLineVisible(static_cast<int>(chart()->series().indexOf(marker->series())),
                   !marker->series()->isVisible());
}

void HistoryChartView::setLineVisible(int index, bool visible)
{
    const QList<QAbstractSeries*> all = chart()->series();
    if (index < 0 || index >= all.size() || all[index]->isVisible() == visible)
        return;
    QAbstractSeries* series = all[index];
    series->setVisible(visible);
    // A hidden series hides its marker too; it stays, dimmed, so that it can be clicked again.
    for (QLegendMarker* marker : chart()->legend()->markers(series)) {
        marker->setVisible(true);
        QBrush label = marker->labelBrush();
        QColor color = label.color();
        color.setAlphaF(visible ? 1.0F : 0.4F);
        label.setColor(color);
        marker->setLabelBrush(label);
    }
    emit lineVisibilityChanged(index, visible);
}

void HistoryChartView::connectLegend()
{
    // Connect once only: a second connection would toggle the line twice per click, leaving it
    // unchanged.
    for (QLegendMarker* marker : chart()->legend()->markers())
        connect(marker, &QLegendMarker::clicked, this, [this, marker] { toggleLine(marker); });
}

}  // namespace chart
