#pragma once
// The start buttons' captions, and the disk button's while a shutdown counts down.
#include <QString>

namespace test_support {

inline const QString kDiskCaption = QStringLiteral("開始(ディスク上)");
inline const QString kFileCaption = QStringLiteral("開始(File)");
inline const QString kCancelCaption = QStringLiteral("シャットダウン中止");

}  // namespace test_support
