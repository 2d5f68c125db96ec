#pragma once
// What the options answered without a display share: their messages on standard error and
// their lines on standard output.
#include <QByteArray>
#include <QList>
#include <QString>

namespace app {

// "Morvik: TEXT." and a line end on standard error.
void SayOnStandardError(const QString& text);

// Each line followed by CR LF; false when the output refused them.
bool PrintLines(const QList<QByteArray>& lines);

}  // namespace app
