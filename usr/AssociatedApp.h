#pragma once
// Handing folders and documents to other programs of the desktop. The application for a
// content type is GIO's default application for it. Its desktop entry is started as a whole
// (usr/EntryLaunch.h), as the file manager would start it, never its bare executable; the
// executable (the one the entry names, found in PATH) is what messages name. No shell, the
// path's raw bytes unchanged. Nobody waits for the started program.
#include <QByteArray>

namespace usr {

// The full path of the executable of the default application for the document's content
// type; empty when the document cannot be examined, no application is associated with its
// type, or the application's executable is not in PATH.
QByteArray FindAssociatedExe(const QByteArray& documentPath);

// Launches the associated application's entry with the document. False after a warning
// "このデータ[ name ]のさいせいアプリがありません" (the document's file name alone) when there
// is none, or after an error "再生アプリ[ name ]が実行できなかった" (the executable's file
// name) when it cannot be started, which says that it needs a terminal for an entry that runs in
// one; true when it was started.
bool OpenWithAssociatedApp(const QByteArray& documentPath);

// Opens the folder in the desktop's file manager: GIO's default application for folders (its
// entry launched with the folder), where that is Morvik's own entry the next application GIO
// lists for folders, else xdg-open (not when Morvik is the default and the only one). False after the error
// "[ path ]がオープンできませんでした" when neither starts. Names in messages have their control
// characters as '?'.
bool OpenFolderInFileManager(const QByteArray& folderPath);

}  // namespace usr
