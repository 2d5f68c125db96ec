// The history's chart built offscreen: its lines, axes and limit as data and as Qt's series,
// the legend hiding lines, the value under the pointer, and the picture saved whole.
#include "chart/HistoryChart.h"
#include "chart/HistoryChartView.h"
#include "platform/PlatformError.h"
#include "tests/test_support.h"

#include <QDateTimeAxis>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSet>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtCharts/QChart>
#include <gtest/gtest.h>

namespace {

constexpr int64_t kMiB = int64_t{1024} * 1024;

// `rows` (two or more) folders over three days; row r holds (r + 1) MiB times the day's number, the
// second row has a gap on the middle day and the last row is missing from the first list.
report::History MakeHistory(int rows)
{
    report::History h;
    for (int day = 1; day <= 3; ++day) {
        report::HistoryColumn c;
        c.when = QDateTime(QDate(2026, 12, day), QTime(3, 0));
        h.columns.push_back(c);
    }
    for (int r = rows; r-- > 0;) {
        report::HistoryRow row{"f" + QByteArray::number(r), "/d/f" + QByteArray::number(r), {}, {}};
        for (int64_t day = 1; day <= 3; ++day)
            row.bytes.push_back((r + 1) * kMiB * day);
        h.rows.push_back(row);
    }
    h.rows[1].bytes[1] = report::kNotWhole;
    h.rows.back().bytes[0] = report::kNotInList;
    return h;
}

// Built from the same local date and time as MakeHistory's columns, so the comparisons hold in any
// time zone. A double holds milliseconds of this size exactly, so casting back to qint64 loses
// nothing.
qreal Ms(int day)
{
    return static_cast<qreal>(QDateTime(QDate(2026, 12, day), QTime(3, 0)).toMSecsSinceEpoch());
}

TEST(HistoryChart, TenLargestAndTheRestAsLinesWithTheirGaps)
{
    const chart::ChartData data = chart::ChartDataOf(MakeHistory(13), std::nullopt);
    // f12 down to f3 get a line each; the three smallest share the eleventh. f12 ends at 13 MiB
    // times 3, which is 39.
    ASSERT_EQ(data.lines.size(), 11u);
    EXPECT_EQ(data.lines[0].name, QStringLiteral("f12"));
    EXPECT_EQ(data.lines[0].points.back(), QPointF(Ms(3), 39.0 * kMiB));
    // f11's middle value is kNotWhole: the day gets no point at all, neither a zero nor a partial
    // figure, leaving 12 and 36.
    EXPECT_EQ(data.lines[1].points, (std::vector<QPointF>{{Ms(1), 12.0 * kMiB}, {Ms(3), 36.0 * kMiB}}));
    // f2, f1 and f0 together; f0 is not in the first list.
    EXPECT_EQ(data.lines[10].name, QStringLiteral("その他"));
    // Summed day by day in MiB: 3 + 2 = 5 while f0 is absent, then 6 + 4 + 2 = 12 and 9 + 6 + 3 =
    // 18. A missing folder adds nothing and does not remove the day's point.
    EXPECT_EQ(data.lines[10].points,
              (std::vector<QPointF>{{Ms(1), 5.0 * kMiB}, {Ms(2), 12.0 * kMiB}, {Ms(3), 18.0 * kMiB}}));
    EXPECT_EQ(data.firstTime, static_cast<qint64>(Ms(1)));
    EXPECT_EQ(data.lastTime, static_cast<qint64>(Ms(3)));
    EXPECT_EQ(data.unit.name, QStringLiteral("MB"));
    EXPECT_EQ(chart::ChartDataOf(MakeHistory(3), std::nullopt).lines.size(), 3u);
}

TEST(HistoryChart, UnitThatFits)
{
    // A unit starts exactly at its own size: 1023 KiB is still KB, 1024 KiB is already MB. GB is
    // the largest unit, even for 1e15 bytes.
    const struct {
        double bytes;
        const char* unit;
    } cases[] = {
        {0, "KB"}, {1023.0 * 1024, "KB"}, {1024.0 * 1024, "MB"}, {5.0 * 1024 * kMiB, "GB"}, {1e15, "GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(chart::UnitFor(c.bytes).name, QLatin1String(c.unit)) << c.bytes;
}

TEST(HistoryChart, DateLabelsFineEnoughToTellTheListsApart)
{
    // The constants are 64-bit so that the products below are too: 400 days is 34,560,000,000 ms,
    // more than a 32-bit int holds.
    constexpr qint64 kSecond = 1000;
    constexpr qint64 kMinute = 60 * kSecond;
    constexpr qint64 kHour = 60 * kMinute;
    // Lists seconds apart need seconds in their labels, and a span of 48 hours is the first shown
    // as dates alone.
    const struct {
        qint64 span;
        const char* format;
    } cases[] = {{0, "HH:mm:ss"},
                 {3 * kSecond, "HH:mm:ss"},
                 {10 * kMinute, "MM/dd HH:mm"},
                 {47 * kHour, "MM/dd HH:mm"},
                 {48 * kHour, "yyyy/MM/dd"},
                 {kHour * 24 * 400, "yyyy/MM/dd"}};
    for (const auto& c : cases)
        EXPECT_EQ(chart::DateAxisFormat(c.span), QLatin1String(c.format)) << c.span;
}

TEST(HistoryChart, SeriesAndAxesHoldEveryPointAndTheLimit)
{
    const std::optional<int64_t> limit = 100 * kMiB;
    const chart::ChartData data = chart::ChartDataOf(MakeHistory(4), limit);
    const std::unique_ptr<QChart> c = chart::MakeChart(data, limit);
    const QList<QAbstractSeries*> series = c->series();
    // Four folders and then the limit, which comes last, so series[4] is the limit line.
    ASSERT_EQ(series.size(), 5);
    auto* first = qobject_cast<QLineSeries*>(series[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), QStringLiteral("f3"));
    // The series hold values in the chart's unit, not bytes: f3 has 4 MiB times the day's number,
    // so 4, 8 and 12.
    EXPECT_EQ(first->points(), (QList<QPointF>{{Ms(1), 4}, {Ms(2), 8}, {Ms(3), 12}}));
    auto* limitLine = qobject_cast<QLineSeries*>(series[4]);
    EXPECT_EQ(limitLine->name(), QStringLiteral("上限"));
    EXPECT_EQ(limitLine->pen().style(), Qt::DashLine);
    EXPECT_EQ(limitLine->points(), (QList<QPointF>{{Ms(1), 100}, {Ms(3), 100}}));

    auto* dates = qobject_cast<QDateTimeAxis*>(c->axes(Qt::Horizontal).value(0));
    auto* sizes = qobject_cast<QValueAxis*>(c->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(dates && sizes);
    EXPECT_EQ(dates->min().toMSecsSinceEpoch(), static_cast<qint64>(Ms(1)));
    EXPECT_EQ(dates->max().toMSecsSinceEpoch(), static_cast<qint64>(Ms(3)));
    EXPECT_DOUBLE_EQ(sizes->min(), 0);
    // The limit of 100 exceeds the largest folder value, 12, so it sets the top: 100 + 100 / 20 =
    // 105.
    EXPECT_DOUBLE_EQ(sizes->max(), 105);  // the limit and a twentieth above it
    EXPECT_EQ(sizes->titleText(), QStringLiteral("サイズ (MB)"));
}

TEST(HistoryChart, LegendHidesAndShowsLinesAndThePointerTellsTheValue)
{
    chart::HistoryChartView view(MakeHistory(2), std::nullopt);
    const QList<QLegendMarker*> markers = view.chart()->legend()->markers();
    ASSERT_EQ(markers.size(), 2);
    QAbstractSeries* series = markers[0]->series();
    emit markers[0]->clicked();
    EXPECT_FALSE(series->isVisible());
    EXPECT_TRUE(markers[0]->isVisible());
    // The picture is drawn from a chart of its own: the view keeps showing its chart.
    EXPECT_TRUE(view.png().startsWith("\x89PNG"));
    EXPECT_EQ(view.chart()->scene(), view.scene());
    emit markers[0]->clicked();
    EXPECT_TRUE(series->isVisible());

    auto* line = qobject_cast<QLineSeries*>(series);
    emit line->hovered(QPointF(Ms(2), 4), true);
    EXPECT_EQ(view.pointText(), QStringLiteral("f1  2026/12/02 03:00  4.00 MB"));
    EXPECT_EQ(view.accessibleDescription(), view.pointText());
    // The pointer anywhere on the line tells the list nearest in time, not its own place.
    constexpr qreal kHours = 60 * 60 * 1000;
    emit line->hovered(QPointF(Ms(2) + 11 * kHours, 4.9), true);
    EXPECT_EQ(view.pointText(), QStringLiteral("f1  2026/12/02 03:00  4.00 MB"));
    emit line->hovered(QPointF(Ms(2) + 13 * kHours, 5.1), true);
    EXPECT_EQ(view.pointText(), QStringLiteral("f1  2026/12/03 03:00  6.00 MB"));
    emit line->hovered(QPointF(Ms(2), 4), false);
    EXPECT_TRUE(view.pointText().isEmpty());
    // Otherwise a screen reader is told every line's oldest and newest figure.
    EXPECT_EQ(view.accessibleDescription(),
              QStringLiteral("f1  最古 2026/12/01 03:00  2.00 MB  最新 2026/12/03 03:00  6.00 MB\n"
                             "f0  最古 2026/12/03 03:00  3.00 MB  最新 2026/12/03 03:00  3.00 MB"));
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus) << "the window's legend list takes the keys";
}

// Eleven lines, eleven colours, none the limit's red, on the light and on the dark theme; a
// Shift-JIS name reads as the table shows it.
TEST(HistoryChart, EveryLineInAColourOfItsOwnAndNamesAsTheTableShowsThem)
{
    report::History history = MakeHistory(13);
    history.rows[0].folder = "\x8e\x91\x97\xbf";  // 資料 in Shift-JIS
    const std::optional<int64_t> limit = 100 * kMiB;
    const chart::ChartData data = chart::ChartDataOf(history, limit);
    EXPECT_EQ(data.lines[0].name, QStringLiteral("資料"));
    for (const bool dark : {false, true}) {
        const std::unique_ptr<QChart> c = chart::MakeChart(data, limit, dark);
        QSet<QRgb> colours;
        for (QAbstractSeries* s : c->series())
            colours.insert(qobject_cast<QLineSeries*>(s)->pen().color().rgb());
        EXPECT_EQ(colours.size(), 12) << "dark " << dark;
        EXPECT_EQ(qobject_cast<QLineSeries*>(c->series().back())->pen().color(), QColor(Qt::red));
    }
}

// A figure of a tree not read whole is drawn, as the lower bound it is: a hollow point, "≥" in
// what the pointer and a screen reader tell.
TEST(HistoryChart, ALowerBoundIsDrawnAndToldAsOne)
{
    report::History history = MakeHistory(2);
    history.rows[0].partial = {false, false, true};
    const chart::ChartData data = chart::ChartDataOf(history, std::nullopt);
    ASSERT_EQ(data.lines[0].points.size(), 3u);
    EXPECT_TRUE(data.lines[0].partialAt(2));
    EXPECT_FALSE(data.lines[0].partialAt(1));
    EXPECT_EQ(chart::LineSummary(data.lines[0], data.unit),
              QStringLiteral("f1  最古 2026/12/01 03:00  2.00 MB  最新 2026/12/03 03:00  ≥6.00 MB"));
    chart::HistoryChartView view(history, std::nullopt);
    auto* line = qobject_cast<QLineSeries*>(view.chart()->series().value(0));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->pointConfiguration(2).contains(QXYSeries::PointConfiguration::Size));
    EXPECT_TRUE(line->pointConfiguration(1).isEmpty());
    emit line->hovered(QPointF(Ms(3), 6), true);
    EXPECT_EQ(view.pointText(), QStringLiteral("f1  2026/12/03 03:00  ≥6.00 MB"));
}

TEST(HistoryChart, PictureSavedWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("chart.png")));
    // An existing file is in the way, so the save must replace it: "old" would not load as an
    // image, and its width would be 0.
    test_support::WriteFile(path, "old");
    chart::SaveChartPng(path, MakeHistory(12), 50 * kMiB);
    const QImage image(QString::fromUtf8(path));
    EXPECT_GE(image.width(), 800);
    EXPECT_GE(image.height(), 500);
    // This path runs through chart.png, a regular file, so its folder cannot exist and the save
    // must throw.
    EXPECT_THROW(chart::SaveChartPng(path + "/missing/chart.png", MakeHistory(2), std::nullopt),
                 platform::PlatformError);
}

}  // namespace
