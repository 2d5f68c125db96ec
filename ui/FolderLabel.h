#pragma once
// The label bound to the directory list: it shows the list's folder, with "..." in place of
// leading folders when the whole path is wider than the given width. It sizes itself to its text.
#include <QByteArray>
#include <QFontMetrics>
#include <QLabel>

namespace ui {

// `path` as it fits in `width` pixels: whole when it fits, else the root, "..." and as many
// trailing folders as fit ("/.../c/d"); when not even the last folder fits, "/.../last".
QString ShortenedFolderText(const QString& path, const QFontMetrics& metrics, int width,
                            QChar separator = QLatin1Char('/'));

class FolderLabel : public QLabel {
    Q_OBJECT
public:
    explicit FolderLabel(QWidget* parent = nullptr);
    // Shows `folder` (raw bytes) shortened to `width` pixels.
    void showFolder(const QByteArray& folder, int width);
};

}  // namespace ui
