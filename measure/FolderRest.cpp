/*
 * Examines the entries of a single folder without going down into subfolders: files are recorded
 * through the recorder's hand, hidden subfolders are returned by name, and other subfolders are
 * skipped. `listed` is set once the folder is open, `whole` only when its listing was read to the
 * end.
 */
#include "measure/FolderRest.h"

#include "measure/DirReader.h"
#include "measure/FileSizOnDisk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace measure {

FolderRest ExamineFolderRest(const std::string& folder, WalkControl& control)
{
    FolderRest rest;
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    TreeRecorder recorder(folder, 0);
    TreeRecorder::Hand& hand = recorder.hand(0);
    const size_t slash = folder.find_last_of('/');
    // "/home/a" begins as "a"; "/" or a path ending in a slash is given whole.
    hand.begin(nullptr, slash == std::string::npos || slash + 1 == folder.size()
                            ? std::string_view(folder)
                            : std::string_view(folder).substr(slash + 1));
    if (!fd.valid()) {
        hand.listingNotWhole();
        rest.files = recorder.finish();
        return rest;
    }
    rest.listed = true;
    // The number stays usable after the move, as the reader holds the descriptor open until the
    // function returns.
    const int dir = fd.get();
    DirReader reader(std::move(fd));
    std::set<std::pair<dev_t, ino_t>> linked;
    RawEntry entry;
    bool ended = false;
    while (reader.Next(entry)) {
        if (!control.goOn()) {
            ended = true;
            break;
        }
        if (IsDotOrDotDot(entry.name))
            continue;
        const bool hidden = entry.name.front() == '.';
        if (entry.type == DT_DIR) {
            if (hidden)
                rest.hiddenFolders.emplace_back(entry.name);
            continue;
        }
        struct stat st {};
        if (::fstatat(dir, entry.name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                hand.entryNotExamined();
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (hidden)
                rest.hiddenFolders.emplace_back(entry.name);
            continue;
        }
        // Within this folder, a file with several hard links is counted under its first name only.
        if (st.st_nlink > 1 && !linked.emplace(st.st_dev, st.st_ino).second)
            continue;
        hand.file(st.st_size, GetSizeOnDisk(st), st.st_mtime, entry.name);
    }
    rest.whole = !ended && reader.error() == 0;
    // A stop through `control` leaves `whole` false but is not recorded as a failed listing.
    if (!ended && reader.error() != 0)
        hand.listingNotWhole();
    rest.files = recorder.finish();
    return rest;
}

}  // namespace measure
