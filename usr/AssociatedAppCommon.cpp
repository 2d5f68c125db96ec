/*
 * Words the failure messages for documents, applications and folders and shows each one in a
 * message box.
 */
#include "usr/AssociatedAppCommon.h"

#include "platform/DisplayName.h"
#include "platform/MessageBox.h"
#include "platform/WholeFile.h"

namespace usr {
namespace {

QString FileNameForMessage(const QByteArray& path)
{
    return platform::NameForMessage(platform::NameOf(path));
}

}  // namespace

void WarnNoAssociatedApp(const QByteArray& documentPath)
{
    platform::ShowMessageBox(
        platform::BoxKind::Warning,
        QStringLiteral("このデータ[ %1 ]のさいせいアプリがありません").arg(FileNameForMessage(documentPath)));
}

void TellAppNotStarted(const QByteArray& executable, const QString& why)
{
    // `why` is joined on after arg() has run, so a "%1" inside it would stay as it is.
    platform::ShowMessageBox(
        platform::BoxKind::Error,
        QStringLiteral("再生アプリ[ %1 ]が実行できなかった").arg(FileNameForMessage(executable)) + why);
}

void TellFolderNotOpened(const QByteArray& folderPath)
{
    // The whole path goes in here, not the file name alone as in the other two messages.
    platform::ShowMessageBox(
        platform::BoxKind::Error,
        QStringLiteral("[ %1 ]がオープンできませんでした").arg(platform::NameForMessage(folderPath)));
}

}  // namespace usr
