#include "usr/ReadMeFile.h"

#include "usr/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace usr {
namespace {

const char kReadMeName[] = "MorvikRM.txt";

bool IsFile(const QString& path) { return QFileInfo(path).isFile(); }

}  // namespace

QString ReadMePath()
{
    const QString beside = BesideProgram(QLatin1String(kReadMeName));
    if (IsFile(beside))
        return beside;
    // MORVIK_DOC_FROM_BIN: the installed documents folder relative to the installed program's.
    const QString installed =
        QDir::cleanPath(BesideProgram(QStringLiteral(MORVIK_DOC_FROM_BIN "/") + QLatin1String(kReadMeName)));
    return IsFile(installed) ? installed : beside;
}

}  // namespace usr
