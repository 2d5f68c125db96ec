// filelist_bench [--runs=R] [--form=names|details|both] [--locale=NAME[,NAME...]] TREE
//
// The regional settings are pinned to each NAME in turn (ja_JP, the program's users' own, C
// and en_US by default: the C locale's order and a Latin collation are measured as well);
// find and sort run in the environment's locale.
// Makes the file list of every subfolder of TREE through the real main window on the
// offscreen platform (Button3Click with all rows selected, the viewer included), and compares
// it with the same work done by find and sort -f:
//   names only:   find SUBS ! -type d -printf '%p\n' | sort -f
//   with details: find SUBS ! -type d -printf '%p, %s, %TY/%Tm/%Td %TH:%TM:%.2TS\n' | sort -f
//                 (with TZ set, so that find reads the zone once)
// in R paired runs (5 by default) that alternate which goes first; prints the medians of the
// times and of the per-pair ratios. Each list is checked against find's: the same number of
// file lines, and for names only the same lines.
//
// For each form, one list is also made step by step, to show where the time goes: the walks,
// the sort and join, and the viewer.
//
// Then the memory of one detailed list: the resident size before the list, with its viewer
// open, and after the viewer has been closed.
#include "bench/pumping_control.h"
#include "bench/timing.h"
#include "measure/CountFolder.h"
#include "platform/Regional.h"
#include "report/FileList.h"
#include "report/ResultList.h"
#include "ui/DirectoryListBox.h"
#include "ui/FolderTable.h"
#include "ui/Reports.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;

struct Options {
    int runs = 5;
    bool names = true;
    bool details = true;
    QStringList locales{QStringLiteral("ja_JP"), QStringLiteral("C"), QStringLiteral("en_US")};
    QByteArray tree;
};

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        bool ok = true;
        if (arg.startsWith("--runs="))
            options.runs = arg.mid(7).toInt(&ok);
        else if (arg == "--form=names")
            options.details = false;
        else if (arg == "--form=details")
            options.names = false;
        else if (arg == "--form=both")
            options.names = options.details = true;
        else if (arg.startsWith("--locale="))
            options.locales = QString::fromLatin1(arg.mid(9)).split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (!arg.startsWith("--") && options.tree.isEmpty())
            options.tree = arg;
        else
            ok = false;
        if (!ok || options.runs <= 0 || options.locales.isEmpty())
            return false;
    }
    if (options.tree.endsWith('/') && options.tree.size() > 1)
        options.tree.chop(1);
    return !options.tree.isEmpty();
}

// Resident size of this process in MiB (VmRSS), -1 when it cannot be read.
double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return -1;
}

// find | sort -f over the subfolders; its output, or nothing when it failed.
QByteArray RunAnchor(const QStringList& subfolders, bool details, bool* ok)
{
    const QString format =
        details ? QStringLiteral("%p, %s, %TY/%Tm/%Td %TH:%TM:%.2TS\\n") : QStringLiteral("%p\\n");
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("find \"$@\" ! -type d -printf '%1' | sort -f").arg(format),
                          QStringLiteral("anchor")};
    arguments += subfolders;
    QProcess sh;
    // With TZ unset, find's localtime() looks at /etc/localtime again for every file; the
    // anchor is not to be slowed by that.
    if (qEnvironmentVariableIsEmpty("TZ")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TZ"), QStringLiteral(":/etc/localtime"));
        sh.setProcessEnvironment(environment);
    }
    sh.start(QStringLiteral("sh"), arguments);
    const bool finished = sh.waitForStarted() && sh.waitForFinished(-1);
    *ok = finished && sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0;
    return sh.readAllStandardOutput();
}

QList<QByteArray> SortedLines(const QByteArray& text, const char* end)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith(end))
            line.chop(static_cast<qsizetype>(qstrlen(end)));
    }
    lines.removeAll(QByteArray());
    std::sort(lines.begin(), lines.end());
    return lines;
}

ui::TForm2* NewestViewer(const TForm1& form, const QList<ui::TForm2*>& before)
{
    for (ui::TForm2* viewer : form.findChildren<ui::TForm2*>()) {
        if (!before.contains(viewer))
            return viewer;
    }
    return nullptr;
}

// One file list through the window: its time, and its text (the viewer is destroyed).
double FileList(TForm1& form, QByteArray* text)
{
    const QList<ui::TForm2*> before = form.findChildren<ui::TForm2*>();
    const double seconds = Seconds([&] { form.Button3Click(); });
    ui::TForm2* viewer = NewestViewer(form, before);
    if (viewer == nullptr)
        return -1;
    *text = viewer->textBytes();
    delete viewer;
    return seconds;
}

// One list made step by step, as Button3Click makes it.
void Steps(TForm1& form, bool details)
{
    PumpingControl control;
    const report::FileLineFormat format = report::FileLineFormat{[details] { return details; }};
    measure::LineBuffer lines;
    QByteArray text;
    const QByteArray folder = form.currentFolder();
    std::vector<std::string> paths;
    paths.reserve(static_cast<size_t>(form.ListView1->rowCount()));
    for (int i = 0; i < form.ListView1->rowCount(); ++i)
        paths.push_back(ui::JoinFolderPath(folder, form.ListView1->rowAt(i).name).toStdString());
    const double walk = Seconds([&] {
        measure::CountWalkers walkers;
        report::ListFoldersFiles(paths, lines, format, control, walkers,
                                 [](size_t, bool, const QList<QByteArray>&) { return true; });
    });
    const double sort = Seconds([&] { text = report::SortedFileListText(lines); });
    ui::TForm2* viewer = nullptr;
    const double view =
        Seconds([&] { viewer = ui::OpenReportViewerWithText(&form, std::move(text), ui::FileListCaption); });
    delete viewer;
    std::printf("%-8s steps: walks %.3f s | sort and join %.3f s | viewer %.3f s\n",
                details ? "details" : "names", walk, sort, view);
}

bool Compare(TForm1& form, const Options& options, const QStringList& subfolders, bool details)
{
    (details ? form.RadioButton5 : form.RadioButton4)->setChecked(true);
    std::vector<double> ours, anchor, ratios;
    QByteArray text, anchorText;
    for (int run = 0; run < options.runs; ++run) {
        double o = 0, a = 0;
        bool ok = true;
        const auto runOurs = [&] { o = FileList(form, &text); };
        const auto runAnchor = [&] {
            a = Seconds([&] { anchorText = RunAnchor(subfolders, details, &ok); });
        };
        if (run % 2 == 0) {
            runOurs();
            runAnchor();
        } else {
            runAnchor();
            runOurs();
        }
        if (o < 0 || !ok) {
            std::fprintf(stderr, "%s: the file list or find | sort -f failed\n",
                         details ? "details" : "names");
            return false;
        }
        ours.push_back(o);
        anchor.push_back(a);
        ratios.push_back(o / a);
    }

    QList<QByteArray> listed = SortedLines(text, "\r");
    const QList<QByteArray> found = SortedLines(anchorText, "");
    listed.erase(
        std::remove_if(listed.begin(), listed.end(), [](const QByteArray& l) { return l.startsWith('['); }),
        listed.end());
    if (listed.size() != found.size() || (!details && listed != found)) {
        std::fprintf(stderr, "%s: %lld file lines, find gave %lld%s\n", details ? "details" : "names",
                     static_cast<long long>(listed.size()), static_cast<long long>(found.size()),
                     details ? "" : " (or other lines)");
        return false;
    }
    Steps(form, details);
    std::printf("%-8s %lld files | file list %.3f s | find | sort -f %.3f s | ratio %.2f   target <= 0.5\n",
                details ? "details" : "names", static_cast<long long>(found.size()), Median(ours),
                Median(anchor), Median(ratios));
    return true;
}

// The resident size before a detailed list, with its viewer open, and once it is closed.
void Memory(TForm1& form)
{
    form.RadioButton5->setChecked(true);
    QApplication::processEvents();
    const double before = ResidentMiB();
    const QList<ui::TForm2*> viewers = form.findChildren<ui::TForm2*>();
    form.Button3Click();
    QApplication::processEvents();
    const double open = ResidentMiB();
    ui::TForm2* viewer = NewestViewer(form, viewers);
    if (viewer != nullptr)
        viewer->close();
    QApplication::processEvents();
    const double closed = ResidentMiB();
    std::printf("memory, detailed list: before %.0f MiB | viewer open %.0f MiB | viewer closed %.0f MiB\n",
                before, open, closed);
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: filelist_bench [--runs=R] [--form=names|details|both] [--locale=NAME[,NAME...]] "
                     "TREE\n");
        return 2;
    }

    platform::SetRegionalLocale(QLocale(options.locales.front()));
    TForm1 form({});
    form.show();
    form.DirectoryListBox1->setDirectory(options.tree);
    form.DirectoryListBox1Change();
    form.ListView1->selectAll();
    QApplication::processEvents();
    QStringList subfolders;
    for (int i = 0; i < form.ListView1->rowCount(); ++i)
        subfolders.append(
            QString::fromLocal8Bit(ui::JoinFolderPath(options.tree, form.ListView1->rowAt(i).name)));
    if (subfolders.isEmpty()) {
        std::fprintf(stderr, "no subfolders in %s\n", options.tree.constData());
        return 1;
    }

    std::printf("%lld subfolders of %s, %d paired runs (medians)\n",
                static_cast<long long>(subfolders.size()), options.tree.constData(), options.runs);
    for (const QString& locale : options.locales) {
        platform::SetRegionalLocale(QLocale(locale));
        std::printf("regional settings %s\n", qPrintable(locale));
        if (options.names && !Compare(form, options, subfolders, false))
            return 1;
        if (options.details && !Compare(form, options, subfolders, true))
            return 1;
    }
    platform::SetRegionalLocale(QLocale(options.locales.front()));
    Memory(form);
    return 0;
}
