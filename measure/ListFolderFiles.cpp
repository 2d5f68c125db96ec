#include "measure/ListFolderFiles.h"

#include "measure/DosTime.h"
#include "measure/Walk.h"
#include "platform/Regional.h"

namespace measure {
namespace {

// The time text of a last-write time: the local DOS stamp in the user's short date and long
// time (the date alone at midnight).
std::string TimeText(time_t modified)
{
    const QDateTime local = LocalDateTimeFromDos(DosStampFromUnix(modified));
    return platform::DateTimeText(local).toUtf8().toStdString();
}

class Lines : public FileSink {
public:
    Lines(std::vector<std::string>& lines, const DetailsChosen& detailsChosen)
        : lines_(lines), detailsChosen_(detailsChosen) {}

    bool FolderStarted() override { return false; }

    // The option is asked anew for every file, so a change while the walk runs holds from
    // the next file on.
    void FileFound(const WalkedFile& file, bool) override
    {
        std::string line(file.path);
        if (detailsChosen_ && detailsChosen_()) {
            line += ", ";
            line += std::to_string(file.length);
            line += ", ";
            line += TimeText(file.modified);
        }
        lines_.push_back(std::move(line));
    }

private:
    std::vector<std::string>& lines_;
    const DetailsChosen& detailsChosen_;
};

}  // namespace

void ListFolderFiles(const std::string& folderPath, std::vector<std::string>& lines,
                     const DetailsChosen& detailsChosen)
{
    Lines sink(lines, detailsChosen);
    Walk(folderPath, sink);
}

}  // namespace measure
