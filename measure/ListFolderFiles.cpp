/*
 * Turns a folder walk into text lines by handing Walk a sink that appends one line per file to the
 * caller's LineBuffer.
 */
#include "measure/ListFolderFiles.h"

#include "measure/Walk.h"

#include <charconv>

namespace measure {
namespace {

class Lines : public FileSink {
public:
    Lines(LineBuffer& lines, const FileLineFormat& format) : lines_(lines), format_(format) {}

    // A names-only line needs no examination of the file.
    bool wantsFigures() override { return format_.detailsChosen && format_.detailsChosen(); }

    void fileFound(const WalkedFile& file) override
    {
        lines_.Add(file.path);
        // Asked again for this file; without details the figures may be unfilled, so they must not
        // be read.
        if (!wantsFigures())
            return;
        // An int64_t needs at most 20 characters, so to_chars cannot run out of room.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, file.length).ptr;
        lines_.extend(", ");
        lines_.extend(std::string_view(digits, static_cast<size_t>(end - digits)));
        lines_.extend(", ");
        format_.appendTimeText(lines_, file.modified);
    }

private:
    LineBuffer& lines_;
    const FileLineFormat& format_;
};

}  // namespace

void ListFolderFiles(const std::string& folderPath, LineBuffer& lines, const FileLineFormat& format,
                     WalkControl& control)
{
    Lines sink(lines, format);
    Walk(folderPath, sink, control);
}

}  // namespace measure
