/*
 * Converts TNDItem records to and from a fixed little-endian byte layout: the name and number
 * bytes as stored, three floats as their bit patterns, the count, eight 16-bit date fields, the
 * remark bytes, the Complete byte and one zero pad byte. Serialize and Deserialize walk the same
 * field order with one moving pointer, so a change to one must be made in the other. NDNow fills
 * the same date structure from the local clock.
 */
#include "quant/NDItem.h"

#include <bit>
#include <cstring>
#include <ctime>

namespace {

// Low byte first, whatever the host's byte order.
void PutU16(uint8_t*& p, uint16_t v)
{
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t*& p, uint32_t v)
{
    PutU16(p, static_cast<uint16_t>(v));
    PutU16(p, static_cast<uint16_t>(v >> 16));
}

uint16_t GetU16(const uint8_t*& p)
{
    // For example, the bytes 0x34, 0x12 read as 0x1234.
    const uint16_t v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    return v;
}

uint32_t GetU32(const uint8_t*& p)
{
    // Low half first, matching PutU32.
    const uint32_t lo = GetU16(p);
    return lo | (uint32_t(GetU16(p)) << 16);
}

}  // namespace

TNDItem ZeroNDItem()
{
    // Value-initialised: every field, the character arrays included, is zero.
    TNDItem item{};
    return item;
}

// `out` must have room for every field written here; the overload below writes into a
// TNDItemBytes.
void SerializeNDItem(const TNDItem& item, uint8_t* out)
{
    uint8_t* p = out;
    std::memcpy(p, item.ItemName, sizeof item.ItemName);
    p += sizeof item.ItemName;
    std::memcpy(p, item.ItemNumber, sizeof item.ItemNumber);
    p += sizeof item.ItemNumber;
    // bit_cast keeps the float's exact bits, NaN payloads included.
    PutU32(p, std::bit_cast<uint32_t>(item.AbsValue));
    PutU32(p, std::bit_cast<uint32_t>(item.QuartzMass));
    PutU32(p, std::bit_cast<uint32_t>(item.CorrMass));
    PutU32(p, static_cast<uint32_t>(item.MeasCount));
    const TNDSystemTime& d = item.MeasDate;
    // This order, with DayOfWeek between Month and Day, is the record's layout.
    for (uint16_t v : {d.Year, d.Month, d.DayOfWeek, d.Day, d.Hour, d.Minute, d.Second, d.Milliseconds})
        PutU16(p, v);
    std::memcpy(p, item.Remark, sizeof item.Remark);
    p += sizeof item.Remark;
    *p++ = item.Complete;
    *p++ = 0;
}

TNDItemBytes SerializeNDItem(const TNDItem& item)
{
    TNDItemBytes bytes{};
    SerializeNDItem(item, bytes.data());
    return bytes;
}

TNDItem DeserializeNDItem(const uint8_t* in)
{
    TNDItem item = ZeroNDItem();
    const uint8_t* p = in;
    std::memcpy(item.ItemName, p, sizeof item.ItemName);
    p += sizeof item.ItemName;
    std::memcpy(item.ItemNumber, p, sizeof item.ItemNumber);
    p += sizeof item.ItemNumber;
    item.AbsValue = std::bit_cast<float>(GetU32(p));
    item.QuartzMass = std::bit_cast<float>(GetU32(p));
    item.CorrMass = std::bit_cast<float>(GetU32(p));
    item.MeasCount = static_cast<int32_t>(GetU32(p));
    TNDSystemTime& d = item.MeasDate;
    for (uint16_t* f :
         {&d.Year, &d.Month, &d.DayOfWeek, &d.Day, &d.Hour, &d.Minute, &d.Second, &d.Milliseconds})
        *f = GetU16(p);
    std::memcpy(item.Remark, p, sizeof item.Remark);
    p += sizeof item.Remark;
    // The pad byte after Complete is not read.
    item.Complete = *p;
    // A record from a damaged file must still be usable as C strings.
    item.ItemName[sizeof item.ItemName - 1] = '\0';
    item.ItemNumber[sizeof item.ItemNumber - 1] = '\0';
    item.Remark[sizeof item.Remark - 1] = '\0';
    return item;
}

TNDSystemTime NDNow()
{
    // The real-time clock read here is turned into a local calendar time by localtime_r.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    TNDSystemTime t;
    // tm_year counts from 1900 and tm_mon from 0; tm_wday is 0 for Sunday.
    t.Year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.Month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.DayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.Day = static_cast<uint16_t>(tm.tm_mday);
    t.Hour = static_cast<uint16_t>(tm.tm_hour);
    t.Minute = static_cast<uint16_t>(tm.tm_min);
    t.Second = static_cast<uint16_t>(tm.tm_sec);
    // Nanoseconds truncate to whole milliseconds, 0 to 999.
    t.Milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000);
    return t;
}
