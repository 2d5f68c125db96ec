// tree_bench [--rounds=N] [--walkers=N|auto] FOLDER
//
// What keeping the tree costs a count. Counts every subfolder the folder table would list of
// FOLDER on disk, as the window's count pass does (all rows through one CountRows), in paired
// runs: each round counts once without a kept tree and once with one (measure::TreeRecorder),
// the two in turn first, so that the caches and the clock favour neither. Prints the median time of each, the
// median of the rounds' ratios, and what the kept trees take: folders, bytes per folder (folders and names
// alone, and with the largest files), against the files counted. The count's threads and the recorder's
// budget are the program's.
#include "bench/pumping_control.h"
#include "bench/timing.h"
#include "measure/CountFolder.h"
#include "measure/DirSearch.h"
#include "measure/FolderTree.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int64_t kBudget = int64_t{512} << 20;

struct Options {
    int rounds = 7;
    std::optional<int> walkers = measure::FixedWalkersFromEnvironment();
    std::string folder;
};

std::optional<Options> ParseArguments(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.starts_with("--rounds="))
            options.rounds = std::max(1, std::atoi(arg.c_str() + std::string("--rounds=").size()));
        else if (arg == "--walkers=auto")
            options.walkers.reset();
        else if (arg.starts_with("--walkers=")) {
            options.walkers = measure::FixedWalkersNamed(std::string_view(arg).substr(10));
            if (!options.walkers)
                return std::nullopt;
        } else if (options.folder.empty() && !arg.starts_with("--"))
            options.folder = arg;
        else
            return std::nullopt;
    }
    if (options.folder.empty())
        return std::nullopt;
    return options;
}

struct Kept {
    int64_t folders = 0;
    int64_t folderBytes = 0;
    int64_t allBytes = 0;
    int64_t files = 0;
    double joining = 0;  // seconds in TreeRecorder::finish, while the walkers wait
};

// One pass over the subfolders, as the window's count pass makes it: every row through one
// CountRows on one set of walkers; with `kept`, each row's tree is kept (a recorder per row,
// asked for before the row is taken up, within what the rows before kept then; joined as the
// row is told and held to the end of the pass, as the program holds them).
double CountAll(const Options& options, const std::vector<std::string>& names, Kept* kept)
{
    PumpingControl pumping;
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(options.folder + "/" + name);
    std::map<size_t, std::unique_ptr<measure::TreeRecorder>> recorders;
    std::vector<measure::FolderTree> trees;
    int64_t used = 0;
    const measure::RowRecorders recorderFor = [&](size_t i) {
        auto recorder = std::make_unique<measure::TreeRecorder>(paths[i], kBudget - used);
        return recorders.emplace(i, std::move(recorder)).first->second.get();
    };
    return bench::Seconds([&] {
        measure::CountWalkers walkers(options.walkers);
        measure::CountRows(
            paths, pumping, walkers,
            [&](size_t i, const measure::CountTotals& totals) {
                if (kept == nullptr)
                    return true;
                measure::TreeRecorder& recorder = *recorders.at(i);
                kept->joining += bench::Seconds([&] { trees.push_back(recorder.finish()); });
                recorders.erase(i);
                used += static_cast<int64_t>(trees.back().folderBytes());
                kept->files += totals.files;
                return true;
            },
            kept != nullptr ? recorderFor : measure::RowRecorders());
        if (kept == nullptr)
            return;
        for (const measure::FolderTree& tree : trees) {
            kept->folders += tree.size();
            kept->folderBytes += static_cast<int64_t>(tree.folderBytes());
            kept->allBytes += static_cast<int64_t>(tree.memoryBytes());
        }
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: tree_bench [--rounds=N] [--walkers=N|auto] FOLDER\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::vector<std::string> names = measure::SubfolderNames(options->folder);
    std::sort(names.begin(), names.end());
    // One count of each kind first, so the tree is cached for every timed one.
    CountAll(*options, names, nullptr);
    Kept kept;
    CountAll(*options, names, &kept);

    std::vector<double> plain;
    std::vector<double> keeping;
    std::vector<double> ratios;
    std::vector<double> joining;
    for (int round = 0; round < options->rounds; ++round) {
        Kept ignored;
        double without = 0;
        double with = 0;
        if (round % 2 == 0) {
            without = CountAll(*options, names, nullptr);
            with = CountAll(*options, names, &ignored);
        } else {
            with = CountAll(*options, names, &ignored);
            without = CountAll(*options, names, nullptr);
        }
        plain.push_back(without);
        keeping.push_back(with);
        ratios.push_back(with / without);
        joining.push_back(ignored.joining);
    }
    const double folders = static_cast<double>(std::max<int64_t>(1, kept.folders));
    std::printf("rows %zu, folders kept %lld, files %lld\n", names.size(),
                static_cast<long long>(kept.folders), static_cast<long long>(kept.files));
    std::printf("count without tree: median %.3f s; with tree: median %.3f s; paired ratio median %.3f "
                "(min %.3f, max %.3f) over %d rounds\n",
                bench::Median(plain), bench::Median(keeping), bench::Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), options->rounds);
    std::printf("of which joining the walkers' parts of the trees: median %.3f s\n", bench::Median(joining));
    std::printf(
        "kept: %.1f bytes per folder (folders and names), %.1f with the largest files; %.1f MiB in all\n",
        static_cast<double>(kept.folderBytes) / folders, static_cast<double>(kept.allBytes) / folders,
        static_cast<double>(kept.allBytes) / (1024.0 * 1024.0));
    return 0;
}
