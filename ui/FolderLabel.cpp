/*
 * Shortens a folder's readable path by dropping leading folders until it fits, then sizes the
 * label to the result.
 */
#include "ui/FolderLabel.h"

#include "platform/DisplayName.h"

namespace ui {

QString ShortenedFolderText(const QString& path, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(path) <= width)
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString lead = QStringLiteral("/...");
    QString shortest;
    // "/a/b/c" is tried as "/.../b/c", then "/.../c"; the first that fits keeps the most.
    for (qsizetype first = 1; first < parts.size(); ++first) {
        shortest = lead + QLatin1Char('/') + parts.mid(first).join(QLatin1Char('/'));
        if (metrics.horizontalAdvance(shortest) <= width)
            return shortest;
    }
    // A single folder leaves nothing to drop and is returned whole.
    return shortest.isEmpty() ? path : shortest;
}

FolderLabel::FolderLabel(QWidget* parent) : QLabel(parent) {}

void FolderLabel::showFolder(const QByteArray& folder, int width)
{
    setText(ShortenedFolderText(platform::DisplayText(folder), fontMetrics(), width));
    resize(sizeHint().width(), height());
}

}  // namespace ui
