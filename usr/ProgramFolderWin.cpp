#include "usr/ProgramFolder.h"

#include "platform/SystemPaths.h"
#include "platform/WholeFile.h"
#include "platform/WinText.h"

#include <windows.h>

#include <string>

namespace usr {
namespace {

// Empty: no override.
QByteArray& FolderOverride()
{
    static QByteArray folder;
    return folder;
}

// The program's own file in UTF-16, as the system names it; the buffer grows for a long path.
QByteArray ExecutablePath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return platform::ProgramPathFromNative(std::wstring_view(buffer));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

QByteArray ProgramFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    static const QByteArray folder = platform::FolderOf(ExecutablePath());
    return folder;
}

QByteArray BesideProgram(const QByteArray& fileName)
{
    QByteArray folder = ProgramFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + fileName;
}

ScopedProgramFolderOverride::ScopedProgramFolderOverride(const QByteArray& folder)
    : ScopedOverride(FolderOverride(), folder)
{
}

ScopedProgramFolderOverride::ScopedProgramFolderOverride(const QString& folder)
    : ScopedProgramFolderOverride(platform::PathFromQt(folder))
{
}

}  // namespace usr
