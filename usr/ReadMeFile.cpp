#include "usr/ReadMeFile.h"

#include "platform/PathKind.h"
#include "usr/ProgramFolder.h"

namespace usr {
namespace {

const char kReadMeName[] = "MorvikRM.txt";

}  // namespace

QByteArray FoundReadMePath()
{
    QByteArray beside = BesideProgram(kReadMeName);
    if (platform::IsRegularFile(beside))
        return beside;
    // MORVIK_DOC_FROM_BIN: the installed documents folder relative to the installed program's.
    // The kernel resolves its ".." segments.
    const QByteArray installed = BesideProgram(QByteArrayLiteral(MORVIK_DOC_FROM_BIN "/") + kReadMeName);
    return platform::IsRegularFile(installed) ? installed : QByteArray();
}

QByteArray ReadMePath()
{
    const QByteArray found = FoundReadMePath();
    return found.isEmpty() ? BesideProgram(kReadMeName) : found;
}

}  // namespace usr
