#include "ui/Reports.h"

#include "platform/DisplayName.h"
#include "platform/WholeFile.h"
#include "ui/Unit2.h"
#include "usr/SaveFolder.h"
#include "usr/TimeStamp.h"

#include <cstdio>

namespace ui {

QString ResultListCaption() { return QStringLiteral("フォルダ・サイズ・チェック一覧"); }

QString FileListCaption(const QString& firstDisplayLine)
{
    return QStringLiteral("一覧 %1").arg(firstDisplayLine);
}

QByteArray SaveResultList(TForm2& viewer, const QDateTime& now)
{
    const QByteArray path =
        usr::SavePath(usr::SavedFile::ResultList, usr::MakeDateTimeStamp(now).toUtf8() + ".txt");
    viewer.setPlainText(true);
    // Two runs in the same second (cron starting two folders at one minute) keep both lists.
    return platform::WriteNewWholeFileOrThrow(path, viewer.textBytes(), platform::FileAccess::Ordinary);
}

void PrintSavedPath(const QByteArray& path)
{
    const QByteArray line = path + '\n';
    // Nobody may be reading (cron without mail, a closed output): the list is saved all the
    // same, so a failed print changes nothing.
    if (std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout) !=
            static_cast<size_t>(line.size()) ||
        std::fflush(stdout) != 0)
        std::clearerr(stdout);
}

}  // namespace ui
