#pragma once
// Sizes over time drawn with Qt's chart module: one line per folder (the largest of the newest
// list, then one line for all the others together), a date axis, sizes in the unit that fits,
// the size limit as a dashed line. The lines are worked out as plain data first, so that what
// is drawn can be checked without looking at pixels.
#include "report/History.h"

#include <QByteArray>
#include <QPointF>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

QT_BEGIN_NAMESPACE
class QChart;
class QGraphicsSimpleTextItem;
class QLineSeries;
QT_END_NAMESPACE

class QColor;

namespace chart {

// The folders drawn as lines of their own; the others share one line.
inline constexpr size_t kOwnLines = 10;

struct SizeUnit {
    QString name;  // "KB", "MB" or "GB"
    double bytes = 1024;
};

// The unit that shows `bytes` as a figure of 1 or more and below 1024, KB at least and GB at most.
SizeUnit UnitFor(double bytes);

// The date axis's label format for lists `spanMilliseconds` apart, first to last: the day for
// lists days apart (a nightly count), the hour within two days, the second within ten minutes,
// so that no two labels of the axis read the same.
QString DateAxisFormat(qint64 spanMilliseconds);

struct ChartLine {
    QString name;                 // the folder's name as the table shows it; the rest's line is "その他"
    std::vector<QPointF> points;  // x: milliseconds since the epoch; y: bytes. Gaps left out
    std::vector<bool> partial;    // per point: a lower bound (a tree not read whole), drawn hollow
    bool partialAt(size_t point) const { return point < partial.size() && partial[point]; }
};

struct ChartData {
    std::vector<ChartLine> lines;  // the largest of the newest list first, the rest's last
    qint64 firstTime = 0;          // the axis's range in milliseconds since the epoch
    qint64 lastTime = 0;
    double largest = 0;  // the largest figure drawn, the limit included, in bytes
    SizeUnit unit;
};

// The lines of `history` (lists of no known date are left out: they have no place on the axis),
// with the limit in bytes taken into the range when given.
ChartData ChartDataOf(const report::History& history, std::optional<int64_t> limitBytes);

// A chart of `data`: a line series per line, named as the line, each in a colour of its own
// (LineColour), and the limit's dashed line named "上限" when given; the axes' ranges hold every
// point. `dark`: the dark theme, for a window of a dark palette (a picture is always light).
std::unique_ptr<QChart> MakeChart(const ChartData& data, std::optional<int64_t> limitBytes,
                                  bool dark = false);

// The colour of the line at `index`: the ten folders' lines each their own, the rest's (the
// line after them) grey; none is the limit's red. On a dark chart the darker ones are lightened.
QColor LineColour(size_t index, bool dark);

// The text that tells a point of a line: its name, date and time, and size in the chart's unit,
// after "≥" for a lower bound.
QString PointText(const QString& line, const QPointF& point, const SizeUnit& unit, bool partial = false);

// The point of `points` nearest in time to `at` (a place on the line under the pointer); `at`
// itself when there is none.
QPointF NearestPoint(const QList<QPointF>& points, const QPointF& at);

// What a screen reader is told of a line: its name, then its oldest and its newest figure with
// their dates ("写真  最古 2026/12/01 03:00  1.00 GB  最新 …"); the name alone for a line of no point.
QString LineSummary(const ChartLine& line, const SizeUnit& unit);

// The chart drawn offscreen into a PNG of `size` pixels (needs a QApplication); empty when it
// cannot be encoded. The chart must be in no scene (not shown by a view).
QByteArray ChartPng(QChart& chart, QSize size);

// The chart of `history` as a PNG file, written whole (platform::WriteWholeFile); throws
// platform::PlatformError with the message when it cannot be written.
void SaveChartPng(const QByteArray& path, const report::History& history, std::optional<int64_t> limitBytes);

// The smallest picture the program draws a chart into.
inline constexpr QSize kPictureSize{1000, 600};

}  // namespace chart
