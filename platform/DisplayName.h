#pragma once
// Names from the file system as people read them. The kernel gives names as bytes; most are
// UTF-8, and nearly all the others on a Japanese user's disks are Shift-JIS (CP932) names
// copied from old Windows disks. Display text is only ever shown or put on the clipboard:
// every path that is opened, walked or saved keeps its raw bytes.
//
// Reports and messages write names with their control characters made harmless: a newline or
// a tab in a name would forge lines or fields of a report, and an escape sequence would reach
// the terminal raw. So every control character (below U+0020, and U+007F) is written as '?',
// as `ls -q` does; every other byte stays. Those bytes never occur inside a multi-byte UTF-8
// or Shift-JIS character, so replacing them byte by byte keeps the rest intact.
//
// The same goes for the C1 controls (U+0080 to U+009F, which terminals obey as escapes) and for
// the characters that reorder text (the bidirectional embeddings, overrides and isolates
// U+202A to U+202E and U+2066 to U+2069, and the marks U+061C, U+200E, U+200F): an override in
// a name shows it reversed, and the text after it too. In bytes they are replaced, every byte
// of the character by '?', only where they stand in UTF-8 text (the stretch between ASCII
// bytes below 0x40 decodes as UTF-8, as DisplayText reads it), so a Shift-JIS name that holds
// the same bytes stays as it is. DisplayText replaces them, as characters, in what it gives.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <span>
#include <string>
#include <vector>

namespace platform {

QByteArray ControlsAsQuestionMarks(QByteArray name);
void ControlsAsQuestionMarksInPlace(std::span<char> bytes);

// A raw name or path for a message: control characters as '?', decoded as DisplayText does, so
// a message names a folder as readably as the table shows it; a path in the system's own form
// (PathText).
QString NameForMessage(const QByteArray& name);

// A path in the program's form as a person of the system reads it, decoded as DisplayText does.
// On Linux that is the path itself. On Windows it is the system's form: "C:\Users\a" for
// "/C:/Users/a", "C:\" for the drive "/C:"; the root "/", which lists the drives, stays "/".
// For what a person reads only: files keep the program's form (docs/result-list.md).
QString PathText(QByteArrayView path);
// What stands between the names of a path PathText gives: '/' on Linux, '\' on Windows.
QChar PathTextSeparator();

// `bytes` as text to show. Valid UTF-8 is taken as it is. Otherwise the bytes are read in
// stretches cut at ASCII bytes below 0x40 (blanks, tabs, line ends, '/', digits and the
// like, which are never part of a multi-byte character in UTF-8 or CP932), so that UTF-8
// folders, names in other encodings and report text can stand in one path or line. A stretch
// that is not UTF-8 is decoded with the first of FilenameCharsets() that takes it whole and
// cleanly, and shows U+FFFD for its bad bytes where none does. C1 controls and the characters
// that reorder text come out as '?' (control characters below U+0020 stay: the text may be a
// report's, with its tabs and line ends).
QString DisplayText(QByteArrayView bytes);

// The bytes of a text file the program writes (a saved result list, a report saved from the
// viewer, the file handed to the editor) from its text as the program keeps it, UTF-8. On
// Linux they are those bytes. On Windows the file is in the ANSI code page, as every Windows
// program of its kind writes it, when each of its characters has its place there; else it is
// UTF-8 after a byte-order mark, so that no name is lost.
QByteArray TextFileBytes(const QByteArray& text);

// A text file one of those writers made, as the program keeps text: a leading byte-order mark
// dropped; a file whose first line is not UTF-8 is one written in a Windows ANSI code page
// (CP932 on the systems the program is made for; the system's own on Windows) and is read
// from it. A file that does not decode is given back as it is.
QByteArray TextFromFileBytes(const QByteArray& bytes);

// The character sets tried for names that are not UTF-8, in order: those that
// G_FILENAME_ENCODING lists (comma-separated, "@locale" for the locale's character set, as
// GLib reads it; with G_BROKEN_FILENAMES set and no list, the locale's character set), UTF-8
// itself left out, then CP932 unless the list names it already.
std::vector<std::string> FilenameCharsets();

}  // namespace platform
