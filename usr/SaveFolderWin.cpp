#include "usr/SaveFolder.h"

#include "platform/SystemPaths.h"
#include "platform/WinText.h"
#include "usr/ProgramFolder.h"
#include "usr/ReadMeFile.h"

#include <QDir>
#include <QStandardPaths>
#include <windows.h>

namespace usr {
namespace {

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
    CloseHandle(file);
    DeleteFileW(probe.c_str());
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

}  // namespace

bool IsInstalledCopy() { return ReadMePath() != BesideProgram(QByteArrayLiteral("MorvikRM.txt")); }

QByteArray SaveFolder(SavedFile kind)
{
    QByteArray program = ProgramFolder();
    if (!IsInstalledCopy() && MayWriteIn(program))
        return program;
    QByteArray folder = UserFolder(kind);
    // A failure shows when the file is written, naming this folder.
    QDir().mkpath(platform::PathForQt(folder));
    return folder;
}

QByteArray SavePath(SavedFile kind, const QByteArray& fileName)
{
    QByteArray path = SaveFolder(kind);
    if (!path.endsWith('/'))
        path += '/';
    return path + fileName;
}

}  // namespace usr
