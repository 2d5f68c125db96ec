#include "platform/SystemPaths.h"

#include "platform/WinText.h"

#include <windows.h>

#include <shellapi.h>
#include <vector>

namespace platform {
namespace {

QByteArray Utf8Bytes(std::wstring_view text)
{
    const std::string bytes = Utf8FromWide(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

// The C runtime's argv is in the ANSI code page, which loses every name outside it: the
// arguments are split again from the command line's UTF-16 text, as the shell gave it.
QList<QByteArray> ProgramArguments(int argc, char** argv)
{
    QList<QByteArray> parameters;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        for (int i = 1; i < argc; ++i)
            parameters.append(QByteArray(argv[i]));
        return parameters;
    }
    for (int i = 1; i < count; ++i)
        parameters.append(Utf8Bytes(wide[i]));
    LocalFree(static_cast<void*>(wide));
    return parameters;
}

QByteArray PathFromArgument(const QByteArray& parameter)
{
    return ProgramPathFromNative(WideFromUtf8(std::string_view(parameter.constData(), parameter.size())));
}

bool IsAbsolutePath(const QByteArray& path) { return path.startsWith('/'); }

QByteArray WorkingDirectory()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return {};
    std::wstring cwd(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, cwd.data());
    if (length == 0 || length >= size)
        return {};
    cwd.resize(length);
    return ProgramPathFromNative(cwd);
}

// Windows resolves ".." by the text, as Explorer does; only a path without the long form's
// prefix has its ".." steps resolved.
QByteArray ResolvedPath(const QByteArray& path)
{
    if (!IsAbsolutePath(path) || path == "/")
        return {};
    const std::wstring system = NativePath(std::string_view(path.constData(), path.size()));
    const DWORD size = GetFullPathNameW(system.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(system.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return {};
    full.resize(length);
    return ProgramPathFromNative(full);
}

QString PathForQt(const QByteArray& path)
{
    // "/C:/a" is "C:/a" to Qt; "/C:" the drive's root "C:/".
    if (path.size() >= 3 && path[0] == '/' && path[2] == ':') {
        const QString rest = QString::fromUtf8(path.mid(1));
        return rest.size() == 2 ? rest + QLatin1Char('/') : rest;
    }
    return QString::fromUtf8(path);
}

QByteArray PathFromQt(const QString& path) { return ProgramPathFromNative(path); }

// A copy unpacked anywhere has no Qt beside it: its translations are built into the exe.
QString QtTranslationsFolder() { return QStringLiteral(":/i18n"); }

bool RemoveFile(const QByteArray& path)
{
    return DeleteFileW(SystemPath(std::string_view(path.constData(), path.size())).c_str()) != 0;
}

}  // namespace platform
