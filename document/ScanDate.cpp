/*
 * Converts between the local time, the stored date fields and the "YYYY/MM/DD HH:MM:SS" text. Both
 * text directions pass through ScanDateValid, so a field set that is no date gives an empty text
 * and a text that is no date gives the all -1 "not set" value.
 */
#include "document/ScanDate.h"

#include <cstdio>
#include <ctime>

TScanDateTime ScanDateNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // std::tm counts years from 1900 and months from 0, hence the additions.
    return {static_cast<int16_t>(tm.tm_year + 1900), static_cast<int16_t>(tm.tm_mon + 1),
            static_cast<int16_t>(tm.tm_mday),        static_cast<int16_t>(tm.tm_hour),
            static_cast<int16_t>(tm.tm_min),         static_cast<int16_t>(tm.tm_sec)};
}

std::string LongDateOf(const TScanDateTime& d)
{
    if (!ScanDateValid(d))
        return std::string();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", d.Year, d.Month, d.Day, d.Hour, d.Minute,
                  d.Second);
    return buf;
}

TScanDateTime ScanDateOfLongDate(const std::string& text)
{
    int v[6] = {};
    TScanDateTime d;
    // All six fields must be read; a text lacking the seconds gives the not-set value.
    if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return d;
    const TScanDateTime read{static_cast<int16_t>(v[0]), static_cast<int16_t>(v[1]),
                             static_cast<int16_t>(v[2]), static_cast<int16_t>(v[3]),
                             static_cast<int16_t>(v[4]), static_cast<int16_t>(v[5])};
    // sscanf also accepts unpadded fields such as a one-digit month; a day beyond its month reads
    // but fails validity.
    return ScanDateValid(read) ? read : d;
}
