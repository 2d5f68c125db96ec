#include "chart/HistoryChart.h"

#include "platform/DisplayName.h"
#include "platform/PlatformError.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QColor>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QValueAxis>
#include <QtCharts/QChart>
#include <algorithm>
#include <array>
#include <cmath>

namespace chart {
namespace {

constexpr qint64 kDayMilliseconds = qint64{24} * 60 * 60 * 1000;

// The rest's figure in each column: the sum of what the other rows hold there.
ChartLine RestLine(const report::History& history, const std::vector<qint64>& times)
{
    ChartLine rest{QStringLiteral("その他"), {}, {}};
    for (size_t column = 0; column < times.size(); ++column) {
        if (times[column] < 0)
            continue;
        double sum = 0;
        bool any = false;
        bool partial = false;
        for (size_t r = kOwnLines; r < history.rows.size(); ++r) {
            const int64_t cell = history.rows[r].bytes[column];
            if (cell >= 0) {
                sum += static_cast<double>(cell);
                any = true;
                partial = partial || history.rows[r].partialAt(column);
            }
        }
        if (any) {
            rest.points.emplace_back(static_cast<qreal>(times[column]), sum);
            rest.partial.push_back(partial);
        }
    }
    return rest;
}

ChartLine RowLine(const report::HistoryRow& row, const std::vector<qint64>& times)
{
    // A name that is not UTF-8 (Shift-JIS from an old disk) reads as the table shows it.
    ChartLine line{platform::DisplayText(row.folder), {}, {}};
    for (size_t column = 0; column < times.size(); ++column) {
        if (times[column] >= 0 && row.bytes[column] >= 0) {
            line.points.emplace_back(static_cast<qreal>(times[column]),
                                     static_cast<double>(row.bytes[column]));
            line.partial.push_back(row.partialAt(column));
        }
    }
    return line;
}

// Each column's time in milliseconds since the epoch; -1 where it is not known.
std::vector<qint64> ColumnTimes(const report::History& history)
{
    // A column of unknown date keeps its entry, because the callers use one index for both times
    // and row.bytes. A moment before 1970 is negative too and is left out the same way.
    std::vector<qint64> times;
    times.reserve(history.columns.size());
    for (const report::HistoryColumn& c : history.columns)
        times.push_back(c.when.isValid() ? c.when.toMSecsSinceEpoch() : -1);
    return times;
}

QLineSeries* SeriesOf(const ChartLine& line, double unitBytes)
{
    auto* series = new QLineSeries;
    series->setName(line.name);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(line.points.size()));
    for (const QPointF& p : line.points)
        points.append(QPointF(p.x(), p.y() / unitBytes));
    series->replace(points);
    series->setPointsVisible(line.points.size() < 60);
    // A lower bound is drawn as a larger hollow point, shown however many points there are.
    for (size_t i = 0; i < line.points.size(); ++i) {
        if (line.partialAt(i))
            series->setPointConfiguration(static_cast<int>(i),
                                          {{QXYSeries::PointConfiguration::Color, QColor(Qt::white)},
                                           {QXYSeries::PointConfiguration::Size, 9.0},
                                           {QXYSeries::PointConfiguration::Visibility, true}});
    }
    return series;
}

QLineSeries* LimitSeries(const ChartData& data, int64_t limitBytes)
{
    auto* series = new QLineSeries;
    series->setName(QStringLiteral("上限"));
    const double y = static_cast<double>(limitBytes) / data.unit.bytes;
    series->append(static_cast<qreal>(data.firstTime), y);
    series->append(static_cast<qreal>(data.lastTime), y);
    QPen pen(Qt::red);
    pen.setStyle(Qt::DashLine);
    pen.setWidth(2);
    series->setPen(pen);
    return series;
}

}  // namespace

// 1,048,575 bytes are still shown in KB and 1,048,576 as 1 MB. Sizes below 1 KB come out as a
// fraction: 512 bytes as 0.5 KB.
SizeUnit UnitFor(double bytes)
{
    constexpr double kKilo = 1024;
    if (bytes < kKilo * kKilo)
        return {QStringLiteral("KB"), kKilo};
    if (bytes < kKilo * kKilo * kKilo)
        return {QStringLiteral("MB"), kKilo * kKilo};
    return {QStringLiteral("GB"), kKilo * kKilo * kKilo};
}

ChartData ChartDataOf(const report::History& history, std::optional<int64_t> limitBytes)
{
    ChartData data;
    const std::vector<qint64> times = ColumnTimes(history);
    const size_t own = std::min(history.rows.size(), kOwnLines);
    for (size_t r = 0; r < own; ++r)
        data.lines.push_back(RowLine(history.rows[r], times));
    if (history.rows.size() > kOwnLines)
        data.lines.push_back(RestLine(history, times));
    // firstTime starts at 0, so taking the minimum against it would pin the axis to 1970; the
    // first known time replaces it instead. The columns need not be in date order.
    bool first = true;
    for (const qint64 t : times) {
        if (t < 0)
            continue;
        data.firstTime = first ? t : std::min(data.firstTime, t);
        data.lastTime = first ? t : std::max(data.lastTime, t);
        first = false;
    }
    for (const ChartLine& line : data.lines) {
        for (const QPointF& p : line.points)
            data.largest = std::max(data.largest, p.y());
    }
    // This has to come before the unit is chosen: with lines up to 300 MB and a limit of 1 GiB the
    // unit becomes GB, and the lines peak near 0.29.
    if (limitBytes)
        data.largest = std::max(data.largest, static_cast<double>(*limitBytes));
    data.unit = UnitFor(data.largest);
    return data;
}

QString DateAxisFormat(qint64 spanMilliseconds)
{
    if (spanMilliseconds >= 2 * kDayMilliseconds)
        return QStringLiteral("yyyy/MM/dd");
    // 86,400,000 / 144 is 600,000 ms, ten minutes. Lists three hours apart (10,800,000 ms) get day
    // and hour, lists five minutes apart get seconds.
    if (spanMilliseconds >= kDayMilliseconds / 144)
        return QStringLiteral("MM/dd HH:mm");
    return QStringLiteral("HH:mm:ss");
}

std::unique_ptr<QChart> MakeChart(const ChartData& data, std::optional<int64_t> limitBytes, bool dark)
{
    auto chart = std::make_unique<QChart>();
    // The theme first: setting it gives every series the theme's colours again.
    if (dark)
        chart->setTheme(QChart::ChartThemeDark);
    chart->setTitle(QStringLiteral("フォルダサイズの推移"));
    auto* dates = new QDateTimeAxis;
    dates->setTitleText(QStringLiteral("日付"));
    // One list alone, or all of one moment, still gets an axis a day wide on either side.
    const qint64 margin = data.firstTime == data.lastTime ? kDayMilliseconds : 0;
    dates->setFormat(DateAxisFormat(data.lastTime - data.firstTime + 2 * margin));
    dates->setRange(QDateTime::fromMSecsSinceEpoch(data.firstTime - margin),
                    QDateTime::fromMSecsSinceEpoch(data.lastTime + margin));
    auto* sizes = new QValueAxis;
    sizes->setTitleText(QStringLiteral("サイズ (%1)").arg(data.unit.name));
    sizes->setRange(0, std::max(data.largest / data.unit.bytes * 1.05, 1.0));
    sizes->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(dates, Qt::AlignBottom);
    chart->addAxis(sizes, Qt::AlignLeft);
    std::vector<QLineSeries*> all;
    for (const ChartLine& line : data.lines) {
        all.push_back(SeriesOf(line, data.unit.bytes));
        QPen pen = all.back()->pen();
        pen.setColor(LineColour(all.size() - 1, dark));
        pen.setWidthF(2);
        all.back()->setPen(pen);
    }
    if (limitBytes)
        all.push_back(LimitSeries(data, *limitBytes));
    for (QLineSeries* series : all) {
        chart->addSeries(series);
        series->attachAxis(dates);
        series->attachAxis(sizes);
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

QColor LineColour(size_t index, bool dark)
{
    // Ten hues told apart on white and on the dark theme's grey, then the rest's grey; the
    // theme's own palette has five, so lines shared colours.
    static constexpr std::array<QRgb, kOwnLines + 1> kColours = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0x9467bd,
                                                                 0x8c564b, 0xe377c2, 0xbcbd22, 0x17becf,
                                                                 0x3f51b5, 0x00897b, 0x7f7f7f};
    QColor colour = QColor::fromRgb(kColours[std::min(index, kColours.size() - 1)]);
    if (dark && colour.lightness() < 128)
        colour = colour.lighter(150);
    return colour;
}

QString PointText(const QString& line, const QPointF& point, const SizeUnit& unit, bool partial)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x()));
    return QStringLiteral("%1  %2  %3%4 %5")
        .arg(line, when.toString(QStringLiteral("yyyy/MM/dd HH:mm")),
             partial ? QStringLiteral("≥") : QString(), QString::number(point.y(), 'f', 2), unit.name);
}

QPointF NearestPoint(const QList<QPointF>& points, const QPointF& at)
{
    const auto nearest =
        std::min_element(points.begin(), points.end(), [&at](const QPointF& a, const QPointF& b) {
            return std::abs(a.x() - at.x()) < std::abs(b.x() - at.x());
        });
    return nearest == points.end() ? at : *nearest;
}

QString LineSummary(const ChartLine& line, const SizeUnit& unit)
{
    if (line.points.empty())
        return line.name;
    const auto figure = [&unit](const QPointF& p, bool partial) {
        return QStringLiteral("%1  %2%3 %4")
            .arg(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(p.x()))
                     .toString(QStringLiteral("yyyy/MM/dd HH:mm")),
                 partial ? QStringLiteral("≥") : QString(), QString::number(p.y() / unit.bytes, 'f', 2),
                 unit.name);
    };
    return QStringLiteral("%1  最古 %2  最新 %3")
        .arg(line.name, figure(line.points.front(), line.partialAt(0)),
             figure(line.points.back(), line.partialAt(line.points.size() - 1)));
}

QByteArray ChartPng(QChart& chart, QSize size)
{
    QGraphicsScene scene;
    scene.addItem(&chart);
    chart.setGeometry(QRectF(QPointF(0, 0), size));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    // The chart stays its owner's: the scene must not delete it.
    scene.removeItem(&chart);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

void SaveChartPng(const QByteArray& path, const report::History& history, std::optional<int64_t> limitBytes)
{
    const std::unique_ptr<QChart> chart = MakeChart(ChartDataOf(history, limitBytes), limitBytes);
    const QByteArray png = ChartPng(*chart, kPictureSize);
    // Checked before the path is touched, so a failed encoding leaves an existing file as it was.
    if (png.isEmpty())
        throw platform::PlatformError(platform::CannotCreateFileText(QString::fromUtf8(path)));
    platform::WriteWholeFileOrThrow(path, png, platform::FileAccess::Ordinary);
}

}  // namespace chart
