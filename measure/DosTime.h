#pragma once
// Last-write times as the directory search gives them: local time in the MS-DOS date and time words,
// two-second resolution, years 1980 to 2107.
#include <QDateTime>
#include <cstdint>
#include <ctime>

namespace measure {

struct DosStamp {
    uint16_t date = 0;  // bits 15-9 year - 1980, 8-5 month, 4-0 day
    uint16_t time = 0;  // bits 15-11 hour, 10-5 minute, 4-0 second / 2
};

// `seconds` since the epoch in the local time zone (with the daylight saving in force at that
// moment), seconds rounded down to even. A time outside 1980..2107 is clamped to the nearest
// representable stamp: 1980-01-01 00:00:00 (whose text is the date alone) or
// 2107-12-31 23:59:58.
DosStamp DosStampFromUnix(time_t seconds);

// The stamp as a local date and time (no time zone conversion).
QDateTime LocalDateTimeFromDos(DosStamp stamp);
// Its date word and its time word alone.
QDate DateOfDos(uint16_t date);
QTime TimeOfDos(uint16_t time);

}  // namespace measure
