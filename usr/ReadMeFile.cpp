#include "usr/ReadMeFile.h"

#include "usr/ProgramFolder.h"

#include <sys/stat.h>

namespace usr {
namespace {

const char kReadMeName[] = "MorvikRM.txt";

bool IsFile(const QByteArray& path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

QByteArray FoundReadMePath()
{
    QByteArray beside = BesideProgram(kReadMeName);
    if (IsFile(beside))
        return beside;
    // MORVIK_DOC_FROM_BIN: the installed documents folder relative to the installed program's.
    // The kernel resolves its ".." segments.
    const QByteArray installed = BesideProgram(QByteArrayLiteral(MORVIK_DOC_FROM_BIN "/") + kReadMeName);
    return IsFile(installed) ? installed : QByteArray();
}

QByteArray ReadMePath()
{
    const QByteArray found = FoundReadMePath();
    return found.isEmpty() ? BesideProgram(kReadMeName) : found;
}

}  // namespace usr
