#include "app/CompareOption.h"

#include "report/Comparison.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstring>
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
    std::optional<report::ResultList> lists[2];
    for (int i = 0; i < 2; ++i) {
        report::ReadResultList read = report::ReadResultListFile(QByteArray(argv[2 + i]));
        if (!read.list) {
            SayOnStandardError(read.failure);
            status = 2;
            return true;
        }
        lists[i] = std::move(read.list);
    }
    status = PrintLines(report::ComparisonLines(*lists[0], *lists[1])) ? 0 : 1;
    return true;
}

}  // namespace app
