/*
 * Formats a date and time as text, padding each part so that single digits keep their column.
 */
#include "usr/TimeStamp.h"

namespace usr {

QString PadTwoDigits(const QString& text)
{
    if (text.size() == 1)
        return QLatin1Char('0') + text;
    return text;
}

QString MakeDateTimeStamp(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    // Month 3 becomes "03", while year 2008 is already longer and passes unchanged.
    const auto part = [](int value) { return PadTwoDigits(QString::number(value)); };
    return QStringLiteral("%1-%2%3_%4%5%6")
        .arg(part(d.year()), part(d.month()), part(d.day()), part(t.hour()), part(t.minute()),
             part(t.second()));
}

}  // namespace usr
