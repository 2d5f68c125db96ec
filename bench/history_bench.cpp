// Sizes over time at scale: "Morvik --history" reading 1,000 lists of 500 rows each against an
// awk script making the same join (wall time and peak memory of each, medians of three runs),
// then the chart of 1,000 points a line: a hover over a point and hiding a line, each with the
// repaint that follows. Not a test: it prints figures.
// Usage: history_bench [LISTS [ROWS]]
#include "bench/timing.h"
#include "chart/HistoryChartView.h"
#include "report/History.h"

#include <QApplication>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QtCharts/QChart>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Generated lists go into a temporary directory that lasts until main returns, because three
// readers need it in turn: the program and awk as child processes, then the chart in this process.
// Both children read the same files, so their figures describe the same work. A child that fails
// ends the bench before any figure is printed. The chart part times only hovering and hiding;
// reading the lists and building the view stay outside its clock.
extern char** environ;

namespace {

// List `n` of the series: saved a day after the one before, each folder a little larger.
QByteArray ListText(int n, int rows)
{
    const QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(3, 0)).addDays(n);
    QByteArray text = when.toString(QStringLiteral("yyyy/MM/dd H:mm:ss")).toUtf8() +
                      " 【 ディスク上のサイズ 】\r\n" + report::ResultListColumnLine() + "\r\n";
    for (int r = 0; r < rows; ++r) {
        // Growth is 0.1 % of the row's first size per list: row r = 1 holds 2,000,000 bytes in
        // list 0 and 2,004,000 in list 2. The qint64 operands keep the product from overflowing
        // int, which 2,148 rows times 1,000,000 would already do.
        const qint64 bytes = qint64{r + 1} * 1'000'000 + qint64{n} * (r + 1) * 1000;
        const QByteArray name = "folder" + QByteArray::number(r);
        text += "*\t" + name + "\t" + QByteArray::number(bytes) + "\t" + QByteArray::number(bytes / 1024) +
                "\t" + QByteArray::number(bytes / 1048576) + "\t0.00\t" + QByteArray::number(r) +
                "\t/srv/share/" + name + "\r\n";
    }
    return text;
}

bool WriteLists(const QString& folder, int lists, int rows)
{
    for (int n = 0; n < lists; ++n) {
        const QDateTime when = QDateTime(QDate(2024, 1, 1), QTime(3, 0)).addDays(n);
        // The name carries the same moment as the heading in the text, year first and zero-padded,
        // so that sorting by name also sorts by date.
        QFile file(folder + QLatin1Char('/') + when.toString(QStringLiteral("yyyy-MMdd_HHmmss")) +
                   QStringLiteral(".txt"));
        if (!file.open(QIODevice::WriteOnly) || file.write(ListText(n, rows)) < 0)
            return false;
    }
    return true;
}

struct Run {
    double seconds = 0;
    long peakKb = 0;
    bool ok = false;
};

// One run of `argv` with its output to /dev/null: wall time and peak resident memory.
Run RunChild(const std::vector<std::string>& args)
{
    // The pointers lead into the strings of args, which must stay unchanged until the child is
    // spawned.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; the child's error messages still reach this program's
    // stderr.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Run run;
    pid_t pid = 0;
    QElapsedTimer timer;
    timer.start();
    // posix_spawn does not search PATH, so argv[0] has to be the path of the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    struct rusage usage {};
    // wait4 reports the usage of this one child. RUSAGE_CHILDREN would give the largest peak among
    // the children waited for so far, so awk could be charged with the program's memory.
    if (::wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    run.peakKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Medians of three runs.
Run Measure(const std::vector<std::string>& args)
{
    std::vector<double> seconds;
    std::vector<double> peaks;
    for (int i = 0; i < 3; ++i) {
        const Run run = RunChild(args);
        if (!run.ok)
            return run;
        seconds.push_back(run.seconds);
        peaks.push_back(static_cast<double>(run.peakKb));
    }
    // Time and peak are sorted separately, so the pair may come from two different runs.
    return {bench::Median(seconds), static_cast<long>(bench::Median(peaks)), true};
}

void ChartTimings(const QString& folder)
{
    const report::HistoryRead read = report::ReadHistory({QFile::encodeName(folder)});
    chart::HistoryChartView view(read.history, 1024LL * 1024 * 1024);
    view.resize(chart::kPictureSize);
    view.show();
    QApplication::processEvents();
    // An untimed first paint keeps the layout and drawing of a fresh window out of the first
    // hover.
    view.grab();
    auto* line = qobject_cast<QLineSeries*>(view.chart()->series().at(0));
    const QList<QPointF> points = line->points();
    std::vector<double> hover;
    hover.reserve(20);
    for (int i = 0; i < 20; ++i) {
        // Multiplying before dividing spreads the 20 picks evenly over the line: with 1,000
        // points, i = 1 gives point 50 and i = 19 gives point 950.
        const QPointF point = points.at(static_cast<qsizetype>(i) * points.size() / 20);
        hover.push_back(bench::Seconds([&] {
            view.showPoint(line, point, true);
            view.grab();
        }));
    }
    QLegendMarker* marker = view.chart()->legend()->markers().at(0);
    std::vector<double> hide;
    hide.reserve(10);
    for (int i = 0; i < 10; ++i)
        hide.push_back(bench::Seconds([&] {
            view.toggleLine(marker);
            view.grab();
        }));
    std::printf(
        "chart: %zu lines of %lld points; hover + repaint %.1f ms, hide/show a line + repaint %.1f ms "
        "(medians)\n",
        view.data().lines.size(), static_cast<long long>(points.size()), bench::Median(hover) * 1000,
        bench::Median(hide) * 1000);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform while the QApplication is constructed, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lists = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 500;
    QTemporaryDir dir;
    if (!dir.isValid() || !WriteLists(dir.path(), lists, rows)) {
        std::fputs("history_bench: cannot write the lists\n", stderr);
        return 1;
    }
    std::vector<std::string> awk{"/usr/bin/awk", "-f", MORVIK_BENCH_SOURCE "/history_join.awk"};
    // Name order is date order here, so awk is handed the lists oldest first.
    for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        awk.push_back(QFile::encodeName(dir.filePath(name)).toStdString());
    const Run morvik = Measure({MORVIK_PROGRAM, "--history", QFile::encodeName(dir.path()).toStdString()});
    const Run script = Measure(awk);
    if (!morvik.ok || !script.ok) {
        std::fputs("history_bench: a run failed\n", stderr);
        return 1;
    }
    std::printf("%d lists x %d rows\n", lists, rows);
    std::printf("Morvik --history: %.3f s, peak %ld KiB\n", morvik.seconds, morvik.peakKb);
    std::printf("awk join:         %.3f s, peak %ld KiB\n", script.seconds, script.peakKb);
    std::printf("ratio (time):     %.2f x awk (target <= 1.0)\n", morvik.seconds / script.seconds);
    ChartTimings(dir.path());
    return 0;
}
