/*
 * Converts Unix times to packed local DOS date and time words, and those words back to Qt values.
 * Times outside the representable years are clamped before packing, because Make shifts its fields
 * together without masking them.
 */
#include "measure/DosTime.h"

#include <algorithm>

namespace measure {
namespace {

constexpr int kFirstYear = 1980;
// The year has seven bits: 1980 + 127.
constexpr int kLastYear = 2107;

// 2024-03-15 13:45:31 packs to date 22528 + 96 + 15 = 22639 and time 26624 + 1440 + 15 = 28079,
// which reads back as 13:45:30.
DosStamp Make(int year, int month, int day, int hour, int minute, int second)
{
    DosStamp s;
    s.date = static_cast<uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
    s.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
    return s;
}

DosStamp Earliest() { return Make(kFirstYear, 1, 1, 0, 0, 0); }
DosStamp Latest() { return Make(kLastYear, 12, 31, 23, 59, 58); }

}  // namespace

DosStamp DosStampFromUnix(time_t seconds)
{
    tm local{};
    if (::localtime_r(&seconds, &local) == nullptr)  // the year does not fit an int
        return seconds < 0 ? Earliest() : Latest();
    const int year = local.tm_year + 1900;
    if (year < kFirstYear)
        return Earliest();
    if (year > kLastYear)
        return Latest();
    // A leap second (60) has no DOS form.
    return Make(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                std::min(local.tm_sec, 59));
}

QDateTime LocalDateTimeFromDos(DosStamp stamp)
{
    return QDateTime(DateOfDos(stamp.date), TimeOfDos(stamp.time));
}

// A zero word has month 0 and day 0, which makes an invalid QDate.
QDate DateOfDos(uint16_t date) { return QDate(kFirstYear + (date >> 9), (date >> 5) & 0x0F, date & 0x1F); }

QTime TimeOfDos(uint16_t time) { return QTime(time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2); }

}  // namespace measure
