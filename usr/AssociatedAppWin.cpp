#include "usr/AssociatedApp.h"
#include "usr/AssociatedAppCommon.h"

#include "platform/ProcessStart.h"
#include "platform/WinText.h"

#include <windows.h>

#include <shellapi.h>

namespace usr {

// The system's own answer, as Explorer's double click finds it (FindExecutableW); the
// document is never opened for it.
QByteArray FindAssociatedExe(const QByteArray& documentPath)
{
    const std::wstring document =
        platform::NativePath(std::string_view(documentPath.constData(), documentPath.size()));
    wchar_t executable[MAX_PATH + 1] = {};
    const auto result = reinterpret_cast<INT_PTR>(FindExecutableW(document.c_str(), nullptr, executable));
    if (result <= 32 || executable[0] == L'\0')
        return {};
    return platform::ProgramPathFromNative(std::wstring_view(executable));
}

bool OpenWithAssociatedApp(const QByteArray& documentPath)
{
    const QByteArray executable = FindAssociatedExe(documentPath);
    if (executable.isEmpty()) {
        WarnNoAssociatedApp(documentPath);
        return false;
    }
    if (!platform::StartProgram(executable, {documentPath})) {
        TellAppNotStarted(executable);
        return false;
    }
    return true;
}

// Explorer with the folder, quoted as one argument.
bool OpenFolderInFileManager(const QByteArray& folderPath)
{
    if (platform::StartProgram(QByteArrayLiteral("explorer.exe"), {folderPath}))
        return true;
    TellFolderNotOpened(folderPath);
    return false;
}

}  // namespace usr
