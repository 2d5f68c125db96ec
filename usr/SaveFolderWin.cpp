#include "usr/SaveFolderCommon.h"

#include "platform/SystemPaths.h"
#include "platform/WinText.h"

#include <QStandardPaths>
#include <windows.h>

namespace usr {

// Windows' permissions are lists that only a try answers for certain (a folder under
// "Program Files" refuses an ordinary user, and a virtualised write would land elsewhere): a
// file is made there and gone again at once.
bool MayWriteIn(const QByteArray& folder)
{
    const std::wstring probe = platform::SystemPath(std::string_view(folder.constData(), folder.size())) +
                               L"\\.morvik-probe-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The probe was made: that answers. One left behind is hidden and named as ours.
    static_cast<void>(CloseHandle(file));
    static_cast<void>(DeleteFileW(probe.c_str()));
    return true;
}

// The documents folder (Documents\Morvik) for the lists; the user's local application data
// for the file handed to the editor.
QByteArray UserFolder(SavedFile kind)
{
    if (kind == SavedFile::ResultList)
        return platform::PathFromQt(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                                    QStringLiteral("/Morvik"));
    return platform::PathFromQt(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

}  // namespace usr
