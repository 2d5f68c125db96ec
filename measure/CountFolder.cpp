#include "measure/CountFolder.h"

#include "measure/Walk.h"

namespace measure {
namespace {

class Totals : public FileSink {
public:
    Totals(int64_t& bytes, int32_t& files, bool onDisk, int32_t* unreadable)
        : bytes_(bytes), files_(files), onDisk_(onDisk), unreadable_(unreadable)
    {
    }

    // The on-disk figure comes from the walk's own lstat of the file, the same figure
    // GetSizeOnDisk answers by path; a file that cannot be examined was passed over already.
    void FileFound(const WalkedFile& file) override
    {
        ++files_;
        bytes_ += onDisk_ ? file.diskBytes : file.length;
    }

    void FolderNotRead() override
    {
        if (unreadable_ != nullptr)
            ++*unreadable_;
    }

private:
    int64_t& bytes_;
    int32_t& files_;
    const bool onDisk_;
    int32_t* unreadable_;
};

}  // namespace

void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files, bool onDisk,
                 WalkControl& control, int32_t* unreadableFolders)
{
    Totals totals(bytes, files, onDisk, unreadableFolders);
    Walk(folderPath, totals, control);
}

}  // namespace measure
