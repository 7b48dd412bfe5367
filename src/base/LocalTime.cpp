/*
 * Shifts a broken-down C time to calendar numbering and derives its UTC offset; both systems'
 * LocalTimeOf end here.
 */
#include "base/LocalTime.h"

#include <ctime>

LocalTime LocalTimeFromParts(const std::tm& parts, std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    LocalTime local;
    local.year = parts.tm_year + 1900;
    local.month = parts.tm_mon + 1;
    local.day = parts.tm_mday;
    local.hour = parts.tm_hour;
    local.minute = parts.tm_min;
    local.second = parts.tm_sec;
    local.weekday = parts.tm_wday;
    // A negative tm_isdst means unknown and counts as no daylight saving.
    local.daylightSaving = parts.tm_isdst > 0;
    // The wall-clock reading taken as if it were UTC, less the moment itself.
    const sys_days date =
        year_month_day(year(local.year), month(static_cast<unsigned>(local.month)),
                       day(static_cast<unsigned>(local.day)));
    const sys_seconds asIfUtc =
        date + hours(local.hour) + minutes(local.minute) + seconds(local.second);
    // The floor drops the fraction that tm lacks: 14:00:00 on the wall at 12:00:00.7 UTC gives
    // 7200 s.
    local.utcOffset = asIfUtc - floor<seconds>(time);
    return local;
}
