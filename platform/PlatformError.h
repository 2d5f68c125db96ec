#pragma once
// A failure raised by the platform layer (a file that cannot be created, a text that is not
// an integer). It carries the Japanese text the user sees; the application object catches it
// where an event is dispatched and shows it with a full stop added (see Application.h).
#include <QString>
#include <stdexcept>

namespace platform {

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The platform's texts, used exactly as they stand.
inline QString CannotCreateFileText(const QString& path)
{
    return QStringLiteral("ファイル %1 を作成できません").arg(path);
}
inline QString CannotOpenFileText(const QString& path)
{
    return QStringLiteral("ファイル %1 は開けません").arg(path);
}
inline QString StreamWriteErrorText() { return QStringLiteral("ストリームへの書き込みに失敗しました"); }
inline QString StreamReadErrorText() { return QStringLiteral("ストリームからの読み込みに失敗しました"); }
inline QString NotAnIntegerText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}
// What the default error handling shows when an allocation failed (std::bad_alloc).
inline QString OutOfMemoryText() { return QStringLiteral("メモリが足りないため、処理を続けられません"); }
inline QString ClipboardErrorText() { return QStringLiteral("クリップボードを開くことができません"); }

}  // namespace platform
