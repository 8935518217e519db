/*
 * Checks, writes and reads quantitative methods as line-oriented text. The text has a first line
 * of magic word, space and version, then one `key=value` line per field in a fixed order, and a
 * closing "end" line. FormatQuantMethod validates with CheckQuantMethod, builds the whole text and
 * enforces QuantMaxFileBytes before WriteQuantMethod hands it to WriteFileAtomic. ParseQuantMethod
 * reads the lines with TLineReader, whose readers each demand the key the writer put at that
 * position and cap every count before reading; the caller's method changes only after the whole
 * text and CheckQuantMethod pass. The second half parses and formats the short texts an operator
 * types for an analyte's bands or PLS ranges.
 */
#include "quant/QuantMethod.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "fileio/AtomicFile.h"
#include "fileio/RegularFile.h"

namespace {

// The first line must be this word, one space and the version number; ParseQuantMethod compares it
// byte for byte.
constexpr std::string_view Magic = "ZQ735-QUANT-METHOD";
// Only a first line carrying exactly this number is read; both lower and higher numbers are
// refused.
constexpr int Version = 1;

struct TMeasureName {
    EQuantMeasure Value;
    const char* Name;
};
// Both directions of a measure's file name come from this table: QuantMeasureName looks up by
// value and ParseQuantMethod by name, so renaming an entry makes existing files unreadable.
constexpr TMeasureName MeasureNames[] = {{EQuantMeasure::Height, "height"},
                                         {EQuantMeasure::Area, "area"},
                                         {EQuantMeasure::Ratio, "ratio"},
                                         {EQuantMeasure::MultiBand, "bands"},
                                         {EQuantMeasure::Pls, "pls"}};
struct TFitName {
    EQuantFit Value;
    const char* Name;
};
// Used like MeasureNames: the writer and the reader both match fits against these names, so an
// entry's text is part of the file format.
constexpr TFitName FitNames[] = {{EQuantFit::Linear, "linear"},
                                 {EQuantFit::Origin, "origin"},
                                 {EQuantFit::Weighted, "weighted"},
                                 {EQuantFit::Quadratic, "quadratic"}};

// Walks the text one UTF-8 sequence at a time and refuses C0 controls and DEL, so that no newline
// or carriage return can enter a name the writer puts unescaped on one line.
bool ValidUtf8Text(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f)
            return false;
        // The lead byte decides the sequence length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3,
        // 11110xxx 4; a continuation byte 10xxxxxx or 0xF8 and above gives 0. Example: 0xE4 >> 4
        // is 14, so three bytes.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the text fails here instead of reading past it.
        if (len == 0 || i + len > s.size())
            return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

// Empty when the text passes, else a message beginning with `what`; the length limit counts bytes,
// not characters, and is checked first.
std::string CheckName(const std::string& what, const std::string& s)
{
    if (s.size() > QuantMaxNameBytes)
        return what + "太长（最多 " + std::to_string(QuantMaxNameBytes) + " 字节）";
    if (!ValidUtf8Text(s))
        return what + "含有控制字符或不是有效的 UTF-8 文字";
    return {};
}

// to_chars without a format writes the shortest text that from_chars reads back to the same
// double, so a written method reads back with identical values.
void PutNumber(std::string& out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// The value goes out verbatim, so it must hold no newline; CheckName ensures that for names and
// units before anything is formatted.
void PutLine(std::string& out, const char* key, const std::string& value)
{
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

void PutNumberLine(std::string& out, const char* key, double v)
{
    out += key;
    out += '=';
    PutNumber(out, v);
    out += '\n';
}

// Writes the count, then each number after one space ("coef=2 0.5 1"; an empty vector gives
// "coef=0"); TLineReader::Vector expects exactly this shape.
void PutVector(std::string& out, const char* key, const std::vector<double>& v)
{
    out += key;
    out += '=';
    out += std::to_string(v.size());
    for (double d : v) {
        out += ' ';
        PutNumber(out, d);
    }
    out += '\n';
}

// True for an empty vector.
bool AllFinite(const std::vector<double>& v)
{
    for (double d : v)
        if (!std::isfinite(d))
            return false;
    return true;
}

// The lines of the text, read in the order the writer puts them.
class TLineReader {
public:
    // Holds a view, so the text must outlive the reader; Pos is where the next line starts and
    // Line counts the lines consumed from this view.
    explicit TLineReader(std::string_view text) : Text(text) {}

    // The value of the next line, which must be `key=...`.
    bool Next(std::string_view key, std::string_view& value)
    {
        // Running out of text is reported with the key that was still expected.
        if (Pos >= Text.size()) {
            Error = "文件不完整：在“" + std::string(key) + "”之前结束";
            return false;
        }
        // A line without its '\n' is refused, so a file cut off inside its last line does not pass
        // as complete.
        size_t end = Text.find('\n', Pos);
        if (end == std::string_view::npos) {
            Error = "文件不完整：最后一行没有结束";
            return false;
        }
        std::string_view line = Text.substr(Pos, end - Pos);
        Pos = end + 1;
        ++Line;
        // One trailing '\r' is dropped, so files with CRLF line ends read the same.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The key must be followed at once by '='; the size test makes line[key.size()] valid.
        // Example: expecting "band", the line "bands=2" fails because byte 4 is 's'. A value may
        // be empty ("name=").
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=') {
            Error = "第 " + std::to_string(Line) + " 行应为“" + std::string(key) + "=…”";
            return false;
        }
        value = line.substr(key.size() + 1);
        return true;
    }

    // Copies the value unchecked; names and units are judged later by CheckQuantMethod.
    bool Text_(std::string_view key, std::string& out)
    {
        std::string_view v;
        if (!Next(key, v))
            return false;
        out.assign(v);
        return true;
    }

    // Parses into long long and range-checks before narrowing, so the cast never truncates;
    // leading blanks or '+' make from_chars fail, e.g. "analytes= 2".
    bool Int(std::string_view key, int lo, int hi, int& out)
    {
        std::string_view v;
        if (!Next(key, v))
            return false;
        long long n = 0;
        const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n < lo || n > hi) {
            Error = "第 " + std::to_string(Line) + " 行：" + std::string(key) + " 应为 " +
                    std::to_string(lo) + " 到 " + std::to_string(hi) + " 之间的整数";
            return false;
        }
        out = static_cast<int>(n);
        return true;
    }

    // Reads finite numbers from `v` into `out` until `v` is used up.
    bool Numbers(std::string_view v, size_t count, std::vector<double>& out)
    {
        out.clear();
        // Every number takes at least two bytes with its separator: the line
        // bounds what is reserved, whatever count it claims.
        out.reserve(std::min(count, v.size() / 2 + 1));
        size_t i = 0;
        while (i < v.size()) {
            // Two spaces in a row or a trailing space fail, because from_chars then starts on a
            // space or at the end.
            if (v[i] != ' ')
                return Bad("数字之间应以一个空格分隔");
            ++i;
            double d = 0;
            const auto r = std::from_chars(v.data() + i, v.data() + v.size(), d);
            // from_chars accepts "inf" and "nan" texts, so finiteness is checked separately;
            // out-of-range values fail through ec.
            if (r.ec != std::errc() || !std::isfinite(d))
                return Bad("含有无效的数字（不接受 NaN 或无穷大）");
            if (r.ptr < v.data() + v.size() && *r.ptr != ' ')
                return Bad("数字后有多余的字符");
            // Stops a line at count+1 numbers instead of letting it grow the vector beyond the
            // declared count.
            if (out.size() >= count)
                return Bad("数字多于声明的个数");
            out.push_back(d);
            i = static_cast<size_t>(r.ptr - v.data());
        }
        if (out.size() != count)
            return Bad("数字少于声明的个数");
        return true;
    }

    bool Number(std::string_view key, double& out)
    {
        std::string_view v;
        if (!Next(key, v))
            return false;
        // The whole value must be one finite number; trailing text fails through the r.ptr test.
        const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(out))
            return Bad(std::string(key) + " 应为有限的数字");
        return true;
    }

    // `key=count v1 v2 ...` with count ≤ max.
    bool Vector(std::string_view key, size_t max, std::vector<double>& out)
    {
        std::string_view v;
        if (!Next(key, v))
            return false;
        // find returns npos when no space follows, so min turns that into the value's length:
        // "coef=0" has count text "0" and nothing after it.
        const size_t space = std::min(v.find(' '), v.size());
        unsigned long long count = 0;
        const auto r = std::from_chars(v.data(), v.data() + space, count);
        // space == 0 refuses a value starting with a blank, such as "coef= 1", whose count would
        // be empty.
        if (r.ec != std::errc() || r.ptr != v.data() + space || space == 0)
            return Bad(std::string(key) + " 应以个数开头");
        // The count is checked against max before any number is read, so a false count cannot
        // drive a large read.
        if (count > max)
            return Bad(std::string(key) + " 的个数 " + std::to_string(count) + " 超过上限 " +
                       std::to_string(max));
        // Example: "coef=2 0.5 1" gives space 1 and count 2, and Numbers then reads " 0.5 1".
        return Numbers(v.substr(space), static_cast<size_t>(count), out);
    }

    // `key=n1 n2 ...` with exactly `count` numbers.
    bool Fixed(std::string_view key, size_t count, std::vector<double>& out)
    {
        std::string_view v;
        if (!Next(key, v))
            return false;
        // The line carries no count, so a space is put in front to let Numbers treat the first
        // number like the rest: "region=4000 400" is read as " 4000 400" with count 2.
        const std::string spaced = " " + std::string(v);
        return Numbers(std::string_view(spaced), count, out);
    }

    // The closing line, which must be the text's last.
    bool Last(std::string_view word)
    {
        // With no further newline the line is the rest of the text, so a missing final '\n' is
        // told apart from a wrong word.
        const size_t end = Text.find('\n', Pos);
        std::string_view line =
            Text.substr(Pos, end == std::string_view::npos ? std::string_view::npos : end - Pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (Pos >= Text.size() || line != word)
            return Bad("应为结尾的“" + std::string(word) + "”");
        // "end" must be followed by exactly one '\n' and nothing else.
        if (end == std::string_view::npos || end + 1 != Text.size())
            return Bad("“" + std::string(word) + "”之后不应再有内容，且该行须以换行结束");
        Pos = Text.size();
        return true;
    }

    // Prefixes the current line count and returns false, so readers can `return Bad(...)`.
    bool Bad(const std::string& what)
    {
        Error = "第 " + std::to_string(Line) + " 行：" + what;
        return false;
    }

    // The message of the first failure; ParseQuantMethod returns it as is.
    std::string Error;

private:
    std::string_view Text;
    size_t Pos = 0;
    int Line = 0;
};

// The sizes a calibration's vectors must have for its analyte, so that a
// prediction from a read file never indexes past them.
std::string CheckCalibration(const TQuantAnalyte& a)
{
    const TQuantCalibration& c = a.Calibration;
    // An uncalibrated analyte has nothing to size-check.
    if (!c.Done)
        return {};
    const size_t n = c.Concentrations.size();
    // At least two standards, and Dof from 1 to n-1.
    if (n < 2 || n > static_cast<size_t>(QuantMaxStandards))
        return "校正结果的标准样品数无效";
    if (c.Dof < 1 || static_cast<size_t>(c.Dof) >= n)
        return "校正结果的自由度无效";
    if (c.CMin > c.CMax)
        return "校正结果的浓度范围无效";
    // One row of MeasureCount values per standard: 5 standards with 3 bands need 15 measures.
    if (c.Measures.size() != n * static_cast<size_t>(c.MeasureCount))
        return "校正结果的测量值个数不符";
    size_t p = 0;
    switch (a.Measure) {
        case EQuantMeasure::Height:
        case EQuantMeasure::Area:
        case EQuantMeasure::Ratio:
            // p is the number of coefficients: an origin fit has 1, a quadratic 3, otherwise 2; a
            // quadratic therefore needs 3 coefficients and a 9-entry covariance.
            p = a.Fit == EQuantFit::Origin ? 1 : a.Fit == EQuantFit::Quadratic ? 3 : 2;
            if (c.MeasureCount != 1)
                return "校正结果的测量值个数不符";
            break;
        case EQuantMeasure::MultiBand:
            // One coefficient per band plus one more.
            p = a.Bands.size() + 1;
            if (c.MeasureCount != static_cast<int>(a.Bands.size()))
                return "校正结果的测量值个数不符";
            break;
        // PLS returns early because its coefficients, covariance and spectra follow other sizes
        // than the p×p rule below.
        case EQuantMeasure::Pls: {
            const size_t m = c.Grid.size();
            const size_t f = static_cast<size_t>(c.Factors);
            if (m < 2 || m > static_cast<size_t>(QuantMaxGrid) || c.Factors < 1 || c.Factors > a.MaxFactors)
                return "PLS 校正结果的网格或因子数无效";
            // Coef holds one entry per grid point plus one, Rotations f·m, Covariance f;
            // RmsecvPerFactor may be longer than Factors but not shorter.
            if (c.Coef.size() != m + 1 || c.MeanSpectrum.size() != m || c.Rotations.size() != f * m ||
                c.Covariance.size() != f || c.RmsecvPerFactor.size() < f || c.MeasureCount != 0)
                return "PLS 校正结果的数据个数不符";
            return {};
        }
    }
    // Band-based calibrations must carry no PLS grid, mean spectrum or rotations.
    if (c.Coef.size() != p || c.Covariance.size() != p * p || !c.Grid.empty() || !c.MeanSpectrum.empty() ||
        !c.Rotations.empty())
        return "校正结果的系数个数不符";
    return {};
}

}  // namespace

// "?" for a value not in the table; ParseQuantMethod would refuse that name.
const char* QuantMeasureName(EQuantMeasure m)
{
    for (const auto& n : MeasureNames)
        if (n.Value == m)
            return n.Name;
    return "?";
}

const char* QuantFitName(EQuantFit f)
{
    for (const auto& n : FitNames)
        if (n.Value == f)
            return n.Name;
    return "?";
}

// Returns the first problem in the order checked, or empty; both the writer and the reader run it,
// so a file is always judged by the same rules as the method in memory.
std::string CheckQuantMethod(const TQuantMethod& m)
{
    if (std::string e = CheckName("方法名称", m.Name); !e.empty())
        return e;
    // One to QuantMaxAnalytes analytes.
    if (m.Analytes.empty() || m.Analytes.size() > static_cast<size_t>(QuantMaxAnalytes))
        return "组分数应为 1 到 " + std::to_string(QuantMaxAnalytes);
    for (const TQuantAnalyte& a : m.Analytes) {
        if (std::string e = CheckName("组分名称", a.Name); !e.empty())
            return e;
        if (std::string e = CheckName("单位", a.Unit); !e.empty())
            return e;
        const std::string who = "组分“" + a.Name + "”：";
        const size_t nb = a.Bands.size();
        // Height and Area need one band, Ratio two, MultiBand 1 to QuantMaxBands, and PLS none but
        // a region of two different finite ends.
        switch (a.Measure) {
            case EQuantMeasure::Height:
            case EQuantMeasure::Area:
                if (nb != 1)
                    return who + "峰高或峰面积需要一个谱带";
                break;
            case EQuantMeasure::Ratio:
                if (nb != 2)
                    return who + "峰高比需要两个谱带";
                break;
            case EQuantMeasure::MultiBand:
                if (nb < 1 || nb > static_cast<size_t>(QuantMaxBands))
                    return who + "多谱带需要 1 到 " + std::to_string(QuantMaxBands) + " 个谱带";
                break;
            case EQuantMeasure::Pls:
                if (nb != 0)
                    return who + "PLS 不用谱带";
                if (!std::isfinite(a.Region.From) || !std::isfinite(a.Region.To) ||
                    a.Region.From == a.Region.To)
                    return who + "PLS 区间无效";
                if (a.MaxFactors < 1 || a.MaxFactors > QuantMaxFactors)
                    return who + "最大因子数应为 1 到 " + std::to_string(QuantMaxFactors);
                break;
        }
        // Each band's two baseline points must differ; the band position itself may equal one of
        // them.
        for (const TQuantBand& b : a.Bands)
            if (!std::isfinite(b.Band) || !std::isfinite(b.Base1) || !std::isfinite(b.Base2) ||
                b.Base1 == b.Base2)
                return who + "谱带或基线点无效（两个基线点须不同）";
        if (a.Excluded.size() > static_cast<size_t>(QuantMaxExcluded))
            return who + "排除区间太多";
        for (const TQuantRange& r : a.Excluded)
            if (!std::isfinite(r.From) || !std::isfinite(r.To))
                return who + "排除区间无效";
        // Zero folds is allowed.
        if (a.Folds < 0 || a.Folds > QuantMaxStandards)
            return who + "交叉验证的组数无效";
        const TQuantCalibration& c = a.Calibration;
        // Calibration results are checked only when Done, since the writer omits them otherwise.
        if (c.Done) {
            const double scalars[] = {c.R2, c.Sec, c.Slope, c.Lod, c.Loq, c.Rmsecv, c.CMin, c.CMax};
            for (double v : scalars)
                if (!std::isfinite(v))
                    return who + "校正结果含有非有限的数值";
            // Every vector must hold only finite numbers; empty ones pass.
            for (const auto* v : {&c.Coef, &c.Covariance, &c.RmsecvPerFactor, &c.Grid, &c.MeanSpectrum,
                                  &c.Rotations, &c.Concentrations, &c.Measures})
                if (!AllFinite(*v))
                    return who + "校正结果含有非有限的数值";
            if (std::string e = CheckCalibration(a); !e.empty())
                return who + e;
        }
    }
    return {};
}

// text changes only on success; the order of lines here must stay the order in which
// ParseQuantMethod reads them.
std::string FormatQuantMethod(const TQuantMethod& m, std::string& text)
{
    if (std::string e = CheckQuantMethod(m); !e.empty())
        return e;
    std::string out;
    out += std::string(Magic) + " " + std::to_string(Version) + "\n";
    PutLine(out, "name", m.Name);
    PutLine(out, "analytes", std::to_string(m.Analytes.size()));
    for (const TQuantAnalyte& a : m.Analytes) {
        PutLine(out, "analyte", a.Name);
        PutLine(out, "unit", a.Unit);
        PutLine(out, "measure", QuantMeasureName(a.Measure));
        PutLine(out, "fit", QuantFitName(a.Fit));
        // The count precedes the band lines so the reader knows how many follow; the excluded
        // ranges work the same way.
        PutLine(out, "bands", std::to_string(a.Bands.size()));
        for (const TQuantBand& b : a.Bands) {
            std::string v;
            PutNumber(v, b.Band);
            v += ' ';
            PutNumber(v, b.Base1);
            v += ' ';
            PutNumber(v, b.Base2);
            PutLine(out, "band", v);
        }
        std::string region;
        PutNumber(region, a.Region.From);
        region += ' ';
        PutNumber(region, a.Region.To);
        PutLine(out, "region", region);
        PutLine(out, "excluded", std::to_string(a.Excluded.size()));
        for (const TQuantRange& r : a.Excluded) {
            std::string v;
            PutNumber(v, r.From);
            v += ' ';
            PutNumber(v, r.To);
            PutLine(out, "exclude", v);
        }
        PutLine(out, "maxfactors", std::to_string(a.MaxFactors));
        PutLine(out, "folds", std::to_string(a.Folds));
        const TQuantCalibration& c = a.Calibration;
        // "0" ends this analyte's lines; the reader reads calibration lines only after "1".
        PutLine(out, "calibrated", c.Done ? "1" : "0");
        if (!c.Done)
            continue;
        PutVector(out, "coef", c.Coef);
        PutVector(out, "covariance", c.Covariance);
        PutNumberLine(out, "r2", c.R2);
        PutNumberLine(out, "sec", c.Sec);
        PutNumberLine(out, "slope", c.Slope);
        PutNumberLine(out, "lod", c.Lod);
        PutNumberLine(out, "loq", c.Loq);
        PutNumberLine(out, "rmsecv", c.Rmsecv);
        PutLine(out, "dof", std::to_string(c.Dof));
        PutLine(out, "factors", std::to_string(c.Factors));
        PutVector(out, "rmsecvperfactor", c.RmsecvPerFactor);
        PutNumberLine(out, "cmin", c.CMin);
        PutNumberLine(out, "cmax", c.CMax);
        PutVector(out, "grid", c.Grid);
        PutVector(out, "meanspectrum", c.MeanSpectrum);
        PutVector(out, "rotations", c.Rotations);
        PutVector(out, "concentrations", c.Concentrations);
        PutLine(out, "measurecount", std::to_string(c.MeasureCount));
        PutVector(out, "measures", c.Measures);
    }
    out += "end\n";
    // Uses the reader's own size limit, so any file written here can be read back; ">> 20" turns
    // bytes into whole MiB for the message.
    if (out.size() > QuantMaxFileBytes)
        return "方法文件将超过 " + std::to_string(QuantMaxFileBytes >> 20) + " MiB 的上限";
    text = std::move(out);
    return {};
}

// Nothing is written when the check or the size limit fails; a nonzero err from WriteFileAtomic is
// turned into text with strerror.
std::string WriteQuantMethod(const TQuantMethod& m, const std::string& path)
{
    std::string text;
    if (std::string e = FormatQuantMethod(m, text); !e.empty())
        return e;
    if (const int err = WriteFileAtomic(path, text.data(), text.size()); err != 0)
        return "无法写入方法文件：" + std::string(std::strerror(err));
    return {};
}

// result is assigned only at the end, so every failure leaves the caller's method unchanged.
std::string ParseQuantMethod(const std::string& text, TQuantMethod& result)
{
    if (text.size() > QuantMaxFileBytes)
        return "方法文件太大（上限 " + std::to_string(QuantMaxFileBytes >> 20) + " MiB）";
    // The first line is handled here; TLineReader gets only what follows it.
    const size_t firstEnd = text.find('\n');
    std::string_view first =
        std::string_view(text).substr(0, firstEnd == std::string::npos ? text.size() : firstEnd);
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    // The comparisons run in this order so that first[Magic.size()] is read only once the line is
    // at least two bytes longer than the magic word, as in "ZQ735-QUANT-METHOD 1".
    if (first.substr(0, Magic.size()) != Magic || first.size() < Magic.size() + 2 ||
        first[Magic.size()] != ' ')
        return "不是 ZQ735 定量方法文件";
    int version = 0;
    const std::string_view vtext = first.substr(Magic.size() + 1);
    const auto vr = std::from_chars(vtext.data(), vtext.data() + vtext.size(), version);
    if (vr.ec != std::errc() || vr.ptr != vtext.data() + vtext.size())
        return "定量方法文件的版本号无效";
    if (version != Version)
        return "不支持的定量方法文件版本 " + std::string(vtext) + "（本程序读版本 " +
               std::to_string(Version) + "）";
    // Checked after the version, so a valid first line without anything after it is reported as
    // truncation.
    if (firstEnd == std::string::npos)
        return "文件不完整：只有第一行";

    TLineReader r(std::string_view(text).substr(firstEnd + 1));
    TQuantMethod m;
    int analytes = 0;
    // The analyte count is bounded before the loop, so the loop is too.
    if (!r.Text_("name", m.Name) || !r.Int("analytes", 1, QuantMaxAnalytes, analytes))
        return r.Error;
    for (int ai = 0; ai < analytes; ++ai) {
        TQuantAnalyte a;
        std::string measure, fit;
        int bands = 0, excluded = 0, calibrated = 0;
        std::vector<double> v;
        if (!r.Text_("analyte", a.Name) || !r.Text_("unit", a.Unit) || !r.Text_("measure", measure) ||
            !r.Text_("fit", fit))
            return r.Error;
        // The name must match a table entry exactly; otherwise the file is refused.
        bool known = false;
        for (const auto& n : MeasureNames)
            if (measure == n.Name)
                a.Measure = n.Value, known = true;
        if (!known)
            return "未知的测量方式“" + measure + "”";
        known = false;
        for (const auto& n : FitNames)
            if (fit == n.Name)
                a.Fit = n.Value, known = true;
        if (!known)
            return "未知的拟合方式“" + fit + "”";
        if (!r.Int("bands", 0, QuantMaxBands, bands))
            return r.Error;
        // The band count is bounded by Int, and Fixed clears v before each read, so v holds only
        // this line's numbers.
        for (int b = 0; b < bands; ++b) {
            if (!r.Fixed("band", 3, v))
                return r.Error;
            // Fixed guarantees exactly three numbers, so v[0] to v[2] exist.
            a.Bands.push_back({v[0], v[1], v[2]});
        }
        if (!r.Fixed("region", 2, v))
            return r.Error;
        a.Region = {v[0], v[1]};
        if (!r.Int("excluded", 0, QuantMaxExcluded, excluded))
            return r.Error;
        for (int e = 0; e < excluded; ++e) {
            if (!r.Fixed("exclude", 2, v))
                return r.Error;
            a.Excluded.push_back({v[0], v[1]});
        }
        // maxfactors must be at least 1 even for band-based measures.
        if (!r.Int("maxfactors", 1, QuantMaxFactors, a.MaxFactors) ||
            !r.Int("folds", 0, QuantMaxStandards, a.Folds) || !r.Int("calibrated", 0, 1, calibrated))
            return r.Error;
        if (calibrated == 1) {
            TQuantCalibration& c = a.Calibration;
            c.Done = true;
            // These caps come only from the constants, so no vector grows unbounded;
            // CheckQuantMethod later checks the exact sizes against the analyte.
            const size_t maxVec = static_cast<size_t>(QuantMaxGrid) + 1;
            const size_t maxCov = static_cast<size_t>(QuantMaxBands + 1) * (QuantMaxBands + 1);
            const size_t maxRot = static_cast<size_t>(QuantMaxGrid) * QuantMaxFactors;
            const size_t maxMeasures = static_cast<size_t>(QuantMaxStandards) * QuantMaxBands;
            if (!r.Vector("coef", maxVec, c.Coef) || !r.Vector("covariance", maxCov, c.Covariance) ||
                !r.Number("r2", c.R2) || !r.Number("sec", c.Sec) || !r.Number("slope", c.Slope) ||
                !r.Number("lod", c.Lod) || !r.Number("loq", c.Loq) || !r.Number("rmsecv", c.Rmsecv) ||
                !r.Int("dof", 0, QuantMaxStandards, c.Dof) ||
                !r.Int("factors", 0, QuantMaxFactors, c.Factors) ||
                !r.Vector("rmsecvperfactor", QuantMaxFactors, c.RmsecvPerFactor) ||
                !r.Number("cmin", c.CMin) || !r.Number("cmax", c.CMax) ||
                !r.Vector("grid", QuantMaxGrid, c.Grid) ||
                !r.Vector("meanspectrum", QuantMaxGrid, c.MeanSpectrum) ||
                !r.Vector("rotations", maxRot, c.Rotations) ||
                !r.Vector("concentrations", QuantMaxStandards, c.Concentrations) ||
                !r.Int("measurecount", 0, QuantMaxBands, c.MeasureCount) ||
                !r.Vector("measures", maxMeasures, c.Measures))
                return r.Error;
        }
        m.Analytes.push_back(std::move(a));
    }
    // "end" must close the text with nothing after it.
    if (!r.Last("end"))
        return r.Error;
    // The full check, including CheckCalibration, runs on the parsed method before it replaces
    // result.
    if (std::string e = CheckQuantMethod(m); !e.empty())
        return "方法文件的内容无效：" + e;
    result = std::move(m);
    return {};
}

std::string ReadQuantMethod(const std::string& path, TQuantMethod& m)
{
    std::vector<uint8_t> bytes;
    // The size limit is passed to the read; EFBIG gets the same message as ParseQuantMethod's own
    // size check.
    if (const int err = ReadRegularFile(path, QuantMaxFileBytes, bytes); err != 0) {
        if (err == EFBIG)
            return "方法文件太大（上限 " + std::to_string(QuantMaxFileBytes >> 20) + " MiB）";
        return "无法读取方法文件：" + std::string(std::strerror(err));
    }
    return ParseQuantMethod(std::string(bytes.begin(), bytes.end()), m);
}

namespace {

// Always returns at least one part: n separators give n+1 parts, so "a,,b" gives "a", "", "b" and
// an empty text one empty part.
std::vector<std::string> SplitText(const std::string& s, char by)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t end = s.find(by, begin);
        parts.push_back(s.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// A decimal number of the C locale, blanks around it allowed; no "inf", "nan", hex.
bool MeasureNumber(std::string s, double& v)
{
    // Only spaces are trimmed; e is valid whenever b is.
    const size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    if (b == std::string::npos)
        return false;
    s = s.substr(b, e - b + 1);
    const char* first = s.data();
    const char* const last = first + s.size();
    // One leading '+' is skipped because from_chars does not accept it.
    if (*first == '+')
        ++first;
    double d = 0;
    // chars_format::general refuses hex; finiteness refuses "inf" and "nan". Example: " +12.5 "
    // becomes "12.5" and gives 12.5; v is untouched on failure.
    const auto [end, ec] = std::from_chars(first, last, d, std::chars_format::general);
    if (first == last || ec != std::errc() || end != last || !std::isfinite(d))
        return false;
    v = d;
    return true;
}

// The same round-trip text as PutNumber, used for the operator's measure texts.
std::string Shortest(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

// Any bad part empties out and returns false; an empty text gives one empty part and so fails.
// Example: "1650, 1700,1600" gives three numbers.
bool ParseQuantNumbers(const std::string& text, std::vector<double>& out)
{
    out.clear();
    for (const std::string& p : SplitText(text, ',')) {
        double v = 0;
        if (!MeasureNumber(p, v)) {
            out.clear();
            return false;
        }
        out.push_back(v);
    }
    return true;
}

bool ParseQuantRange(const std::string& text, TQuantRange& r)
{
    // The second number may not start with '-': ranges are positive wavenumbers.
    const size_t dash = text.find('-', 1);
    // Splits at the first '-' after the first character, so "4000-400" gives From 4000 and To 400;
    // From may already be set when To fails, which is why ParseQuantMeasure writes into a copy.
    return dash != std::string::npos && MeasureNumber(text.substr(0, dash), r.From) &&
           MeasureNumber(text.substr(dash + 1), r.To);
}

std::string ParseQuantMeasure(EQuantMeasure measure, const std::string& text, TQuantAnalyte& a)
{
    // Works on a copy, so a changes only when the whole text parses; Region and Excluded are kept
    // for band measures.
    TQuantAnalyte out = a;
    out.Measure = measure;
    out.Bands.clear();
    std::vector<double> n;
    bool ok = true;
    switch (measure) {
        case EQuantMeasure::Height:
            ok = ParseQuantNumbers(text, n) && n.size() == 3;
            if (ok)
                out.Bands = {{n[0], n[1], n[2]}};
            break;
        case EQuantMeasure::Area:
            ok = ParseQuantNumbers(text, n) && n.size() == 2;
            // The two numbers are the baseline ends and the band is their midpoint: "1700,1600"
            // gives band 1650.
            if (ok)
                out.Bands = {{(n[0] + n[1]) / 2, n[0], n[1]}};
            break;
        case EQuantMeasure::Ratio:
        case EQuantMeasure::MultiBand:
            // Triples separated by '/', e.g. "1650,1700,1600/1540,1560,1500"; once ok turns false
            // it stays false, and the band count is capped at QuantMaxBands.
            for (const std::string& p : SplitText(text, '/')) {
                ok = ok && ParseQuantNumbers(p, n) && n.size() == 3 && out.Bands.size() < QuantMaxBands;
                if (ok)
                    out.Bands.push_back({n[0], n[1], n[2]});
            }
            ok = ok && (measure == EQuantMeasure::MultiBand || out.Bands.size() == 2);
            break;
        case EQuantMeasure::Pls: {
            const std::vector<std::string> parts = SplitText(text, ';');
            // parts[0] always exists because SplitText returns at least one part; it is the region
            // and the remaining parts are excluded ranges.
            ok = ParseQuantRange(parts[0], out.Region) && parts.size() <= QuantMaxExcluded + 1u;
            out.Excluded.clear();
            for (size_t i = 1; ok && i < parts.size(); ++i) {
                TQuantRange r;
                ok = ParseQuantRange(parts[i], r);
                out.Excluded.push_back(r);
            }
            break;
        }
    }
    // The message repeats the operator's text and the form expected for the measure.
    if (!ok)
        return "“" + text + "”不是" +
               (measure == EQuantMeasure::Pls ? "“起-止;除去起-止…”" : "“谱带,基线点1,基线点2”") + "的形式";
    a = std::move(out);
    return {};
}

// Writes the text ParseQuantMeasure reads back to the same analyte; Area gives only the two
// baseline points, since the parser derives the band from them.
std::string FormatQuantMeasure(const TQuantAnalyte& a)
{
    const auto band = [](const TQuantBand& b) {
        return Shortest(b.Band) + "," + Shortest(b.Base1) + "," + Shortest(b.Base2);
    };
    std::string t;
    switch (a.Measure) {
        case EQuantMeasure::Height:
        case EQuantMeasure::Ratio:
        case EQuantMeasure::MultiBand:
            for (size_t i = 0; i < a.Bands.size(); ++i)
                t += (i ? "/" : "") + band(a.Bands[i]);
            return t;
        case EQuantMeasure::Area:
            // An analyte without bands gives an empty text.
            return a.Bands.empty() ? t : Shortest(a.Bands[0].Base1) + "," + Shortest(a.Bands[0].Base2);
        case EQuantMeasure::Pls:
            t = Shortest(a.Region.From) + "-" + Shortest(a.Region.To);
            for (const TQuantRange& r : a.Excluded)
                t += ";" + Shortest(r.From) + "-" + Shortest(r.To);
            return t;
    }
    // Reached only for a value outside the enumerators.
    return t;
}
