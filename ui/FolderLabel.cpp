/*
 * Drops leading folders from a path until its text fits a pixel width, and shows the result in a
 * label.
 */
#include "ui/FolderLabel.h"

#include "platform/DisplayName.h"

namespace ui {

QString ShortenedFolderText(const QString& path, const QFontMetrics& metrics, int width, QChar separator)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QStringList parts = path.split(separator, Qt::SkipEmptyParts);
    // "/..." where paths begin at the root, "..." where they begin at a drive.
    const QString lead =
        (separator == QLatin1Char('/') ? QStringLiteral("/") : QString()) + QStringLiteral("...");
    QString shortest;
    // "/a/b/c" is tried as "/.../b/c", then "/.../c". With a single folder the loop never runs and
    // the whole path is returned, however wide.
    for (qsizetype first = 1; first < parts.size(); ++first) {
        shortest = lead + separator + parts.mid(first).join(separator);
        if (metrics.horizontalAdvance(shortest) <= width)
            return shortest;
    }
    return shortest.isEmpty() ? path : shortest;
}

FolderLabel::FolderLabel(QWidget* parent) : QLabel(parent) {}

void FolderLabel::showFolder(const QByteArray& folder, int width)
{
    setText(
        ShortenedFolderText(platform::PathText(folder), fontMetrics(), width, platform::PathTextSeparator()));
    // Only the width follows the new text; the height is kept.
    resize(sizeHint().width(), height());
}

}  // namespace ui
