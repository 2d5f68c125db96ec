#pragma once
// Windows builds only. The program keeps paths as bytes, with '/' between names, on Windows as
// on Linux: a name is the UTF-8 form of the UTF-16 name the system gives (a lone surrogate,
// which NTFS allows, kept as its own three bytes, so every name comes back unchanged), and a
// drive is the first step below the root: "C:\Users\a" is "/C:/Users/a". The root "/" holds the
// drives. The system is always handed the long form "\\?\C:\Users\a", which takes names ending
// in a dot or a blank as they are and paths past MAX_PATH.
#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace platform {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's long form of the program's `path`: "/C:/a/b" -> "\\?\C:\a\b", "/C:" -> "\\?\C:\",
// "//server/share/a" -> "\\?\UNC\server\share\a". Empty for the root and for a path that names
// no drive (a relative path is handed over with backslashes, without the prefix).
std::wstring SystemPath(std::string_view path);

// The path as other programs take it on their command line: "/C:/a" -> "C:\a", "/C:" -> "C:\";
// text that is no path of a drive or a share is given back as it is.
std::wstring NativePath(std::string_view path);

// The program's form of a path the system or the user wrote ("C:\a", "\\?\C:\a", "C:/a",
// "\\server\share"); one without a drive (relative) keeps its steps, with '/'.
QByteArray ProgramPathFromNative(std::wstring_view native);
QByteArray ProgramPathFromNative(const QString& native);

}  // namespace platform
