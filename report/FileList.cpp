#include "report/FileList.h"

#include "measure/CountFolder.h"
#include "measure/DosTime.h"
#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "report/FileListOrder.h"
#include "report/NumberText.h"

#include <charconv>

namespace report {
namespace {

class Lines : public measure::FileSink {
public:
    Lines(measure::LineBuffer& lines, const FileLineFormat& format) : lines_(lines), format_(format) {}

    // A names-only line needs no examination of the file.
    bool wantsFigures() override { return format_.detailsChosen && format_.detailsChosen(); }

    void fileFound(const measure::WalkedFile& file) override
    {
        lines_.Add(file.path);
        if (!file.withFigures)
            return;
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, file.length).ptr;
        lines_.extend(", ");
        lines_.extend(std::string_view(digits, static_cast<size_t>(end - digits)));
        lines_.extend(", ");
        format_.times->appendTo(lines_, file.modified);
    }

private:
    measure::LineBuffer& lines_;
    const FileLineFormat& format_;
};

template <class Format>
const std::string& Cached(std::unordered_map<uint16_t, std::string>& texts, uint16_t word, Format format)
{
    auto it = texts.find(word);
    if (it == texts.end())
        it = texts.emplace(word, format().toUtf8().toStdString()).first;
    return it->second;
}

}  // namespace

QByteArray FileListHeaderLine(const ReportRow& row, bool sizeModeOnDisk, bool listedWhole)
{
    // A row the last pass did not count has no figures, as one never counted.
    const FigureCells cells =
        row.figures ? FigureTexts(row.figures->bytes, row.figures->files) : FigureCells{};
    const auto cell = [&cells](int i) { return cells[static_cast<size_t>(i)].trimmed().toUtf8(); };
    const bool partial = row.figures && !row.figures->whole;
    const QByteArray sign = partial || !listedWhole ? UnreadableSuffix() : QByteArray();
    return "[ " + platform::ControlsAsQuestionMarks(row.caption) + sign + " (" + MeasureName(sizeModeOnDisk) +
           " : " + cell(0) + " B  " + cell(1) + " KB  " + cell(2) + " MB  " + cell(3) + " GB)( " +
           platform::ControlsAsQuestionMarks(row.path) + " ) ]";
}

bool ListFoldersFiles(const std::vector<std::string>& folderPaths, measure::LineBuffer& lines,
                      const FileLineFormat& format, measure::WalkControl& control,
                      measure::CountWalkers& walkers, const RowListed& listed)
{
    Lines sink(lines, format);
    return measure::ListRows(
        folderPaths, control, walkers, sink,
        [&](size_t row, const measure::CountTotals& totals) { return listed(row, totals.whole()); });
}

bool ListFolderFiles(const std::string& folderPath, measure::LineBuffer& lines, const FileLineFormat& format,
                     measure::WalkControl& control)
{
    measure::CountWalkers alone(1);
    bool whole = true;
    ListFoldersFiles({folderPath}, lines, format, control, alone, [&whole](size_t, bool listedWhole) {
        whole = listedWhole;
        return true;
    });
    return whole;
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

}  // namespace report
