#include "measure/FolderRest.h"

#include "measure/FindWin.h"
#include "platform/WinText.h"

namespace measure {

// The folder's hidden and system subfolders (those that get no row) and its files, with both
// measures from the listing. Windows lists a file of several links under each of its names,
// and tells them apart only once each is opened: each counts, as in a row's count.
FolderRest ExamineFolderRest(const std::string& folder, WalkControl& control)
{
    FolderRest rest;
    TreeRecorder recorder(folder, 0);
    TreeRecorder::Hand& hand = recorder.hand(0);
    const size_t slash = folder.find_last_of('/');
    hand.begin(nullptr, slash == std::string::npos || slash + 1 == folder.size()
                            ? std::string_view(folder)
                            : std::string_view(folder).substr(slash + 1));
    const std::wstring system = platform::SystemPath(folder);
    FolderFind find(system.empty() ? std::wstring(L"\\\\?\\") : system);
    if (system.empty() || !find.started()) {
        hand.listingNotWhole();
        rest.files = recorder.finish();
        return rest;
    }
    rest.listed = true;
    DiskSpace space;
    bool ended = false;
    do {
        if (!control.goOn()) {
            ended = true;
            break;
        }
        const WIN32_FIND_DATAW& data = find.entry();
        if (IsDotOrDotDot(data.cFileName))
            continue;
        if (IsFolderToEnter(data.dwFileAttributes)) {
            if ((data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0)
                rest.hiddenFolders.push_back(platform::Utf8FromWide(data.cFileName));
            continue;
        }
        hand.file(LengthOf(data), space.of(data, system, data.cFileName), UnixTimeOf(data.ftLastWriteTime),
                  platform::Utf8FromWide(data.cFileName));
    } while (find.next());
    rest.whole = !ended && find.error() == ERROR_NO_MORE_FILES;
    if (!ended && find.error() != ERROR_NO_MORE_FILES)
        hand.listingNotWhole();
    rest.files = recorder.finish();
    return rest;
}

}  // namespace measure
