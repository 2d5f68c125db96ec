#include "ui/Reports.h"

#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "ui/FolderTable.h"
#include "ui/NumberText.h"
#include "ui/Unit2.h"
#include "usr/SaveFolder.h"
#include "usr/TimeStamp.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace ui {
namespace {

QByteArray MeasureName(bool sizeModeOnDisk)
{
    return sizeModeOnDisk ? QByteArrayLiteral("ディスク上のサイズ") : QByteArrayLiteral("ファイルサイズ");
}

QString MarkText(int mark, const QString& limitText)
{
    switch (mark) {
    case 1:
        return QStringLiteral("[ OK (%1MB)]").arg(limitText);
    case 2:
        return QStringLiteral("[Over(%1MB)]").arg(limitText);
    default:
        return QStringLiteral("*");
    }
}

QByteArray RowLine(const ReportRow& row, const QString& limitText)
{
    QByteArray line = MarkText(row.mark, limitText).toUtf8();
    line += '\t';
    line += platform::ControlsAsQuestionMarks(row.caption);
    for (const QString& cell : row.cells) {
        line += '\t';
        line += CleanCell(cell).toUtf8();
    }
    line += '\t';
    line += platform::ControlsAsQuestionMarks(row.path);
    return line;
}

bool IsControlOrBlank(QChar c) { return c.unicode() <= 32; }

}  // namespace

QString TrimCell(const QString& cell)
{
    qsizetype begin = 0;
    qsizetype end = cell.size();
    while (begin < end && IsControlOrBlank(cell[begin]))
        ++begin;
    while (end > begin && IsControlOrBlank(cell[end - 1]))
        --end;
    return cell.mid(begin, end - begin);
}

QString CleanCell(const QString& cell) { return WithoutGroupSeparators(TrimCell(cell)); }

QList<QByteArray> ResultListLines(const QList<ReportRow>& rows, bool sizeModeOnDisk,
                                  const QString& limitText, const QDateTime& now)
{
    QList<QByteArray> lines;
    lines.reserve(rows.size() + 2);
    lines.append(platform::DateTimeText(now).toUtf8() + " 【 " + MeasureName(sizeModeOnDisk) + " 】");
    lines.append(QByteArrayLiteral("Mark\tFolder\tBytes\tKB\tMB\tGB\tCount\tPath"));
    for (const ReportRow& row : rows)
        lines.append(RowLine(row, limitText));
    return lines;
}

QByteArray UnreadableFoldersLine(const QByteArray& path, int32_t folders)
{
    return platform::ControlsAsQuestionMarks(path) + ": "
           + UnreadableTip(folders).toUtf8();
}

QString ResultListCaption() { return QStringLiteral("フォルダ・サイズ・チェック一覧"); }

QByteArray FileListHeaderLine(const ReportRow& row, bool sizeModeOnDisk)
{
    const auto cell = [&row](int i) { return TrimCell(row.cells[i]).toUtf8(); };
    return "[ " + platform::ControlsAsQuestionMarks(row.caption) + " (" + MeasureName(sizeModeOnDisk) +
           " : " + cell(0) + " B  " + cell(1) + " KB  " + cell(2) + " MB  " + cell(3) + " GB)( " +
           platform::ControlsAsQuestionMarks(row.path) + " ) ]";
}

void SortFileList(QList<QByteArray>& lines)
{
    // Each line is decoded once, not at every comparison.
    struct Keyed {
        bool header;
        QString text;
        QByteArray bytes;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(lines.size());
    for (QByteArray& line : lines)
        keyed.push_back({line.startsWith('['), QString::fromUtf8(line), std::move(line)});
    // The header group comes first by rule rather than by trust in the collation: a locale
    // without one (C, POSIX) compares code points, and '/' comes before '['.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.header != b.header)
            return a.header;
        // Lines the collation holds equal (case variants, undecodable bytes) keep one order.
        const int order = platform::CompareIgnoringCase(a.text, b.text);
        return order != 0 ? order < 0 : a.bytes < b.bytes;
    });
    for (qsizetype i = 0; i < lines.size(); ++i)
        lines[i] = std::move(keyed[static_cast<size_t>(i)].bytes);
}

QString FileListCaption(const QString& firstDisplayLine)
{
    return QStringLiteral("一覧 %1").arg(firstDisplayLine);
}

QByteArray SaveResultList(TForm2& viewer, const QDateTime& now)
{
    const QByteArray path =
        usr::SavePath(usr::SavedFile::ResultList, usr::MakeDateTimeStamp(now).toUtf8() + ".txt");
    viewer.SetPlainText(true);
    viewer.SaveToFile(path, platform::FileAccess::Ordinary);
    return path;
}

void PrintSavedPath(const QByteArray& path)
{
    const QByteArray line = path + '\n';
    // Nobody may be reading (cron without mail, a closed output): the list is saved all the
    // same, so a failed print changes nothing.
    if (std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout) != static_cast<size_t>(line.size()) ||
        std::fflush(stdout) != 0)
        std::clearerr(stdout);
}

}  // namespace ui
