#include "app/CompareOption.h"

#include "app/OptionOutput.h"
#include "platform/StandardStreams.h"
#include "report/Comparison.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstring>
#include <new>
#include <optional>

namespace app {
namespace {

const char kCompareUsageText[] = "使い方: Morvik --compare 前回.txt 今回.txt\n";

// The comparison's status: 0 printed, 1 the output refused it, 2 a file is not a list.
int Compare(const char* olderPath, const char* newerPath)
{
    std::optional<report::ResultList> lists[2];
    const char* paths[2] = {olderPath, newerPath};
    for (int i = 0; i < 2; ++i) {
        report::ReadResultList read =
            report::ReadResultListFile(QByteArray(paths[i]), platform::FileReader::Wait::ForWriter);
        if (!read.list) {
            SayOnStandardError(read.failure);
            return 2;
        }
        lists[i] = std::move(read.list);
    }
    return PrintLines(report::ComparisonLines(*lists[0], *lists[1])) ? 0 : 1;
}

}  // namespace

bool AnswerCompareOption(int argc, char** argv, int& status)
{
    if (argc < 2 || std::strcmp(argv[1], "--compare") != 0)
        return false;
    if (argc != 4) {
        platform::WriteToStandardStream(platform::StandardStream::Error, kCompareUsageText);
        status = 2;
        return true;
    }
    try {
        status = Compare(argv[2], argv[3]);
    } catch (const std::bad_alloc&) {
        // The lists are bounded (report::kMaxResultListBytes); a tight memory limit may
        // still be tighter.
        SayOnStandardError(QStringLiteral("メモリが足りないため比較できません"));
        status = 2;
    }
    return true;
}

}  // namespace app
