#pragma once
// The time stamp that names a saved result list: "2008-1130_090507" for 9:05:07 on
// 30 November 2008 (year, month, day, "_", hour, minute, second; milliseconds dropped).
#include <QDateTime>
#include <QString>

namespace usr {

// "0" + text when the text is exactly one character long; any other text unchanged.
QString PadTwoDigits(const QString& text);

QString MakeDateTimeStamp(const QDateTime& local);

}  // namespace usr
