#pragma once
// What the windows add to the reports of report/: the viewers' captions and the unattended
// save of a result list from its viewer.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace ui {

class TForm2;

// The caption of a result list viewer.
QString ResultListCaption();

// The caption of a file list viewer: "一覧 " and its first display line.
QString FileListCaption(const QString& firstDisplayLine);

// A result list's file name: MakeDateTimeStamp(now) + ".txt".
QByteArray ResultListFileName(const QDateTime& now);

// The unattended save of a result list: switches the viewer to plain text and writes its
// bytes as MakeDateTimeStamp(now) + ".txt" to usr::SaveFolder(ResultList) (the program's folder,
// or the user's documents folder), whole or not at all, never replacing anything: a name that
// is taken gives "…_2.txt", and so on (platform::WriteNewWholeFile). Returns the path written.
// PlatformError (CannotCreateFileText(path) / "path: " + StreamWriteErrorText()) when it
// cannot be written.
QByteArray SaveResultList(TForm2& viewer, const QDateTime& now);

// Prints a saved file's path and a line end on standard output, so that whoever started an
// unattended run learns where its list went.
void PrintSavedPath(const QByteArray& path);

}  // namespace ui
