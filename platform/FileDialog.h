#pragma once
// Every file dialog of the program goes through ChooseFileToOpen() (one file),
// ChooseFilesToOpen() (several) or ChooseFileToSave(): modal. Tests install a chooser
// (ScopedFileDialogOverride, ScopedFilesDialogOverride, ScopedSaveDialogOverride) so that no
// test ever blocks on a dialog. Where nobody can see a dialog (no display, Qt's offscreen
// platform), nothing is chosen.
#include "platform/ScopedOverride.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

struct FileDialogRequest {
    QString caption;
    QByteArray folder;  // where the dialog opens, raw bytes
    QString filter;     // Qt's name filters, ";;" between them
    // A save dialog asks before a file is replaced; off where the caller asks itself.
    bool confirmsReplacing = true;
};

// The chosen file's path as the file system takes it; empty when the user cancels.
QByteArray ChooseFileToOpen(QWidget* parent, const FileDialogRequest& request);

using FileDialogShow = std::function<QByteArray(const FileDialogRequest&)>;

class ScopedFileDialogOverride : public ScopedOverride<FileDialogShow> {
public:
    explicit ScopedFileDialogOverride(FileDialogShow show);
};

struct FilesDialogRequest {
    FileDialogRequest dialog;
    QList<QByteArray> selected;  // names in the dialog's folder chosen when it opens
};

// The chosen files' paths; none when the user cancels.
QList<QByteArray> ChooseFilesToOpen(QWidget* parent, const FilesDialogRequest& request);

using FilesDialogShow = std::function<QList<QByteArray>(const FilesDialogRequest&)>;

class ScopedFilesDialogOverride : public ScopedOverride<FilesDialogShow> {
public:
    explicit ScopedFilesDialogOverride(FilesDialogShow show);
};

// The path to write to (an existing file's replacement confirmed in the dialog unless the
// request says otherwise); empty when the user cancels. `folder` may end in a proposed file name.
QByteArray ChooseFileToSave(QWidget* parent, const FileDialogRequest& request);

class ScopedSaveDialogOverride : public ScopedOverride<FileDialogShow> {
public:
    explicit ScopedSaveDialogOverride(FileDialogShow show);
};

}  // namespace platform
