#pragma once
// The messages usr/AssociatedApp's twins both give.
#include <QByteArray>
#include <QString>

namespace usr {

// The warning that no application is associated with the document's type.
void WarnNoAssociatedApp(const QByteArray& documentPath);
// The error that the associated application could not be started; `why` follows it.
void TellAppNotStarted(const QByteArray& executable, const QString& why = {});
// The error that the folder could not be opened.
void TellFolderNotOpened(const QByteArray& folderPath);

}  // namespace usr
