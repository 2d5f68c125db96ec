#include "ui/Reports.h"

#include "platform/DisplayName.h"
#include "platform/StandardStreams.h"
#include "platform/WholeFile.h"
#include "ui/Unit2.h"
#include "usr/SaveFolder.h"
#include "usr/TimeStamp.h"

namespace ui {

QString ResultListCaption() { return QStringLiteral("フォルダ・サイズ・チェック一覧"); }

QString FileListCaption(const QString& firstDisplayLine)
{
    return QStringLiteral("一覧 %1").arg(firstDisplayLine);
}

QByteArray ResultListFileName(const QDateTime& now) { return usr::MakeDateTimeStamp(now).toUtf8() + ".txt"; }

QByteArray SaveResultList(TForm2& viewer, const QDateTime& now)
{
    const QByteArray path = usr::SavePath(usr::SavedFile::ResultList, ResultListFileName(now));
    viewer.setPlainText(true);
    // Two runs in the same second (cron starting two folders at one minute) keep both lists.
    return platform::WriteNewWholeFileOrThrow(path, platform::TextFileBytes(viewer.textBytes()),
                                              platform::FileAccess::Ordinary);
}

void PrintSavedPath(const QByteArray& path)
{
    // Nobody may be reading (cron without mail, a closed output): the list is saved all the
    // same, so a failed print changes nothing.
    platform::WriteToStandardStream(platform::StandardStream::Output, path + '\n');
}

}  // namespace ui
