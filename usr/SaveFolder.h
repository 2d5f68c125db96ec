#pragma once
// Where the program writes its files. Beside the program first, as a portable copy always has;
// an installed copy (its folder, such as /usr/bin, is not the user's to write, and is not
// written even by root) uses the user's own folders instead.
#include <QByteArray>

namespace usr {

enum class SavedFile {
    ResultList,  // an unattended run's result list: else the documents folder, under "Morvik/"
    HandedFile,  // "fflist.txt" for the text editor: else the runtime folder, or the cache folder
};

// True when the program is an installed copy: its ReadMe lies in the installed documents folder
// and not beside it.
bool IsInstalledCopy();

// The folder for `kind`, raw bytes without a trailing '/': the program's folder when the program
// is not an installed copy and may write there; else the user's folder for `kind`, created when
// missing. When that cannot be made the path is returned all the same, so that the failure to
// write names the place tried.
QByteArray SaveFolder(SavedFile kind);

// SaveFolder(kind) joined with `fileName`.
QByteArray SavePath(SavedFile kind, const QByteArray& fileName);

}  // namespace usr
