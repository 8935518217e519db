#pragma once
// The date and time a spectrum was measured, as spectrum files store it.

#include <cstdint>
#include <string>

// Year, month, day, hour, minute, second; all -1 means "not set".
struct TScanDateTime {
    int16_t Year = -1, Month = -1, Day = -1, Hour = -1, Minute = -1, Second = -1;
};

inline bool ScanDateSet(const TScanDateTime& d)
{
    return !(d.Year == -1 && d.Month == -1 && d.Day == -1 && d.Hour == -1 && d.Minute == -1 &&
             d.Second == -1);
}

// A date on the calendar (years 1 to 9999) with a time of day; a damaged
// file's fields are no date.
inline bool ScanDateValid(const TScanDateTime& d)
{
    static constexpr int8_t days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.Year < 1 || d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > days[d.Month - 1])
        return false;
    const bool leap = (d.Year % 4 == 0 && d.Year % 100 != 0) || d.Year % 400 == 0;
    if (d.Month == 2 && d.Day == 29 && !leap)
        return false;
    return d.Hour >= 0 && d.Hour <= 23 && d.Minute >= 0 && d.Minute <= 59 && d.Second >= 0 && d.Second <= 59;
}

// The local time now.
TScanDateTime ScanDateNow();

// "YYYY/MM/DD HH:MM:SS", or empty while the date is not set (or no date).
std::string LongDateOf(const TScanDateTime& date);
// The date of such a text; not set (all -1) unless it is a date.
TScanDateTime ScanDateOfLongDate(const std::string& text);
