/*
 * Composes the lines of a file list while measure::ListRows walks the folders. The walk reports to
 * one Lines sink, which writes each file's line into the caller's buffer at once but holds back
 * notes on folders that could not be listed whole. When a row ends, those notes are taken out of
 * the sink and handed to the caller's `listed` with the row's number. Header lines are made
 * separately, and SortedFileListText puts the finished buffer in order.
 */
#include "report/FileList.h"

#include "measure/CountFolder.h"
#include "measure/DosTime.h"
#include "platform/DisplayName.h"
#include "platform/Regional.h"
#include "report/FileListOrder.h"
#include "report/NumberText.h"

#include <charconv>
#include <map>
#include <string_view>
#include <utility>

namespace report {
namespace {

QString WhyText(measure::Refusal why)
{
    return why == measure::Refusal::NoRight ? QStringLiteral("（アクセス権がありません）")
                                            : QStringLiteral("（読み取りエラー）");
}

// A line of the file list where a folder's files would be: its path, the partial sign, and
// why they are not all there.
QByteArray NotListedLine(std::string_view folder, const QString& why)
{
    // The path's bytes are copied by length and never pass through QString, so a name that is not
    // valid UTF-8 stays as the walk gave it.
    return QByteArray(folder.data(), static_cast<qsizetype>(folder.size())) + UnreadableSuffix() + ' ' +
           why.toUtf8();
}

// Collects one row at a time: takeNotes must run between rows, or one row's notes would be told
// with the next. The buffer and the format are held by reference and must outlive the sink.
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
        // The longest 64-bit number takes 20 characters, so the conversion cannot run out of room.
        // to_chars writes no terminating 0, hence the length taken from `end`.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, file.length).ptr;
        lines_.extend(", ");
        lines_.extend(std::string_view(digits, static_cast<size_t>(end - digits)));
        lines_.extend(", ");
        format_.times->appendTo(lines_, file.modified);
    }

    void folderNotRead(std::string_view folder, bool listedInPart, measure::Refusal why) override
    {
        notes_.push_back(NotListedLine(folder, (listedInPart ? QStringLiteral("最後まで読み取れません")
                                                             : QStringLiteral("読み取れません")) +
                                                   WhyText(why)));
    }
    // A folder's entries are told one by one, its subfolders' notices maybe between them: one
    // line for them all, once the row is told.
    void entryNotExamined(std::string_view folder, measure::Refusal why) override
    {
        // try_emplace leaves an existing entry alone, so the first refusal met gives the reason
        // for the whole folder: one NoRight followed by two others is told as 3 entries without
        // access right. The key is a copy, independent of the caller's view.
        Unexamined& entries = unexamined_.try_emplace(std::string(folder), Unexamined{0, why}).first->second;
        ++entries.count;
    }
    void folderChanged(std::string_view folder) override
    {
        notes_.push_back(NotListedLine(folder, QStringLiteral("一覧の作成中に移動または削除されました")));
    }

    // The lines of the folders told since the last call: the row just listed.
    QList<QByteArray> takeNotes()
    {
        for (const auto& [folder, entries] : unexamined_)
            notes_.push_back(
                NotListedLine(folder, QStringLiteral("調べられない項目が %1 個あります").arg(entries.count) +
                                          WhyText(entries.why)));
        unexamined_.clear();
        // Leaves the list empty for the next row, as the clear above does for the counts.
        return std::exchange(notes_, {});
    }

private:
    struct Unexamined {
        int64_t count;
        measure::Refusal why;
    };

    measure::LineBuffer& lines_;
    const FileLineFormat& format_;
    QList<QByteArray> notes_;
    std::map<std::string, Unexamined> unexamined_;
};

// Calls `format` only for a word not seen before. The reference returned stays good when later
// words are added, since an unordered_map does not move its elements on growing.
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
    // A row without figures is not partial by itself; it gets the sign only when its files were
    // not all listed.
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
    return measure::ListRows(folderPaths, control, walkers, sink,
                             [&](size_t row, const measure::CountTotals& totals) {
                                 // The notes are taken for every row, even one listed whole, which
                                 // keeps the sink empty between rows. The caller's answer goes
                                 // back to the walk unchanged.
                                 return listed(row, totals.whole(), sink.takeNotes());
                             });
}

bool ListFolderFiles(const std::string& folderPath, measure::LineBuffer& lines, const FileLineFormat& format,
                     measure::WalkControl& control, QList<QByteArray>* notListed)
{
    measure::CountWalkers alone(1);
    bool whole = true;
    // The result says whether every row was told, not whether the folder was listed whole, so it
    // is dropped and `whole` is set by the callback.
    ListFoldersFiles({folderPath}, lines, format, control, alone,
                     [&](size_t, bool listedWhole, const QList<QByteArray>& notes) {
                         whole = listedWhole;
                         if (notListed != nullptr)
                             *notListed = notes;
                         return true;
                     });
    return whole;
}

// Fills the caches without a lock, so formats that share this object must not write lines from two
// threads at once.
void FileTimeTexts::appendTo(measure::LineBuffer& lines, time_t modified)
{
    const measure::DosStamp stamp = measure::DosStampFromUnix(modified);
    // Dates and times have a map each because the same 16-bit word can occur as both.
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
    // One part for each full 4,096 lines, within the processor count: 10,000 lines make 2 parts on
    // two or more processors. Ordering and text building share the figure.
    const unsigned blocks = FileListBlocks(lines.size());
    return FileListText(lines, FileListOrder(lines, blocks), blocks);
}

}  // namespace report
