#pragma once
// Names from the file system as reports and messages write them. A name may hold any byte but
// '/' and NUL; a newline or a tab in it would forge lines or fields of a report, and an escape
// sequence would reach the terminal raw. So every control character (below U+0020, and U+007F)
// is written as '?', as `ls -q` does; every other byte stays. Those bytes never occur inside a
// multi-byte UTF-8 or Shift-JIS character, so replacing them byte by byte keeps the rest intact.
#include <QByteArray>
#include <QString>

namespace platform {

QByteArray ControlsAsQuestionMarks(QByteArray name);

// A raw name or path for a message: control characters as '?', decoded from UTF-8.
QString NameForMessage(const QByteArray& name);

}  // namespace platform
