/*
 * Reads and writes the SPC binary spectrum format, turning its subfiles into TSpectrum curves and
 * back. ReadSpc picks a layout by the version byte at offset 1 and hands the bytes, wrapped in
 * TBytes, to ReadNew or ReadOld; these fill one THeader and one TSub per subfile, checking every
 * block against the file's size before reading it. ToSpectrum then converts each TSub into
 * wavenumbers or seconds and percent transmittance, with the memo and the log merged into one note
 * by NoteOf. WriteSpc always writes the new layout with float ordinates, and lets the curves'
 * abscissas decide whether it stores only the first and last X, one shared X array, or one per
 * subfile.
 */
#include "formats/Spc.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "document/ScanDate.h"
#include "formats/Jcamp.h"
#include "formats/TextLines.h"
#include "text/GbkText.h"

// Every Get and Put below copies raw memory, so multi-byte fields come out right only on a
// little-endian machine; the build stops elsewhere.
static_assert(std::endian::native == std::endian::little, "SPC fields are read as little-endian memory");

namespace {

// ftflgs bits.
constexpr std::uint8_t kSixteenBit = 0x01;  // TSPREC
constexpr std::uint8_t kMulti = 0x04;       // TMULTI
constexpr std::uint8_t kXyPerSub = 0x40;    // TXYXYS
constexpr std::uint8_t kXArray = 0x80;      // TXVALS

constexpr std::uint8_t kNewVersion = 0x4B;
constexpr std::uint8_t kNewVersionMsb = 0x4C;
constexpr std::uint8_t kOldVersion = 0x4D;

constexpr std::size_t kNewHeaderBytes = 512;
constexpr std::size_t kOldHeaderBytes = 256;
constexpr std::size_t kOldFirstSubHeader = 224;
constexpr std::size_t kSubHeaderBytes = 32;
constexpr std::size_t kLogHeaderBytes = 64;
constexpr std::size_t kMemoOffset = 88, kMemoBytes = 130;
constexpr std::size_t kOldMemoOffset = 64;

// In an exponent field this value means the ordinates are IEEE floats rather than scaled integers.
constexpr int kFloatExponent = -128;  // 0x80 as a signed byte
// An integer exponent beyond this scales a 32-bit fraction past 1e19 or
// below 1e-29: no spectrum is written so, a damaged byte is.
constexpr int kMaxExponent = 64;
// Abscissas beyond this are damage; it keeps every later float of them finite.
constexpr double kMaxFileAbscissa = 1e30;

// X type codes.
constexpr std::uint8_t kXArbitrary = 0, kXWavenumber = 1, kXMicrometres = 2, kXNanometres = 3, kXSeconds = 4,
                       kXMinutes = 5;
// Y type codes.
constexpr std::uint8_t kYArbitrary = 0, kYAbsorbance = 2, kYTransmittance = 128;

// A read-only view of the file's bytes. Get performs no bounds check of its own, so each caller
// must first call Has for the range it reads.
class TBytes {
public:
    explicit TBytes(std::string_view b) : FB(b) {}
    std::size_t Size() const { return FB.size(); }
    // Written as two comparisons so that a huge `n` cannot overflow `at + n`. For example, with a
    // 100-byte file, Has(96, 4) holds and Has(97, 4) does not.
    bool Has(std::size_t at, std::size_t n) const { return at <= FB.size() && n <= FB.size() - at; }
    template <class T>
    T Get(std::size_t at) const
    {
        T v;
        // memcpy permits unaligned reads, such as a double at offset 8 of an arbitrary buffer.
        std::memcpy(&v, FB.data() + at, sizeof v);
        return v;
    }
    std::string_view Text(std::size_t at, std::size_t n) const
    {
        // std::string_view::substr clamps `n` at the end of the view but throws if `at` lies past
        // it. The result is cut at the first NUL, so fixed-size text fields lose their padding.
        const std::string_view s = FB.substr(at, n);
        return s.substr(0, s.find('\0'));
    }

private:
    std::string_view FB;
};

// One subfile as read: its abscissas (evenly spaced from First to Last when
// X is empty) and ordinates.
struct TSub {
    // Empty when the subfile is evenly spaced; ToSpectrum then works from First and Last.
    std::vector<double> X;
    double First = 0, Last = 0;
    std::vector<double> Y;
};

struct THeader {
    // Set by ReadOld. ReadOrdinates uses it to read 32-bit integers with the high word first.
    bool Old = false;
    std::uint8_t Flags = 0;
    std::uint8_t XType = 0, YType = 0;
    std::string Memo;
    std::string LongDate;
};

// Builds a one-based ordinal of the subfile for error messages, so k = 0 names the first one.
std::string Nth(std::size_t k)
{
    return "第 " + std::to_string(k + 1) + " 个子文件";
}

// Ordinates of one block at `at`, `n` of them; refused before anything is
// allocated when the block does not lie within the file.
bool ReadOrdinates(const TBytes& b, std::size_t& at, std::size_t n, int exponent, bool sixteen, bool old,
                   std::size_t k, std::vector<double>& y, std::string& error)
{
    // Any other exponent scales integers. Zero and magnitudes above kMaxExponent are refused
    // before the size check and before any allocation.
    const bool isFloat = exponent == kFloatExponent;
    if (!isFloat && exponent == 0) {
        error = Nth(k) + "的纵坐标指数为零，文件已损坏";
        return false;
    }
    if (!isFloat && std::abs(exponent) > kMaxExponent) {
        error = Nth(k) + "的纵坐标指数 " + std::to_string(exponent) + " 不合理，文件已损坏";
        return false;
    }
    // Floats and 32-bit integers take 4 bytes; only integers flagged 16-bit take 2.
    const std::size_t width = isFloat || !sixteen ? 4 : 2;
    if (!b.Has(at, n * width)) {
        error = Nth(k) + "的数据超出文件末尾（文件被截断）";
        return false;
    }
    y.resize(n);
    // Integers are fixed-point fractions: the value is int × 2^(exponent − bits). For example,
    // exponent 8 with the 32-bit integer 2^24 gives 2^24 × 2^−24 = 1.
    const double scale = isFloat ? 1.0 : std::ldexp(1.0, exponent - (sixteen ? 16 : 32));
    for (std::size_t i = 0; i < n; ++i, at += width) {
        double v;
        if (isFloat) {
            v = b.Get<float>(at);
        } else if (sixteen) {
            v = b.Get<std::int16_t>(at) * scale;
        } else if (old) {
            // The old format keeps the high 16-bit word first.
            const auto hi = b.Get<std::uint16_t>(at), lo = b.Get<std::uint16_t>(at + 2);
            // For example, hi = 1 and lo = 0 gives 65536 before scaling. The cast to int32
            // restores the sign carried by the high word.
            v = static_cast<std::int32_t>((static_cast<std::uint32_t>(hi) << 16) | lo) * scale;
        } else {
            v = b.Get<std::int32_t>(at) * scale;
        }
        // A missing point stays missing; an infinite one is damage.
        if (!std::isnan(v) && !(std::fabs(v) <= MaxOrdinate)) {
            // Reached only for a value beyond MaxOrdinate or infinite. A NaN float passes the test
            // above and is kept as a missing point.
            error = Nth(k) + "第 " + std::to_string(i + 1) + " 点的纵坐标超出范围，文件已损坏";
            return false;
        }
        // `at` has already moved past this point's bytes, so on success the caller's offset stands
        // after the block.
        y[i] = v;
    }
    return true;
}

// Counts arrive as double because the old header stores them as a float. NaN fails `n >= 1`, and a
// fraction such as 2.5 fails the floor test.
bool CheckCount(double n, std::size_t k, std::string& error)
{
    if (!(n >= 1) || n > static_cast<double>(MaxSpectrumPoints) || n != std::floor(n)) {
        char count[32];
        std::snprintf(count, sizeof count, "%.10g", n);
        error = Nth(k) + "的点数 " + count + " 不在 1 至 " + std::to_string(MaxSpectrumPoints) +
                " 之间，文件已损坏";
        return false;
    }
    return true;
}

// Reads `n` float abscissas and advances `at`. Unlike ordinates, a NaN abscissa is refused.
bool ReadXArray(const TBytes& b, std::size_t& at, std::size_t n, std::size_t k, std::vector<double>& x,
                std::string& error)
{
    if (!b.Has(at, n * 4)) {
        error = Nth(k) + "的横坐标超出文件末尾（文件被截断）";
        return false;
    }
    x.resize(n);
    for (std::size_t i = 0; i < n; ++i, at += 4) {
        x[i] = b.Get<float>(at);
        if (!std::isfinite(x[i])) {
            error = Nth(k) + "第 " + std::to_string(i + 1) + " 点的横坐标不是数，文件已损坏";
            return false;
        }
    }
    return true;
}

std::string LongDateOfFields(int year, int month, int day, int hour, int minute)
{
    const TScanDateTime d{static_cast<int16_t>(year), static_cast<int16_t>(month),  static_cast<int16_t>(day),
                          static_cast<int16_t>(hour), static_cast<int16_t>(minute), 0};
    // A year before 1900 or an invalid field gives an empty string, so the spectrum carries no
    // date at all.
    return year >= 1900 && ScanDateValid(d) ? LongDateOf(d) : std::string();
}

// Reads the new layout: a 512-byte file header, an optional shared X array, then a 32-byte header
// for each subfile followed by its optional X array and its ordinates, and finally an optional log
// block. Offsets advance strictly in that order through `at`.
bool ReadNew(const TBytes& b, THeader& h, std::vector<TSub>& subs, std::string& log, std::string& error)
{
    if (b.Size() < kNewHeaderBytes) {
        error = "文件头不完整（文件被截断）";
        return false;
    }
    h.Flags = b.Get<std::uint8_t>(0);
    const int fileExponent = b.Get<std::int8_t>(3);
    const std::uint32_t points = b.Get<std::uint32_t>(4);
    const double first = b.Get<double>(8), last = b.Get<double>(16);
    const std::uint32_t subfiles = b.Get<std::uint32_t>(24);
    h.XType = b.Get<std::uint8_t>(28);
    h.YType = b.Get<std::uint8_t>(29);
    const std::uint32_t date = b.Get<std::uint32_t>(32);
    // The date field is packed as year in bits 20 and up, month in 16–19, day in 11–15, hour in
    // 6–10 and minute in 0–5. PackedDate builds the same layout.
    h.LongDate = LongDateOfFields(static_cast<int>(date >> 20), (date >> 16) & 15, (date >> 11) & 31,
                                  (date >> 6) & 31, date & 63);
    h.Memo = std::string(b.Text(kMemoOffset, kMemoBytes));
    const std::uint32_t logOffset = b.Get<std::uint32_t>(248);

    const bool multi = (h.Flags & kMulti) != 0;
    const bool xyPerSub = (h.Flags & kXyPerSub) != 0;
    const bool sixteen = (h.Flags & kSixteenBit) != 0;
    // Without the multi flag the subfile count field is ignored and one subfile is read.
    const std::size_t count = multi ? subfiles : 1;
    if (count == 0) {
        error = "多谱文件中没有子文件";
        return false;
    }
    // Every subfile has at least its header: a count the file cannot hold
    // is refused before anything is kept for it.
    if (count > MaxSpcSubfiles || count > (b.Size() - kNewHeaderBytes) / kSubHeaderBytes) {
        // The check above divides the bytes after the header by 32. A 1024-byte file, for example,
        // can hold at most (1024 − 512) / 32 = 16 subfiles.
        error = "子文件数 " + std::to_string(count) + " 超出文件所能容纳的数目，文件已损坏";
        return false;
    }
    std::size_t at = kNewHeaderBytes;
    std::vector<double> commonX;
    // With per-subfile XY, the file-level point count and first and last X are not used; each
    // subfile header supplies its own count.
    if (!xyPerSub) {
        if (!CheckCount(points, 0, error))
            return false;
        if ((h.Flags & kXArray) != 0) {
            if (!ReadXArray(b, at, points, 0, commonX, error))
                return false;
        } else if (!std::isfinite(first) || !std::isfinite(last)) {
            error = "起止横坐标不是数，文件已损坏";
            return false;
        }
    }
    subs.clear();
    subs.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (!b.Has(at, kSubHeaderBytes)) {
            error = Nth(k) + "的头不完整（文件被截断）";
            return false;
        }
        // The subfile's exponent and point count are taken before `at` moves past its header.
        const int subExponent = b.Get<std::int8_t>(at + 1);
        const std::uint32_t subPoints = b.Get<std::uint32_t>(at + 16);
        at += kSubHeaderBytes;
        TSub s;
        std::size_t n = points;
        if (xyPerSub) {
            if (!CheckCount(subPoints, k, error) || !ReadXArray(b, at, subPoints, k, s.X, error))
                return false;
            n = subPoints;
        } else {
            s.X = commonX;
            s.First = first;
            s.Last = last;
        }
        // A subfile exponent of zero defers to the file's exponent, and ReadOrdinates refuses a
        // zero that remains.
        if (!ReadOrdinates(b, at, n, subExponent != 0 ? subExponent : fileExponent, sixteen, false, k, s.Y,
                           error))
            return false;
        subs.push_back(std::move(s));
    }
    // The log block keeps its total size at offset 0 and its text offset at offset 8, both
    // relative to the block's start; WriteSpc fills the same fields.
    if (logOffset != 0) {
        if (logOffset < kNewHeaderBytes || !b.Has(logOffset, kLogHeaderBytes)) {
            error = "日志块的位置 " + std::to_string(logOffset) + " 超出文件末尾，文件已损坏";
            return false;
        }
        const std::uint32_t size = b.Get<std::uint32_t>(logOffset);
        const std::uint32_t textOffset = b.Get<std::uint32_t>(logOffset + 8);
        if (!b.Has(logOffset, textOffset)) {
            error = "日志文字的位置超出文件末尾，文件已损坏";
            return false;
        }
        // The text runs to the block's end or the file's, whichever is first.
        const std::size_t end = std::min<std::size_t>(b.Size() - logOffset, std::max(size, textOffset));
        // `end` is at least textOffset, and Has guarantees that textOffset fits, so the
        // subtraction cannot wrap. The text also stops at its first NUL.
        log = std::string(b.Text(logOffset + textOffset, end - textOffset));
    }
    return true;
}

// Reads the old layout: a 256-byte header with float count and float first and last X, all
// subfiles sharing those. Its first subfile header sits at byte 224, inside the file header, and
// later subfile headers each precede their ordinates.
bool ReadOld(const TBytes& b, THeader& h, std::vector<TSub>& subs, std::string& error)
{
    if (b.Size() < kOldHeaderBytes) {
        error = "文件头不完整（文件被截断）";
        return false;
    }
    h.Old = true;
    h.Flags = b.Get<std::uint8_t>(0);
    // A 16-bit word here, where the new format has a byte.
    const int fileExponent = b.Get<std::int16_t>(2);
    // A float count; CheckCount refuses NaN, fractions and out-of-range values before the cast to
    // size_t further down.
    const double points = b.Get<float>(4);
    const double first = b.Get<float>(8), last = b.Get<float>(12);
    h.XType = b.Get<std::uint8_t>(16);
    h.YType = b.Get<std::uint8_t>(17);
    h.LongDate = LongDateOfFields(b.Get<std::uint16_t>(18), b.Get<std::uint8_t>(20), b.Get<std::uint8_t>(21),
                                  b.Get<std::uint8_t>(22), b.Get<std::uint8_t>(23));
    h.Memo = std::string(b.Text(kOldMemoOffset, kMemoBytes));
    if (!CheckCount(points, 0, error))
        return false;
    if (!std::isfinite(first) || !std::isfinite(last)) {
        error = "起止横坐标不是数，文件已损坏";
        return false;
    }
    // 128 is the float marker in this 16-bit field; any other value must fit a signed byte, like
    // the new format's.
    if (fileExponent != 128 && (fileExponent < -128 || fileExponent > 127)) {
        error = "纵坐标指数 " + std::to_string(fileExponent) + " 不合理，文件已损坏";
        return false;
    }
    // The marker is mapped to the new format's float exponent, so ReadOrdinates handles both
    // layouts alike.
    const int exponent = fileExponent == 128 ? kFloatExponent : fileExponent;
    const bool sixteen = (h.Flags & kSixteenBit) != 0;
    const std::size_t n = static_cast<std::size_t>(points);
    // The first subfile's header lies inside the file header; the ones after
    // it (a multifile has no count: as many as the file holds) each before
    // their ordinates.
    std::size_t header = kOldFirstSubHeader, at = kOldHeaderBytes;
    subs.clear();
    // There is no subfile count, so the loop stops when the file is not multi or when fewer than
    // 32 bytes remain for another subfile header; the cap below limits the output.
    for (std::size_t k = 0;; ++k) {
        if (k >= MaxSpcSubfiles) {
            error = "子文件超过 " + std::to_string(MaxSpcSubfiles) + " 个，不读";
            return false;
        }
        // The read is within range: the first header lies inside the 256 checked bytes, and later
        // ones start where at least 32 bytes were shown to remain.
        const int subExponent = b.Get<std::int8_t>(header + 1);
        TSub s;
        s.First = first;
        s.Last = last;
        if (!ReadOrdinates(b, at, n, subExponent != 0 ? subExponent : exponent, sixteen, true, k, s.Y, error))
            return false;
        subs.push_back(std::move(s));
        if ((h.Flags & kMulti) == 0 || b.Size() - at < kSubHeaderBytes)
            break;
        header = at;
        at += kSubHeaderBytes;
    }
    return true;
}

// The memo and the log's text as one note: a log that begins with the memo
// (as this program writes them) is the note alone.
std::string NoteOf(const std::string& memo, const std::string& log)
{
    // When the trimmed log starts with the trimmed memo, the log alone is the note. WriteSpc's
    // memo is a prefix of its log, so a file written here returns its note unchanged.
    std::string m = std::string(Trim(memo)), l = std::string(Trim(log));
    if (l.empty())
        return m;
    if (m.empty() || l.rfind(m, 0) == 0)
        return l;
    return m + "\r\n" + l;
}

// Converts one subfile into a TSpectrum: abscissas to wavenumbers or seconds, transmittance to
// percent, the note and date attached, and ranges derived from the data. `sub.X` and `sub.Y` are
// moved out and left unusable.
bool ToSpectrum(const THeader& h, TSub& sub, std::size_t k, const std::string& title, const std::string& note,
                TSpectrum& out, std::string& error)
{
    TSpectrum s;
    s.Title = title;
    TMeasureParams& p = s.Params;
    bool wavelength = false;
    double xScale = 1.0;
    switch (h.XType) {
        case kXArbitrary:  // an infrared file without a unit is in wavenumbers
        case kXWavenumber:
            break;
        case kXMicrometres:
        case kXNanometres:
            wavelength = true;
            break;
        case kXSeconds:
        case kXMinutes:
            p.ScanMode = 2;
            xScale = h.XType == kXMinutes ? 60.0 : 1.0;
            break;
        default:
            error = "横坐标类型（代码 " + std::to_string(h.XType) + "）不是波数、波长或时间，无法导入";
            return false;
    }
    double scale = 1.0;
    if (h.YType == kYTransmittance) {
        p.Mode = 0;
        // A fraction by most writers; percent by some.
        double m = 0;
        for (double v : sub.Y)
            if (std::isfinite(v))
                m = std::max(m, v);
        // For example, a maximum of 0.95 counts as a fraction and is multiplied by 100, while a
        // maximum of 95 is left as is. Only transmittance is scaled.
        scale = m > 2.0 ? 1.0 : 100.0;
    } else {
        // Kubelka–Munk, arbitrary units and every other ordinate: energy-like.
        p.Mode = h.YType == kYAbsorbance ? 1 : 2;
    }
    for (double& v : sub.Y)
        v *= scale;
    const std::string where = "第 " + std::to_string(k + 1) + " 条谱线：";
    // Evenly spaced data that needs no unit inversion stays a single part defined by its ends;
    // minutes become seconds through xScale.
    if (sub.X.empty() && !wavelength) {
        TSpectrumPart part;
        part.FirstX = sub.First * xScale;
        part.LastX = sub.Last * xScale;
        if (!(std::fabs(part.FirstX) <= kMaxFileAbscissa && std::fabs(part.LastX) <= kMaxFileAbscissa)) {
            error = where + "起止横坐标超出范围，文件已损坏";
            return false;
        }
        if (sub.Y.size() > 1 && part.FirstX == part.LastX) {
            error = where + "起止横坐标相同";
            return false;
        }
        part.Y = std::move(sub.Y);
        s.Parts.push_back(std::move(part));
    } else {
        std::vector<double> x = std::move(sub.X);
        // Even wavelength steps become uneven wavenumbers, so every abscissa is generated
        // explicitly before inversion.
        if (x.empty()) {
            TSpectrumPart even;
            even.FirstX = sub.First;
            even.LastX = sub.Last;
            even.Y.resize(sub.Y.size());
            x.resize(sub.Y.size());
            for (std::size_t i = 0; i < x.size(); ++i)
                x[i] = even.XAt(i);
        }
        for (double& v : x) {
            if (wavelength) {
                if (!(v > 0)) {
                    error = where + "波长为零或负数";
                    return false;
                }
                // 1e4 / µm and 1e7 / nm both give cm⁻¹. For example, 2.5 µm and 2500 nm both
                // become 4000.
                v = (h.XType == kXMicrometres ? 1e4 : 1e7) / v;
            } else {
                v *= xScale;
            }
            if (!(std::fabs(v) <= kMaxFileAbscissa)) {
                error = where + "横坐标超出范围，文件已损坏";
                return false;
            }
        }
        // PartsFromPoints splits the points into TSpectrum parts and fails on abscissas that are
        // not strictly monotonic; its message is wrapped with the curve number.
        if (!PartsFromPoints(x, sub.Y, s.Parts, error)) {
            error = where + "横坐标不是严格单调的（" + error + "）";
            return false;
        }
    }
    SetGbkField(p.Note, FileTextToUtf8(note));
    s.LongDate = h.LongDate;
    FillRangesFromData(s);
    out = std::move(s);
    return true;
}

// --- writing -------------------------------------------------------------------------------

template <class T>
void Put(std::string& out, std::size_t at, T v)
{
    // Overwrites `sizeof v` bytes in place. `at` must lie within an already-sized region of `out`.
    std::memcpy(out.data() + at, &v, sizeof v);
}

template <class T>
void Append(std::string& out, T v)
{
    // Appends the raw bytes of `v` in native little-endian order.
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Reports whether the points lie on a straight line between the ends, within 1e-6 of a step. For
// example, 0, 1, 2.5 gives step 1.25 and expects 1.25 for the middle point, so it is not even.
bool Even(const std::vector<double>& x)
{
    const std::size_t n = x.size();
    if (n <= 2)
        return true;
    const double d = (x[n - 1] - x[0]) / static_cast<double>(n - 1);
    for (std::size_t i = 1; i + 1 < n; ++i)
        if (std::fabs(x[i] - (x[0] + d * static_cast<double>(i))) > 1e-6 * std::fabs(d))
            return false;
    return true;
}

std::uint32_t PackedDate(const std::string& longDate)
{
    const TScanDateTime d = ScanDateOfLongDate(longDate);
    // The year field has 12 bits, so a year above 4095 cannot be packed; 0 is written, which the
    // reader rejects as a year below 1900.
    if (!ScanDateValid(d) || d.Year > 4095)
        return 0;
    return static_cast<std::uint32_t>(d.Year) << 20 | static_cast<std::uint32_t>(d.Month) << 16 |
           static_cast<std::uint32_t>(d.Day) << 11 | static_cast<std::uint32_t>(d.Hour) << 6 |
           static_cast<std::uint32_t>(d.Minute);
}

}  // namespace

// Lays out the same blocks that ReadNew reads: the 512-byte header, then a shared X array when
// that is needed, each subfile header with its own X and float ordinates, then the log block.
// Nothing is written to `bytes` unless every check passes.
bool WriteSpc(const std::vector<TSpectrum>& spectra, const TSpcWriteOptions& options, std::string& bytes,
              std::string& error)
{
    // Flatten joins each curve's parts into single x and y arrays, which decide the X layout
    // below.
    std::vector<std::vector<double>> xs(spectra.size()), ys(spectra.size());
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        spectra[k].Flatten(xs[k], ys[k]);
        if (xs[k].empty()) {
            error = "第 " + std::to_string(k + 1) + " 条谱线没有数据点";
            return false;
        }
    }
    if (spectra.empty()) {
        error = "没有可导出的谱线";
        return false;
    }
    const TSpectrum& head = spectra.front();
    for (const TSpectrum& s : spectra) {
        if (s.TimeDrive() != head.TimeDrive()) {
            error = "谱线有的以时间、有的以波数为横坐标，不能写入同一个 SPC 文件";
            return false;
        }
        if (s.Params.Mode != head.Params.Mode) {
            error = "谱线的纵坐标类型不同（透过率、吸光度、单光束），不能写入同一个 SPC 文件";
            return false;
        }
    }
    const bool multi = spectra.size() > 1;
    // Identical abscissas are stored once. Otherwise every subfile carries its own X array,
    // flagged as both per-subfile XY and X array.
    const bool sameX =
        std::all_of(xs.begin(), xs.end(), [&](const std::vector<double>& x) { return x == xs[0]; });
    const bool even = sameX && Even(xs[0]);
    std::uint8_t flags = multi ? kMulti : 0;
    if (!sameX)
        flags |= kXyPerSub | kXArray;
    else if (!even)
        flags |= kXArray;

    // The note field is a fixed char array that may lack a terminator, so strnlen bounds it.
    const std::string note(head.Params.Note, strnlen(head.Params.Note, sizeof head.Params.Note));
    std::string out(kNewHeaderBytes, '\0');
    Put<std::uint8_t>(out, 0, flags);
    Put<std::uint8_t>(out, 1, kNewVersion);
    // The file exponent byte is set to the float marker, and each subfile header below does the
    // same, so every ordinate is written as a float.
    Put<std::uint8_t>(out, 3, 0x80);
    // Zero when subfiles differ in X, because each then gives its own count in its header.
    Put<std::uint32_t>(out, 4, sameX ? static_cast<std::uint32_t>(xs[0].size()) : 0);
    Put<double>(out, 8, xs[0].front());
    Put<double>(out, 16, xs[0].back());
    Put<std::uint32_t>(out, 24, static_cast<std::uint32_t>(spectra.size()));
    Put<std::uint8_t>(out, 28, head.TimeDrive() ? kXSeconds : kXWavenumber);
    Put<std::uint8_t>(out, 29,
                      head.Params.Mode == 0   ? kYTransmittance
                      : head.Params.Mode == 1 ? kYAbsorbance
                                              : kYArbitrary);
    Put<std::uint32_t>(out, 32, PackedDate(options.LongDate));
    // The note is GBK already; the memo takes what fits of it, whole characters.
    std::memcpy(out.data() + kMemoOffset, note.data(), GbkFitLength(note, kMemoBytes - 1));

    // Evenly spaced data stores no X array: the reader rebuilds it from the first and last X at
    // offsets 8 and 16.
    if (sameX && !even)
        for (double x : xs[0])
            Append<float>(out, static_cast<float>(x));
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        const std::size_t sub = out.size();
        out.append(kSubHeaderBytes, '\0');
        Put<std::uint8_t>(out, sub + 1, 0x80);
        Put<std::uint16_t>(out, sub + 2, static_cast<std::uint16_t>(k));
        Put<std::uint32_t>(out, sub + 16, static_cast<std::uint32_t>(xs[k].size()));
        if (!sameX)
            for (double x : xs[k])
                Append<float>(out, static_cast<float>(x));
        // Percent transmittance is stored as a fraction; ToSpectrum's maximum test restores the
        // percent on reading.
        const double scale = spectra[k].Params.Mode == 0 ? 0.01 : 1.0;
        for (double y : ys[k])
            Append<float>(out, static_cast<float>(y * scale));
    }
    if (!note.empty()) {
        const std::size_t log = out.size();
        // The offset at 248 is where ReadNew looks for the log block. Next come the block's size,
        // that size rounded up to 4096, and the text offset, which is simply the 64-byte block
        // header's length.
        Put<std::uint32_t>(out, 248, static_cast<std::uint32_t>(log));
        const std::size_t size = kLogHeaderBytes + note.size() + 1;
        out.append(kLogHeaderBytes, '\0');
        Put<std::uint32_t>(out, log, static_cast<std::uint32_t>(size));
        Put<std::uint32_t>(out, log + 4, static_cast<std::uint32_t>((size + 4095) / 4096 * 4096));
        Put<std::uint32_t>(out, log + 8, static_cast<std::uint32_t>(kLogHeaderBytes));
        out += note;
        out += '\0';
    }
    bytes = std::move(out);
    return true;
}

// `name` becomes each curve's title, with "-1", "-2" and so on appended when the file holds
// several subfiles. `out` is replaced only after every subfile has converted.
bool ReadSpc(std::string_view bytes, std::vector<TSpectrum>& out, std::string& error, const std::string& name)
{
    const TBytes b(bytes);
    if (b.Size() < 2) {
        error = "文件太短，不是 SPC 文件";
        return false;
    }
    // The size check above guarantees that this byte exists; the header reads that follow check
    // their own lengths.
    const auto version = b.Get<std::uint8_t>(1);
    THeader h;
    std::vector<TSub> subs;
    std::string log;
    if (version == kNewVersion) {
        if (!ReadNew(b, h, subs, log, error))
            return false;
    } else if (version == kOldVersion) {
        if (!ReadOld(b, h, subs, error))
            return false;
    } else if (version == kNewVersionMsb) {
        error = "高位在前（版本 0x4C）的 SPC 文件不受支持";
        return false;
    } else {
        error = "版本字节不是 0x4B 或 0x4D，不是 SPC 文件";
        return false;
    }
    const std::string note = NoteOf(h.Memo, log);
    std::vector<TSpectrum> spectra(subs.size());
    for (std::size_t k = 0; k < subs.size(); ++k) {
        const std::string title = subs.size() > 1 ? name + "-" + std::to_string(k + 1) : name;
        if (!ToSpectrum(h, subs[k], k, title, note, spectra[k], error))
            return false;
    }
    out = std::move(spectra);
    return true;
}

bool ReadSpcFile(const std::string& path, std::vector<TSpectrum>& out, std::string& error)
{
    std::string bytes;
    if (!ReadTextFile(path, bytes, error))
        return false;
    // The name is what follows the last '/' (the whole path when there is none), with its
    // extension removed. A leading dot, as in ".spc", is kept.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    if (!ReadSpc(bytes, out, error, name)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}
