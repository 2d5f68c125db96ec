/*
 * Splits a path into steps, filters them and joins them again; the file system is consulted only
 * when a ".." is present.
 */
#include "ui/FolderPath.h"

#include "platform/SystemPaths.h"

#include <QList>

namespace ui {
namespace {

QList<QByteArray> Steps(const QByteArray& absolute)
{
    QList<QByteArray> steps;
    for (const QByteArray& step : absolute.split('/')) {
        if (!step.isEmpty() && step != ".")
            steps.append(step);
    }
    return steps;
}

QByteArray Joined(const QList<QByteArray>& steps)
{
    QByteArray path;
    for (const QByteArray& step : steps)
        path += '/' + step;
    return path.isEmpty() ? QByteArrayLiteral("/") : path;
}

// "a", "..", "..", "b" leaves just "b": a ".." with nothing before it is dropped.
QList<QByteArray> WithParentStepsCut(const QList<QByteArray>& steps)
{
    QList<QByteArray> kept;
    for (const QByteArray& step : steps) {
        if (step != "..")
            kept.append(step);
        else if (!kept.isEmpty())
            kept.removeLast();
    }
    return kept;
}

}  // namespace

QByteArray JoinFolderPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

QByteArray NormalFolderPath(const QByteArray& absolute)
{
    const QList<QByteArray> steps = Steps(absolute);
    QByteArray plain = Joined(steps);
    // Without ".." the text alone decides, so symbolic links keep their own names and the folder
    // need not exist. With it, `ResolvedPath` replaces links by their targets.
    if (!steps.contains(QByteArrayLiteral("..")))
        return plain;
    QByteArray resolved = platform::ResolvedPath(plain);
    if (!resolved.isEmpty())
        return resolved;
    return Joined(WithParentStepsCut(steps));
}

}  // namespace ui
