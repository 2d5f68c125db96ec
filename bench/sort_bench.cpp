// sort_bench [--runs=R] [--locale=NAME] TREE
//
// The sort of a file list alone, against sort -f on the same lines. Lists the files of TREE
// (names only, as the file list writes them), then in R paired runs (5 by default) that
// alternate which goes first, times:
//   the order on one thread, the order on every processor, the order and the join of the
//   text as the file list makes it (ui::SortedFileListText), and sort -f over the same lines
//   read from a file (sort in the environment's locale, with as many threads as it likes).
// The regional settings are pinned to NAME (ja_JP by default). Prints the medians.
#include "bench/timing.h"
#include "measure/ListFolderFiles.h"
#include "measure/Walk.h"
#include "platform/Regional.h"
#include "ui/FileListOrder.h"
#include "ui/Reports.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>

#include <cstdio>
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
    measure::ListFolderFiles(options.tree.toStdString(), lines, ui::FileListLineFormat([] { return false; }),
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

    const unsigned blocks = ui::FileListBlocks(lines.size());
    std::vector<double> one, all, text, sort;
    for (int run = 0; run < options.runs; ++run) {
        bool ok = true;
        const auto ours = [&] {
            one.push_back(Seconds([&] { ui::FileListOrder(lines, 1); }));
            all.push_back(Seconds([&] { ui::FileListOrder(lines, blocks); }));
            text.push_back(Seconds([&] { ui::SortedFileListText(lines); }));
        };
        const auto theirs = [&] { sort.push_back(Seconds([&] { ok = RunSort(file.fileName()); })); };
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
    std::printf("%zu lines, %d paired runs (medians): order on 1 thread %.3f s | on %u %.3f s | "
                "order and join %.3f s | sort -f %.3f s\n",
                lines.size(), options.runs, Median(one), blocks, Median(all), Median(text), Median(sort));
    return 0;
}
