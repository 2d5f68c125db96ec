#include "app/HistoryOption.h"

#include "app/OptionOutput.h"
#include "chart/HistoryChart.h"
#include "platform/Headless.h"
#include "platform/MemoryShortage.h"
#include "platform/PlatformError.h"
#include "platform/StandardStreams.h"
#include "report/History.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstring>
#include <new>
#include <optional>

namespace app {
namespace {

const char kHistoryUsageText[] = "使い方: Morvik --history [--png 画像.png] 結果一覧.txt|フォルダ...\n";

struct HistoryArguments {
    QByteArray png;  // empty: no chart
    QList<QByteArray> lists;
};

// False when the arguments name no list, or "--png" no file.
bool ParseArguments(int argc, char** argv, HistoryArguments& out)
{
    int i = 2;
    if (i < argc && std::strcmp(argv[i], "--png") == 0) {
        if (i + 1 >= argc || argv[i + 1][0] == '\0')
            return false;
        out.png = argv[i + 1];
        i += 2;
    }
    for (; i < argc; ++i)
        out.lists.append(QByteArray(argv[i]));
    return !out.lists.isEmpty();
}

// The chart drawn into `path` on Qt's offscreen platform, whatever display there is; false
// with a message when it could not be written.
bool SaveChart(const QByteArray& path, const report::History& history, char* programName)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Standard error is for the program's own messages, as in any run without a display.
    platform::SilenceQtDiagnostics();
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    const QApplication application(qtArgc, qtArgv);
    platform::KeepPaintThreads();
    bool saved = true;
    try {
        chart::SaveChartPng(path, history, std::nullopt);
    } catch (const platform::PlatformError& e) {
        SayOnStandardError(e.text());
        saved = false;
    }
    // The application's end would wait for ever for a pool thread the system could not start.
    if (platform::PaintThreadsMissing())
        platform::EndNow(saved ? 0 : 1);
    return saved;
}

int History(const HistoryArguments& arguments, char* programName)
{
    const report::HistoryRead read =
        report::ReadHistory(arguments.lists, platform::FileReader::Wait::ForWriter);
    for (const QString& note : read.notes)
        SayOnStandardError(note);
    if (!read.failure.isEmpty()) {
        SayOnStandardError(read.failure);
        return 2;
    }
    if (!PrintLines(report::HistoryLines(read.history)))
        return 1;
    if (!arguments.png.isEmpty() && !SaveChart(arguments.png, read.history, programName))
        return 1;
    return 0;
}

}  // namespace

bool AnswerHistoryOption(int argc, char** argv, int& status)
{
    if (argc < 2 || std::strcmp(argv[1], "--history") != 0)
        return false;
    HistoryArguments arguments;
    if (!ParseArguments(argc, argv, arguments)) {
        platform::WriteToStandardStream(platform::StandardStream::Error, kHistoryUsageText);
        status = 2;
        return true;
    }
    try {
        status = History(arguments, argv[0]);
    } catch (const std::bad_alloc&) {
        // Each list is bounded (report::kMaxResultListBytes), their number is not.
        SayOnStandardError(QStringLiteral("メモリが足りないため推移を作れません"));
        status = 2;
    }
    return true;
}

}  // namespace app
