// sort_bench [--runs=R] [--locale=NAME] TREE
//
// The sort of a file list alone, against sort -f on the same lines. Lists the files of TREE
// (names only, as the file list writes them), then in R paired runs (5 by default) that
// alternate which goes first, times:
//   the order on one thread, the order on every processor, the order and the join of the
//   text as the file list makes it (report::SortedFileListText), and sort -f over the same lines
//   read from a file (sort in the environment's locale, with as many threads as it likes),
//   each as wall time and as processor time.
// The regional settings are pinned to NAME (ja_JP by default). Prints the medians.
#include "bench/timing.h"
#include "measure/Walk.h"
#include "platform/Regional.h"
#include "report/FileList.h"
#include "report/FileListOrder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

class GoOn : public measure::WalkControl {
public:
    bool goOn() override { return true; }
};

struct Options {
    int runs = 5;
    QString locale = QStringLiteral("ja_JP");
    QByteArray tree;
};

// Processor time so far of this process and of its children that have ended, every thread.
double ProcessorSeconds()
{
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        if (::getrusage(who, &usage) == 0)
            seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// The wall times of runs, and the processor times of this process and its children (every
// thread of each): on a machine others share, the processor time moves less with their load.
class Times {
public:
    void add(const std::function<void()>& work)
    {
        const double processor = ProcessorSeconds();
        wall_.push_back(Seconds(work));
        processor_.push_back(ProcessorSeconds() - processor);
    }
    std::string text() const
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.3f s (%.3f s)", Median(wall_), Median(processor_));
        return text;
    }

private:
    std::vector<double> wall_;
    std::vector<double> processor_;
};

bool ParseArguments(const QStringList& arguments, Options& options)
{
    for (const QString& arg : arguments.mid(1)) {
        bool ok = true;
        if (arg.startsWith(QLatin1String("--runs=")))
            options.runs = arg.mid(7).toInt(&ok);
        else if (arg.startsWith(QLatin1String("--locale=")))
            options.locale = arg.mid(9);
        else if (!arg.startsWith(QLatin1String("--")) && options.tree.isEmpty())
            options.tree = QFile::encodeName(arg);
        else
            ok = false;
        if (!ok || options.runs <= 0)
            return false;
    }
    return !options.tree.isEmpty();
}

// sort -f over `path`, its output thrown away; false when it failed.
bool RunSort(const QString& path)
{
    QProcess sort;
    sort.setStandardOutputFile(QProcess::nullDevice());
    sort.start(QStringLiteral("sort"), {QStringLiteral("-f"), path});
    return sort.waitForStarted() && sort.waitForFinished(-1) && sort.exitStatus() == QProcess::NormalExit &&
           sort.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!ParseArguments(QCoreApplication::arguments(), options)) {
        std::fprintf(stderr, "usage: sort_bench [--runs=R] [--locale=NAME] TREE\n");
        return 2;
    }
    platform::SetRegionalLocale(QLocale(options.locale));

    measure::LineBuffer lines;
    GoOn goOn;
    report::ListFolderFiles(options.tree.toStdString(), lines, report::FileLineFormat{[] { return false; }},
                            goOn);
    QTemporaryFile file;
    if (lines.empty() || !file.open()) {
        std::fprintf(stderr, "no files listed in %s, or no file to hand sort\n", options.tree.constData());
        return 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const QByteArray line = QByteArray::fromStdString(std::string(lines[i])) + '\n';
        if (file.write(line) != line.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    if (!file.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }

    const unsigned blocks = report::FileListBlocks(lines.size());
    Times one, all, text, sort;
    for (int run = 0; run < options.runs; ++run) {
        bool ok = true;
        const auto ours = [&] {
            one.add([&] { report::FileListOrder(lines, 1); });
            all.add([&] { report::FileListOrder(lines, blocks); });
            text.add([&] { report::SortedFileListText(lines); });
        };
        const auto theirs = [&] { sort.add([&] { ok = RunSort(file.fileName()); }); };
        if (run % 2 == 0) {
            ours();
            theirs();
        } else {
            theirs();
            ours();
        }
        if (!ok) {
            std::fprintf(stderr, "sort -f failed\n");
            return 1;
        }
    }
    std::printf("%zu lines, %d paired runs (medians of wall time, processor time in brackets):\n"
                "order on 1 thread %s | on %u %s | order and join %s | sort -f %s\n",
                lines.size(), options.runs, one.text().c_str(), blocks, all.text().c_str(),
                text.text().c_str(), sort.text().c_str());
    return 0;
}
