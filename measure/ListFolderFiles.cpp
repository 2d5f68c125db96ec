#include "measure/ListFolderFiles.h"

#include "measure/DosTime.h"
#include "measure/Walk.h"
#include "platform/Regional.h"

#include <charconv>
#include <unordered_map>

namespace measure {
namespace {

// Time texts of last-write times, each distinct date and time formatted once. The fields come
// from the local DOS stamp (localtime_r), so no local QDateTime is made: that would look the
// time zone up again for every file. The texts are those of platform::DateTimeText.
class TimeTexts {
public:
    // The date in the user's short date format, then, unless the time is exactly midnight, one
    // blank and the time in the long time format.
    void AppendTo(LineBuffer& lines, time_t modified)
    {
        const DosStamp stamp = DosStampFromUnix(modified);
        lines.Extend(Cached(dates_, stamp.date, [&] { return platform::ShortDateText(DateOfDos(stamp.date)); }));
        if (stamp.time != 0) {
            lines.Extend(" ");
            lines.Extend(Cached(times_, stamp.time, [&] { return platform::LongTimeText(TimeOfDos(stamp.time)); }));
        }
    }

private:
    using Texts = std::unordered_map<uint16_t, std::string>;

    template <class Format>
    static const std::string& Cached(Texts& texts, uint16_t word, Format format)
    {
        auto it = texts.find(word);
        if (it == texts.end())
            it = texts.emplace(word, format().toUtf8().toStdString()).first;
        return it->second;
    }

    Texts dates_;
    Texts times_;
};

class Lines : public FileSink {
public:
    Lines(LineBuffer& lines, const DetailsChosen& detailsChosen) : lines_(lines), detailsChosen_(detailsChosen) {}

    bool FolderStarted() override { return false; }

    // The option is asked anew for every file, so a change while the walk runs holds from
    // the next file on.
    void FileFound(const WalkedFile& file, bool) override
    {
        lines_.Add(file.path);
        if (!detailsChosen_ || !detailsChosen_())
            return;
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, file.length).ptr;
        lines_.Extend(", ");
        lines_.Extend(std::string_view(digits, static_cast<size_t>(end - digits)));
        lines_.Extend(", ");
        times_.AppendTo(lines_, file.modified);
    }

private:
    LineBuffer& lines_;
    const DetailsChosen& detailsChosen_;
    TimeTexts times_;
};

}  // namespace

void ListFolderFiles(const std::string& folderPath, LineBuffer& lines, const DetailsChosen& detailsChosen)
{
    Lines sink(lines, detailsChosen);
    Walk(folderPath, sink);
}

}  // namespace measure
