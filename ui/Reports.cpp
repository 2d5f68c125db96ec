#include "ui/Reports.h"

#include "measure/DosTime.h"
#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "ui/FileListOrder.h"
#include "ui/FolderTable.h"
#include "ui/MarkImages.h"
#include "ui/NumberText.h"
#include "ui/ResultListFormat.h"
#include "ui/Unit2.h"
#include "usr/SaveFolder.h"
#include "usr/TimeStamp.h"

#include <cstdio>
#include <memory>

namespace ui {
namespace {

QString MarkText(int mark, const QString& limitText)
{
    switch (mark) {
    case kMarkOk:
        return QStringLiteral("[ OK (%1MB)]").arg(limitText);
    case kMarkOver:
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

}  // namespace

QString CleanCell(const QString& cell) { return WithoutGroupSeparators(TrimCell(cell)); }

QList<QByteArray> ResultListLines(const QList<ReportRow>& rows, bool sizeModeOnDisk, const QString& limitText,
                                  const QDateTime& now)
{
    QList<QByteArray> lines;
    lines.reserve(rows.size() + 2);
    lines.append(platform::DateTimeText(now).toUtf8() + TitleMeasureText(sizeModeOnDisk));
    lines.append(ResultListColumnLine());
    for (const ReportRow& row : rows)
        lines.append(RowLine(row, limitText));
    return lines;
}

QByteArray UnreadableFoldersLine(const QByteArray& path, int32_t folders)
{
    return platform::ControlsAsQuestionMarks(path) + ": " + UnreadableTip(folders).toUtf8();
}

QString ResultListCaption() { return QStringLiteral("フォルダ・サイズ・チェック一覧"); }

QByteArray FileListHeaderLine(const ReportRow& row, bool sizeModeOnDisk)
{
    const auto cell = [&row](int i) { return TrimCell(row.cells[i]).toUtf8(); };
    return "[ " + platform::ControlsAsQuestionMarks(row.caption) + " (" + MeasureName(sizeModeOnDisk) +
           " : " + cell(0) + " B  " + cell(1) + " KB  " + cell(2) + " MB  " + cell(3) + " GB)( " +
           platform::ControlsAsQuestionMarks(row.path) + " ) ]";
}

namespace {

template <class Format>
const std::string& Cached(std::unordered_map<uint16_t, std::string>& texts, uint16_t word, Format format)
{
    auto it = texts.find(word);
    if (it == texts.end())
        it = texts.emplace(word, format().toUtf8().toStdString()).first;
    return it->second;
}

}  // namespace

measure::FileLineFormat FileListLineFormat(std::function<bool()> detailsChosen)
{
    auto times = std::make_shared<FileTimeTexts>();
    return {std::move(detailsChosen),
            [times](measure::LineBuffer& lines, time_t modified) { times->appendTo(lines, modified); }};
}

void FileTimeTexts::appendTo(measure::LineBuffer& lines, time_t modified)
{
    const measure::DosStamp stamp = measure::DosStampFromUnix(modified);
    lines.extend(
        Cached(dates_, stamp.date, [&] { return platform::ShortDateText(measure::DateOfDos(stamp.date)); }));
    if (stamp.time != 0) {
        lines.extend(" ");
        lines.extend(Cached(times_, stamp.time,
                            [&] { return platform::LongTimeText(measure::TimeOfDos(stamp.time)); }));
    }
}

QByteArray SortedFileListText(const measure::LineBuffer& lines)
{
    const unsigned blocks = FileListBlocks(lines.size());
    return FileListText(lines, FileListOrder(lines, blocks), blocks);
}

QString FileListCaption(const QString& firstDisplayLine)
{
    return QStringLiteral("一覧 %1").arg(firstDisplayLine);
}

QByteArray SaveResultList(TForm2& viewer, const QDateTime& now)
{
    QByteArray path =
        usr::SavePath(usr::SavedFile::ResultList, usr::MakeDateTimeStamp(now).toUtf8() + ".txt");
    viewer.setPlainText(true);
    viewer.saveToFile(path, platform::FileAccess::Ordinary);
    return path;
}

void PrintSavedPath(const QByteArray& path)
{
    const QByteArray line = path + '\n';
    // Nobody may be reading (cron without mail, a closed output): the list is saved all the
    // same, so a failed print changes nothing.
    if (std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout) !=
            static_cast<size_t>(line.size()) ||
        std::fflush(stdout) != 0)
        std::clearerr(stdout);
}

}  // namespace ui
