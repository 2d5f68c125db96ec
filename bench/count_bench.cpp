// count_bench [--measure=file|disk] [--walkers=N|auto] [--keep-trees] [--events] [--progress] [--peak-memory]
//             FOLDER
//
// Counts every immediate subfolder of FOLDER that the folder table would list (directory
// search with mask 16: hidden ones left out), each with CountFolder in the chosen measure
// (on disk by default, as the program starts), and prints "NAME\tBYTES\tFILES" per subfolder,
// NAME as raw bytes, subfolders in bytewise name order so that runs compare line by line.
// The elapsed wall time of listing and counting goes to standard error.
//
// --walkers=N fixes how many threads count each subfolder (1 to 256, the caller's included);
// "auto" lets the count decide by what it sees of the disk. Without it, MORVIK_COUNT_WALKERS
// decides, as in the program.
// --keep-trees keeps each subfolder's tree as the window's count pass does (a recorder per
// row within one budget for all, each joined as its row is told) and drops them at the end.
// --events runs inside an offscreen QApplication with the message processing the window
// uses, and reports the longest gap between two dispatches seen during the counts.
// --progress (implies --events) puts the count pass's progress (ui::CountProgress) in front of
// that message processing, as the window does, drawn into a window that is never shown.
// --peak-memory reports the process's peak resident size (VmHWM) at the end.
#include "bench/pumping_control.h"
#include "measure/CountFolder.h"
#include "measure/DirSearch.h"
#include "ui/Breakdown.h"
#include "ui/CountProgress.h"
#include "ui/FolderTable.h"
#include "ui/WalkPass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    bool onDisk = true;
    std::optional<int> walkers = measure::FixedWalkersFromEnvironment();
    bool events = false;
    bool progress = false;
    bool peakMemory = false;
    bool keepTrees = false;
    std::string folder;
};

std::optional<Options> ParseArguments(int argc, char** argv)
{
    Options options;
    bool haveFolder = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--measure=file")
            options.onDisk = false;
        else if (arg == "--measure=disk")
            options.onDisk = true;
        else if (arg == "--walkers=auto")
            options.walkers.reset();
        else if (arg.starts_with("--walkers=")) {
            options.walkers = measure::FixedWalkersNamed(
                std::string_view(arg).substr(std::string_view("--walkers=").size()));
            if (!options.walkers)
                return std::nullopt;
        } else if (arg == "--events")
            options.events = true;
        else if (arg == "--progress")
            options.progress = options.events = true;
        else if (arg == "--peak-memory")
            options.peakMemory = true;
        else if (arg == "--keep-trees")
            options.keepTrees = true;
        else if (!haveFolder && !arg.starts_with("--")) {
            options.folder = arg;
            haveFolder = true;
        } else
            return std::nullopt;
    }
    if (!haveFolder)
        return std::nullopt;
    return options;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<std::string> ListSubfolders(const std::string& folder)
{
    std::vector<std::string> names = measure::SubfolderNames(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// The window and table a count pass shows its progress in, made and polished before the clock
// starts, as the program's window is before any pass.
struct ProgressWindow {
    ProgressWindow()
    {
        window.setWindowTitle(QStringLiteral("count_bench"));
        QCoreApplication::processEvents();
    }
    QWidget window;
    ui::FolderTable table{&window};
};

void CountAll(const Options& options, ProgressWindow* shownIn)
{
    PumpingControl pumping;
    const std::vector<std::string> names = ListSubfolders(options.folder);
    std::unique_ptr<ui::CountProgress> progress;
    if (shownIn != nullptr)
        progress = std::make_unique<ui::CountProgress>(pumping, shownIn->window, shownIn->table,
                                                       static_cast<int>(names.size()), -1);
    measure::WalkControl& control = progress ? static_cast<measure::WalkControl&>(*progress) : pumping;
    measure::CountWalkers walkers(options.walkers);
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(Join(options.folder, name));
    if (progress && !names.empty())
        progress->startRow(0, {0, QByteArray::fromStdString(names[0])});
    // As the window keeps them: what the rows before kept is taken from the budget when a row
    // is taken up, and a row's recorder lives until the row is told.
    std::map<size_t, std::unique_ptr<measure::TreeRecorder>> recorders;
    std::vector<measure::FolderTree> trees;
    int64_t kept = 0;
    const measure::RowRecorders recorderFor = [&](size_t i) {
        auto recorder = std::make_unique<measure::TreeRecorder>(paths[i], ui::kKeptTreeBudget - kept);
        return recorders.emplace(i, std::move(recorder)).first->second.get();
    };
    measure::CountRows(
        paths, control, walkers,
        [&](size_t i, const measure::CountTotals& totals) {
            const std::string& name = names[i];
            std::fwrite(name.data(), 1, name.size(), stdout);
            std::printf("\t%lld\t%lld\n", static_cast<long long>(totals.bytes(options.onDisk)),
                        static_cast<long long>(totals.files));
            if (options.keepTrees) {
                trees.push_back(recorders.extract(i).mapped()->finish());
                kept += static_cast<int64_t>(trees.back().folderBytes());
            }
            if (progress && i + 1 < names.size())
                progress->startRow(static_cast<int>(i + 1), {0, QByteArray::fromStdString(names[i + 1])});
            return true;
        },
        options.keepTrees ? recorderFor : measure::RowRecorders());
}

// Notes the longest time between two dispatches of the event queue: a precise 1 ms timer
// fires at every dispatch that comes later than that.
class DispatchGaps {
public:
    DispatchGaps()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++dispatches_;
        });
        clock_.start();
        timer_.start();
    }
    double longestMs() const { return static_cast<double>(longest_) / 1e6; }
    long long dispatches() const { return dispatches_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    long long dispatches_ = 0;
};

// The peak resident set size in KiB from /proc/self/status, or -1 when it cannot be read.
long PeakResidentKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    long kib = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    std::fclose(status);
    return kib;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: count_bench [--measure=file|disk] [--walkers=N|auto] [--keep-trees] "
                             "[--events] [--progress] [--peak-memory] FOLDER\n");
        return 2;
    }
    std::unique_ptr<QApplication> app;
    std::unique_ptr<DispatchGaps> gaps;
    if (options->events) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<QApplication>(argc, argv);
    }
    std::unique_ptr<ProgressWindow> progressWindow;
    if (options->progress)
        progressWindow = std::make_unique<ProgressWindow>();
    if (options->events)
        gaps = std::make_unique<DispatchGaps>();
    const auto start = std::chrono::steady_clock::now();
    CountAll(*options, progressWindow.get());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    std::fflush(stdout);
    std::fprintf(stderr, "elapsed %.3f s\n", elapsed.count());
    if (gaps)
        std::fprintf(stderr, "longest gap between dispatches %.1f ms (%lld dispatches)\n", gaps->longestMs(),
                     gaps->dispatches());
    if (options->peakMemory)
        std::fprintf(stderr, "peak resident %.1f MiB\n", static_cast<double>(PeakResidentKiB()) / 1024);
    return 0;
}
