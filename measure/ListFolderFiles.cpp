#include "measure/ListFolderFiles.h"

#include "measure/Walk.h"

namespace measure {
namespace {

class Lines : public FileSink {
public:
    Lines(std::vector<std::string>& lines, const FileLineFormat& format)
        : lines_(lines), format_(format) {}

    // The option is asked anew for every file, so a change while the walk runs holds from
    // the next file on.
    void FileFound(const WalkedFile& file) override
    {
        std::string line(file.path);
        if (format_.detailsChosen && format_.detailsChosen()) {
            line += ", ";
            line += std::to_string(file.length);
            line += ", ";
            line += format_.timeText(file.modified);
        }
        lines_.push_back(std::move(line));
    }

private:
    std::vector<std::string>& lines_;
    const FileLineFormat& format_;
};

}  // namespace

void ListFolderFiles(const std::string& folderPath, std::vector<std::string>& lines,
                     const FileLineFormat& format, WalkControl& control)
{
    Lines sink(lines, format);
    Walk(folderPath, sink, control);
}

}  // namespace measure
