#include "measure/CountFolder.h"

#include "measure/SharedFlags.h"
#include "measure/Walk.h"

namespace measure {
namespace {

class Totals : public FileSink {
public:
    Totals(int64_t& bytes, int32_t& files, int32_t& unreadable)
        : bytes_(bytes), files_(files), unreadable_(unreadable)
    {
    }

    bool FolderStarted() override { return morvik::SizeMode; }

    // The on-disk figure comes from the walk's own lstat of the file, the same figure
    // GetSizeOnDisk answers by path; a file that cannot be examined was passed over already.
    void FileFound(const WalkedFile& file, bool onDisk) override
    {
        ++files_;
        bytes_ += onDisk ? file.diskBytes : file.length;
    }

    void FolderNotRead() override { ++unreadable_; }

private:
    int64_t& bytes_;
    int32_t& files_;
    int32_t& unreadable_;
};

}  // namespace

void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files)
{
    int32_t unreadable = 0;
    CountFolder(folderPath, bytes, files, unreadable);
}

void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files, int32_t& unreadableFolders)
{
    Totals totals(bytes, files, unreadableFolders);
    Walk(folderPath, totals);
}

}  // namespace measure
