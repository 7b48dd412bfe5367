// The local time with its offset from UTC, from the system's time zone.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "base/LocalTime.h"

namespace {

using namespace std::chrono;

// The calendar of the local time and its offset give the moment back: the
// offset is what the reading differs from UTC by, whichever zone runs the
// test.
TEST(LocalTime, ItsReadingLessItsOffsetIsTheMoment) {
    const sys_seconds moments[] = {
        sys_days(2027y / January / 4) + 19h + 28min + 59s,
        sys_days(2027y / July / 1) + 3h,
        sys_days(2024y / February / 29) + 23h + 59min + 59s,
        sys_days(1970y / January / 1),
    };
    for (const sys_seconds moment : moments) {
        const LocalTime local = LocalTimeOf(moment + 250ms);
        const sys_seconds reading =
            sys_days(year(local.year) / month(static_cast<unsigned>(local.month)) /
                     day(static_cast<unsigned>(local.day))) +
            hours(local.hour) + minutes(local.minute) + seconds(local.second);
        EXPECT_EQ(reading - local.utcOffset, moment) << moment.time_since_epoch().count();
        EXPECT_LE(abs(local.utcOffset), hours(14));
        EXPECT_EQ(local.weekday, static_cast<int>(weekday(floor<days>(reading)).c_encoding()));
    }
}

// A broken-down time as the C library gives it, with the offset worked out
// from the calendar: a zone east of UTC, one west, and the hour a clock
// change repeats, which only the offset tells apart.
TEST(LocalTime, TheOffsetComesFromTheCalendar) {
    struct Case {
        sys_seconds moment;
        int year, month, day, hour, minute;
        bool summer;
        seconds offset;
        const char* why;
    };
    const sys_days day = 2026y / October / 25;
    const Case cases[] = {
        {day + 0h + 30min, 2026, 10, 25, 2, 30, true, 2h, "Warsaw, 02:30 summer time"},
        {day + 1h + 30min, 2026, 10, 25, 2, 30, false, 1h, "the same reading an hour later"},
        {day + 12h, 2026, 10, 25, 7, 0, false, -5h, "a zone west of UTC"},
        {day + 23h + 30min, 2026, 10, 26, 0, 30, false, 1h, "past local midnight, a day on"},
    };
    for (const Case& c : cases) {
        std::tm parts{};
        parts.tm_year = c.year - 1900;
        parts.tm_mon = c.month - 1;
        parts.tm_mday = c.day;
        parts.tm_hour = c.hour;
        parts.tm_min = c.minute;
        parts.tm_isdst = c.summer ? 1 : 0;
        const LocalTime local = LocalTimeFromParts(parts, c.moment);
        EXPECT_EQ(local.utcOffset, c.offset) << c.why;
        EXPECT_EQ(local.daylightSaving, c.summer) << c.why;
        EXPECT_EQ(local.hour, c.hour) << c.why;
    }
}

}  // namespace
