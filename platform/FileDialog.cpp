/*
 * Runs Qt's modal dialogs for opening one file, opening several or naming a file to save, turning
 * byte paths into Qt strings on the way in and back on the way out. Each chooser takes the same
 * steps: an installed override answers if there is one, else the result is empty where a dialog
 * would go unseen, else Qt asks the user. The overrides sit in static slots, one for each kind of
 * dialog, which the scoped classes fill.
 */
#include "platform/FileDialog.h"

#include "platform/MessageBox.h"
#include "platform/SystemPaths.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStringList>

namespace platform {
namespace {

FileDialogShow& DialogOverride()
{
    static FileDialogShow show;
    return show;
}

FilesDialogShow& FilesDialogOverride()
{
    static FilesDialogShow show;
    return show;
}

FileDialogShow& SaveDialogOverride()
{
    static FileDialogShow show;
    return show;
}

// A modal dialog that nobody can see would wait for ever.
bool NobodyCanSee()
{
    // The cast also fails for a plain QGuiApplication, under which no widget can be made, and for
    // no application at all.
    return IsHeadless() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
           QGuiApplication::platformName() == QLatin1String("offscreen");
}

// The names as the dialog's name field takes several: each in double quotes.
QString QuotedNames(const QList<QByteArray>& names)
{
    // The quotes keep a name with a space whole: a.txt and b c.txt become "a.txt" "b c.txt".
    QStringList quoted;
    for (const QByteArray& name : names)
        quoted.append(QLatin1Char('"') + PathForQt(name) + QLatin1Char('"'));
    return quoted.join(QLatin1Char(' '));
}

}  // namespace

QByteArray ChooseFileToOpen(QWidget* parent, const FileDialogRequest& request)
{
    // Asked before NobodyCanSee(), so an override answers on the offscreen platform too.
    if (auto& show = DialogOverride())
        return show(request);
    if (NobodyCanSee())
        return {};
    const QString chosen =
        QFileDialog::getOpenFileName(parent, request.caption, PathForQt(request.folder), request.filter);
    return chosen.isEmpty() ? QByteArray() : PathFromQt(chosen);
}

QList<QByteArray> ChooseFilesToOpen(QWidget* parent, const FilesDialogRequest& request)
{
    if (auto& show = FilesDialogOverride())
        return show(request);
    if (NobodyCanSee())
        return {};
    const FileDialogRequest& d = request.dialog;
    QFileDialog dialog(parent, d.caption, PathForQt(d.folder), d.filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!request.selected.isEmpty())
        dialog.selectFile(QuotedNames(request.selected));
    QList<QByteArray> chosen;
    if (dialog.exec() == QDialog::Accepted) {
        for (const QString& file : dialog.selectedFiles())
            chosen.append(PathFromQt(file));
    }
    return chosen;
}

QByteArray ChooseFileToSave(QWidget* parent, const FileDialogRequest& request)
{
    if (auto& show = SaveDialogOverride())
        return show(request);
    if (NobodyCanSee())
        return {};
    // Qt asks about replacing by default: empty options keep its question, DontConfirmOverwrite
    // drops it.
    const QString chosen = QFileDialog::getSaveFileName(
        parent, request.caption, PathForQt(request.folder), request.filter, nullptr,
        request.confirmsReplacing ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    return chosen.isEmpty() ? QByteArray() : PathFromQt(chosen);
}

ScopedFilesDialogOverride::ScopedFilesDialogOverride(FilesDialogShow show)
    : ScopedOverride(FilesDialogOverride(), std::move(show))
{
}

ScopedSaveDialogOverride::ScopedSaveDialogOverride(FileDialogShow show)
    : ScopedOverride(SaveDialogOverride(), std::move(show))
{
}

ScopedFileDialogOverride::ScopedFileDialogOverride(FileDialogShow show)
    : ScopedOverride(DialogOverride(), std::move(show))
{
}

}  // namespace platform
