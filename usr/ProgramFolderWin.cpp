#include "usr/ProgramFolderCommon.h"

#include "platform/WinText.h"

#include <windows.h>

#include <string>

namespace usr {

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

}  // namespace usr
