// table_bench [--rows=N] [--runs=R] [TREE]
//
// Lists and counts a folder of N small subfolders (50,000 by default) through the real main
// window on the offscreen platform, and compares the count pass with du -l over the same
// subfolders. TREE (default /work/benchtrees/table_N) is made on first use: N subfolders, each
// holding one file of 100 bytes.
//
// Reports, as medians of R runs (5 by default):
//   - the change of folder: the directory list and the folder table together, and the folder
//     table's refill alone (DirectoryListBox1Change), which must end in name order;
//   - the count pass in the on-disk measure (DiskSizBTNClick) against
//     du -l -s -B1 over the subfolders, in runs that alternate which goes first;
//   - the size ordering and the name ordering of the full table.
#include "bench/timing.h"
#include "platform/Regional.h"
#include "ui/DirectoryListBox.h"
#include "ui/FolderTable.h"
#include "ui/Unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRadioButton>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

struct Options {
    int rows = 50000;
    int runs = 5;
    QByteArray tree;
};

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        bool ok = true;
        if (arg.startsWith("--rows="))
            options.rows = arg.mid(7).toInt(&ok);
        else if (arg.startsWith("--runs="))
            options.runs = arg.mid(7).toInt(&ok);
        else if (!arg.startsWith("--") && options.tree.isEmpty())
            options.tree = arg;
        else
            ok = false;
        if (!ok || options.rows <= 0 || options.runs <= 0)
            return false;
    }
    if (options.tree.isEmpty())
        options.tree = "/work/benchtrees/table_" + QByteArray::number(options.rows);
    return true;
}

QByteArray SubfolderName(int i) { return QByteArray("d") + QByteArray::number(i).rightJustified(6, '0'); }

bool MakeDirectory(const QByteArray& path) { return ::mkdir(path.constData(), 0755) == 0 || errno == EEXIST; }

// Makes the tree unless its last subfolder already holds its file.
bool EnsureTree(const Options& options)
{
    const QByteArray last = options.tree + '/' + SubfolderName(options.rows - 1) + "/f";
    struct stat st {};
    if (::stat(last.constData(), &st) == 0)
        return true;
    std::fprintf(stderr, "making %d subfolders in %s ...\n", options.rows, options.tree.constData());
    if (!MakeDirectory(options.tree.left(options.tree.lastIndexOf('/'))) || !MakeDirectory(options.tree))
        return false;
    const std::string content(100, 'x');
    for (int i = 0; i < options.rows; ++i) {
        const QByteArray sub = options.tree + '/' + SubfolderName(i);
        if (!MakeDirectory(sub))
            return false;
        const int fd = ::open((sub + "/f").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const bool written =
            ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        if (::close(fd) != 0 || !written)
            return false;
    }
    return true;
}

// du -l -s -B1 over every subfolder, names handed over on standard input.
bool RunDu(const Options& options)
{
    QByteArray names;
    for (int i = 0; i < options.rows; ++i)
        names += SubfolderName(i) + '\0';
    QProcess du;
    du.setWorkingDirectory(QString::fromLocal8Bit(options.tree));
    du.setStandardOutputFile(QProcess::nullDevice());
    du.start(QStringLiteral("du"), {QStringLiteral("-l"), QStringLiteral("-s"), QStringLiteral("-B1"),
                                    QStringLiteral("--files0-from=-")});
    if (!du.waitForStarted())
        return false;
    du.write(names);
    du.closeWriteChannel();
    return du.waitForFinished(-1) && du.exitStatus() == QProcess::NormalExit && du.exitCode() == 0;
}

bool InNameOrder(const ui::FolderTable& table)
{
    for (int i = 1; i < table.rowCount(); ++i) {
        if (platform::CompareNames(table.rowAt(i - 1).display, table.rowAt(i).display) > 0)
            return false;
    }
    return true;
}

bool AllCounted(const ui::FolderTable& table)
{
    for (int i = 0; i < table.rowCount(); ++i) {
        if (!table.rowAt(i).count || table.rowAt(i).count->totals.files != 1)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: table_bench [--rows=N] [--runs=R] [TREE]\n");
        return 2;
    }
    if (!EnsureTree(options)) {
        std::fprintf(stderr, "cannot make %s\n", options.tree.constData());
        return 1;
    }

    TForm1 form({});
    form.show();
    QApplication::processEvents();

    std::vector<double> change, refill, pass, du, sizeSort, nameSort;
    for (int run = 0; run < options.runs; ++run) {
        form.DirectoryListBox1->setDirectory("/");
        change.push_back(Seconds([&] { form.DirectoryListBox1->setDirectory(options.tree); }));
        refill.push_back(Seconds([&] { form.DirectoryListBox1Change(); }));
        if (form.ListView1->rowCount() != options.rows || !InNameOrder(*form.ListView1)) {
            std::fprintf(stderr, "the table holds %d rows, or not in name order\n",
                         form.ListView1->rowCount());
            return 1;
        }

        const auto countPass = [&] { pass.push_back(Seconds([&] { form.DiskSizBTNClick(); })); };
        const auto duPass = [&] {
            bool ok = true;
            du.push_back(Seconds([&] { ok = RunDu(options); }));
            if (!ok)
                std::fprintf(stderr, "du failed\n");
        };
        if (run % 2 == 0) {
            countPass();
            duPass();
        } else {
            duPass();
            countPass();
        }
        if (!AllCounted(*form.ListView1)) {
            std::fprintf(stderr, "the pass left rows uncounted\n");
            return 1;
        }

        sizeSort.push_back(Seconds([&] { form.RadioButton2->click(); }));
        nameSort.push_back(Seconds([&] { form.RadioButton1->click(); }));
        QApplication::processEvents();
    }

    const double p = Median(pass);
    const double d = Median(du);
    std::printf("rows %d, %d runs (medians)\n", options.rows, options.runs);
    std::printf("change of folder (directory list + table): %.3f s\n", Median(change));
    std::printf("table refill (DirectoryListBox1Change):     %.3f s   target <= 1 s\n", Median(refill));
    std::printf("count pass on disk: %.3f s   du -l -s -B1: %.3f s   ratio %.2f   target <= 1.0\n", p, d,
                p / d);
    std::printf("size ordering: %.3f s   name ordering: %.3f s\n", Median(sizeSort), Median(nameSort));
    return 0;
}
