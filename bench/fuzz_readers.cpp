// fuzz_readers [--rounds=N] [--seed=S] [--png-every=K] [--program=PATH]
//
// Mutated result lists through every reader: each round mutates one of a few well-formed
// lists (bytes flipped, inserted, deleted; lines doubled, swapped, cut; a field of another
// line spliced in), writes it to a file and reads it as --compare does (against a well-formed
// list, both ways round), as --history does (with a well-formed list, its table's lines) and,
// every K-th list that makes a history, draws the chart --png saves. With --program, every
// K-th list also goes through the program itself (--compare, --history, --history --png).
// Meant for the sanitizer build, where a report ends the run:
//   build-asan/bench/fuzz_readers --rounds=20000 --program=build-asan/Morvik
// Deterministic for a seed; prints what the readers made of the lists.
#include "chart/HistoryChart.h"
#include "report/Comparison.h"
#include "report/History.h"
#include "report/ResultList.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

struct Options {
    int rounds = 20000;
    quint32 seed = 1;
    int pngEvery = 20;
    QString program;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        const auto value = [&arg](std::string_view name) {
            return QByteArray(arg.substr(name.size()).data());
        };
        if (arg.starts_with("--rounds="))
            options.rounds = value("--rounds=").toInt();
        else if (arg.starts_with("--seed="))
            options.seed = value("--seed=").toUInt();
        else if (arg.starts_with("--png-every="))
            options.pngEvery = value("--png-every=").toInt();
        else if (arg.starts_with("--program="))
            options.program = QString::fromLocal8Bit(value("--program="));
        else
            return false;
    }
    return options.rounds > 0 && options.pngEvery > 0;
}

// Well-formed lists as the program writes them: both measures, two locales' separators, a row
// not counted, a row not read whole, names that are not UTF-8 or turn text round, a byte-order
// mark, LF line ends.
QList<QByteArray> Seeds()
{
    const QByteArray columns = "Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath\r\n";
    return {
        "2026/12/16 9:05:07 【 ディスク上のサイズ 】\r\n" + columns +
            "[ OK (100MB)]\tdocs\t2048\t2\t0\t0.00\t1\t/home/user/docs\r\n"
            "*\tlater\t\t\t\t\t\t/home/user/later\r\n"
            "[Over(1,000MB)]\tbig ※\t1234567890\t1205633\t1177\t1.15\t12345\t/home/user/big\r\n",
        "16.12.26 09:05:07 【 ファイルサイズ 】\r\n" + columns +
            "*\t\x83\x65\x83X\x83g\t9223372036854775807\t9007199254740992\t8796093022208\t8589934592,00\t"
            "2147483647\t/d/\x83\x65\x83X\x83g\r\n"
            "*\tgpj.\xE2\x80\xAE"
            "exe\t0\t0\t0\t0,00\t0\t/d/x\r\n",
        "\xEF\xBB\xBF"
        "2027/01/02 【 ディスク上のサイズ 】\nMark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath\n"
        "*\ta\t1\t0\t0\t0.00\t1\t/a\n*\ta\t2\t0\t0\t0.00\t1\t/a\n",
        "12/16/26 9:05:07 AM 【 ディスク上のサイズ 】\r\n" + columns,
    };
}

const char kInteresting[] = "\t\r\n,.0123456789/*[]()※ \x83\xE2\x80\xAE\xFF";

QByteArray Mutated(QByteArray text, const QList<QByteArray>& seeds, QRandomGenerator& random)
{
    const auto below = [&random](qsizetype n) {
        return n <= 0 ? 0 : static_cast<qsizetype>(random.bounded(quint64(n)));
    };
    const int steps = 1 + static_cast<int>(random.bounded(4));
    for (int step = 0; step < steps; ++step) {
        QList<QByteArray> lines = text.split('\n');
        switch (random.bounded(9)) {
        case 0:  // a byte flipped
            if (!text.isEmpty()) {
                char& c = text[below(text.size())];
                c = static_cast<char>(static_cast<unsigned char>(c) ^ (1U << random.bounded(8)));
            }
            break;
        case 1:  // a byte that matters to the format put in
            text.insert(below(text.size() + 1), kInteresting[below(sizeof kInteresting - 1)]);
            break;
        case 2:  // a stretch taken out
            text.remove(below(text.size()), 1 + below(8));
            break;
        case 3:  // a line doubled
            if (!lines.isEmpty()) {
                const qsizetype at = below(lines.size());
                lines.insert(at, lines[at]);
                text = lines.join('\n');
            }
            break;
        case 4:  // two lines swapped
            if (lines.size() > 1) {
                lines.swapItemsAt(below(lines.size()), below(lines.size()));
                text = lines.join('\n');
            }
            break;
        case 5:  // cut off
            text.truncate(below(text.size() + 1));
            break;
        case 6: {  // a field of another list spliced into this one
            const QList<QByteArray> fields = seeds[below(seeds.size())].split('\t');
            text.insert(below(text.size() + 1), fields[below(fields.size())]);
            break;
        }
        case 7:  // a figure made huge or negative
            text.insert(below(text.size() + 1), random.bounded(2) ? "99999999999999999999" : "-");
            break;
        default:  // many rows
            if (lines.size() > 2)
                for (int i = 0; i < 200; ++i)
                    lines.append(lines[2 + below(lines.size() - 2)]);
            text = lines.join('\n');
            break;
        }
    }
    return text;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct Counts {
    int lists = 0;        // mutated lists that still read as a list
    int histories = 0;    // that made a history with a well-formed list
    int charts = 0;       // charts drawn
    int programRuns = 0;  // runs of the program
    int programFaults = 0;
};

// The program run on `arguments`: its status must be one it documents (0, 1, 2).
void RunProgram(const QString& program, const QStringList& arguments, Counts& counts)
{
    QProcess run;
    run.start(program, arguments);
    ++counts.programRuns;
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() > 2) {
        ++counts.programFaults;
        std::fprintf(stderr, "program %s: status %d\n", arguments.join(' ').toLocal8Bit().constData(),
                     run.exitCode());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: fuzz_readers [--rounds=N] [--seed=S] [--png-every=K] [--program=PATH]\n");
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QList<QByteArray> seeds = Seeds();
    const QString seedPath = dir.filePath(QStringLiteral("seed.txt"));
    const QString mutatedPath = dir.filePath(QStringLiteral("mutated.txt"));
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    if (!Write(seedPath, seeds[0]))
        return 1;
    const report::ResultList seedList = *report::ParseResultList(seeds[0]);
    QRandomGenerator random(options.seed);
    Counts counts;
    for (int round = 0; round < options.rounds; ++round) {
        const QByteArray text = Mutated(seeds[random.bounded(seeds.size())], seeds, random);
        if (!Write(mutatedPath, text))
            return 1;
        const QByteArray path = QFile::encodeName(mutatedPath);
        const report::ReadResultList read = report::ReadResultListFile(path);
        if (read.list) {
            ++counts.lists;
            report::ComparisonLines(seedList, *read.list);
            report::ComparisonLines(*read.list, seedList);
        }
        const report::HistoryRead history = report::ReadHistory({QFile::encodeName(seedPath), path});
        if (history.failure.isEmpty()) {
            ++counts.histories;
            report::HistoryLines(history.history);
            if (counts.histories % options.pngEvery == 0) {
                chart::SaveChartPng(QFile::encodeName(png), history.history, int64_t{100} << 20);
                ++counts.charts;
            }
        }
        if (!options.program.isEmpty() && round % options.pngEvery == 0) {
            RunProgram(options.program, {QStringLiteral("--compare"), seedPath, mutatedPath}, counts);
            RunProgram(options.program,
                       {QStringLiteral("--history"), QStringLiteral("--png"), png, seedPath, mutatedPath},
                       counts);
        }
    }
    std::printf("fuzz_readers: %d rounds (seed %u): %d still lists, %d histories, %d charts drawn; "
                "program: %d runs, %d with a status it does not document\n",
                options.rounds, options.seed, counts.lists, counts.histories, counts.charts,
                counts.programRuns, counts.programFaults);
    return counts.programFaults == 0 ? 0 : 1;
}
