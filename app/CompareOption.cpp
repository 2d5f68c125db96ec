#include "app/CompareOption.h"

#include "report/Comparison.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace app {
namespace {

const char kCompareUsageText[] = "使い方: Morvik --compare 前回.txt 今回.txt\n";

void SayOnStandardError(const QString& text)
{
    const QByteArray line = "Morvik: " + text.toUtf8() + ".\n";
    std::fputs(line.constData(), stderr);
}

// Each line followed by CR LF; stdio gathers them into large writes.
bool PrintLines(const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines) {
        const auto size = static_cast<size_t>(line.size());
        if (std::fwrite(line.constData(), 1, size, stdout) != size || std::fwrite("\r\n", 1, 2, stdout) != 2)
            return false;
    }
    return std::fflush(stdout) == 0;
}

// The comparison's status: 0 printed, 1 the output refused it, 2 a file is not a list.
int Compare(const char* olderPath, const char* newerPath)
{
    std::optional<report::ResultList> lists[2];
    const char* paths[2] = {olderPath, newerPath};
    for (int i = 0; i < 2; ++i) {
        report::ReadResultList read = report::ReadResultListFile(QByteArray(paths[i]));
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
        std::fputs(kCompareUsageText, stderr);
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
