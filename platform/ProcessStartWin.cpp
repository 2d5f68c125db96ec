#include "platform/ProcessStartCommon.h"

#include "platform/WinText.h"

#include <windows.h>

namespace platform {
namespace {

// One argument in double quotes, as the command-line parser of every program splits it
// again: backslashes before a quote (or before the closing one, as in "C:\") doubled, a quote
// escaped. Never through a shell.
void AppendQuoted(const std::wstring& argument, std::wstring& line)
{
    line.push_back(L'"');
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

std::wstring Native(const QByteArray& bytes)
{
    return NativePath(std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace

// CreateProcessW with the program and every argument quoted; the program is found in the
// system's folders and PATH when it names no folder. Nobody waits for it.
bool SpawnDetached(const QByteArray& program, const QList<QByteArray>& args)
{
    std::wstring line;
    AppendQuoted(Native(program), line);
    for (const QByteArray& arg : args) {
        line.push_back(L' ');
        AppendQuoted(Native(arg), line);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr,
                       &startup, &process) == 0)
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace platform
