#pragma once
// Every file dialog of the program goes through ChooseFileToOpen(): modal, one file. Tests
// install a chooser (ScopedFileDialogOverride) so that no test ever blocks on a dialog. Where
// nobody can see a dialog (no display, Qt's offscreen platform), nothing is chosen.
#include "platform/ScopedOverride.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

struct FileDialogRequest {
    QString caption;
    QByteArray folder;  // where the dialog opens, raw bytes
    QString filter;     // Qt's name filters, ";;" between them
};

// The chosen file's path as the file system takes it; empty when the user cancels.
QByteArray ChooseFileToOpen(QWidget* parent, const FileDialogRequest& request);

using FileDialogShow = std::function<QByteArray(const FileDialogRequest&)>;

class ScopedFileDialogOverride : public ScopedOverride<FileDialogShow> {
public:
    explicit ScopedFileDialogOverride(FileDialogShow show);
};

}  // namespace platform
