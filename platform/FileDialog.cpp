#include "platform/FileDialog.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>

namespace platform {
namespace {

FileDialogShow& DialogOverride()
{
    static FileDialogShow show;
    return show;
}

// A modal dialog that nobody can see would wait for ever.
bool NobodyCanSee()
{
    return IsHeadless() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
           QGuiApplication::platformName() == QLatin1String("offscreen");
}

}  // namespace

QByteArray ChooseFileToOpen(QWidget* parent, const FileDialogRequest& request)
{
    if (auto& show = DialogOverride())
        return show(request);
    if (NobodyCanSee())
        return {};
    const QString chosen = QFileDialog::getOpenFileName(parent, request.caption,
                                                        QFile::decodeName(request.folder), request.filter);
    return chosen.isEmpty() ? QByteArray() : QFile::encodeName(chosen);
}

ScopedFileDialogOverride::ScopedFileDialogOverride(FileDialogShow show)
    : ScopedOverride(DialogOverride(), std::move(show))
{
}

}  // namespace platform
