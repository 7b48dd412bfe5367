/*
 * Splits a moment into a UTC date and a time of day, then prints both in the form asked for.
 */
#include "base/UtcTime.h"

#include <cstdio>

std::string UtcTimeText(std::chrono::system_clock::time_point time, UtcForm form) {
    using namespace std::chrono;
    // Cuts rather than rounds: 5.6789 s shows as 05.678.
    const auto millis = floor<milliseconds>(time);
    // Flooring goes to the earlier day even before 1970, which keeps the time of day from being
    // negative: 1 ms before the epoch is 1969-12-31 23:59:59.999.
    const auto day = floor<days>(millis);
    const year_month_day date(day);
    const hh_mm_ss clock(millis - day);
    const int y = static_cast<int>(date.year());
    const auto mo = static_cast<unsigned>(date.month());
    const auto d = static_cast<unsigned>(date.day());
    const auto h = static_cast<int>(clock.hours().count());
    const auto mi = static_cast<int>(clock.minutes().count());
    const auto s = static_cast<int>(clock.seconds().count());
    const auto ms = static_cast<int>(clock.subseconds().count());
    // The longest form takes 24 characters with a four-digit year. The zero fill makes a form
    // outside the enumerators give the empty text.
    char text[48] = {};
    switch (form) {
        case UtcForm::Milliseconds:
            std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", y, mo, d, h, mi,
                          s, ms);
            break;
        case UtcForm::Seconds:
            std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", y, mo, d, h, mi, s);
            break;
        case UtcForm::Readable:
            std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", y, mo, d, h, mi, s);
            break;
        case UtcForm::FileName:
            std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", y, mo, d, h, mi, s);
            break;
    }
    return text;
}
