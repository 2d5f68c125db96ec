#include "measure/CountFolder.h"

#include "measure/Walk.h"

namespace measure {
namespace {

class Totals : public FileSink {
public:
    Totals(int64_t& bytes, int32_t& files, bool onDisk) : bytes_(bytes), files_(files), onDisk_(onDisk) {}

    // The on-disk figure comes from the walk's own lstat of the file, the same figure
    // GetSizeOnDisk answers by path; a file that cannot be examined was passed over already.
    void FileFound(const WalkedFile& file) override
    {
        ++files_;
        bytes_ += onDisk_ ? file.diskBytes : file.length;
    }

private:
    int64_t& bytes_;
    int32_t& files_;
    const bool onDisk_;
};

}  // namespace

void CountFolder(const std::string& folderPath, int64_t& bytes, int32_t& files, bool onDisk,
                 WalkControl& control)
{
    Totals totals(bytes, files, onDisk);
    Walk(folderPath, totals, control);
}

}  // namespace measure
