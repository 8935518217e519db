/*
 * Keeps the qualification history as a CSV file. HistoryRows flattens one TQualificationResult
 * into a row per band and per resolution check, FormatQualificationHistory writes rows under a
 * fixed header, and ParseQualificationHistory reads them back field by field, refusing the whole
 * text at its first bad line. AppendQualificationHistory ties these together: it reads the whole
 * file, adds the new rows, formats all of them and replaces the file in one write. BandDrifts then
 * groups the band rows by reference to show how each position moved across runs.
 */
#include "qualify/QualificationHistory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "fileio/AtomicFile.h"
#include "fileio/RegularFile.h"

namespace {

// The first line must match this exactly, byte for byte; it is the only check that a text is a
// history at all.
constexpr std::string_view kHeader = "日期,来源,总结论,项目,参考,测得,偏差,限度,结果";
constexpr std::string_view kPass = "合格";
constexpr std::string_view kFail = "不合格";
constexpr std::string_view kBand = "波数";
constexpr std::string_view kResolution = "分辨率";

std::string Num(double v, int decimals)
{
    // Room for any finite double written out in full.
    char buf[400];
    // Always the given number of decimals, rounded, with the C decimal point: 3060.1234 with 3
    // decimals becomes "3060.123", so a value read back can differ from the one held before
    // writing.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string Field(const std::string& s)
{
    // Only commas and quotes force quoting. Inside the quotes each quote is doubled, so a"b
    // becomes "a""b", which SplitCsv turns back into a"b.
    if (s.find_first_of(",\"") == std::string::npos)
        return s;
    std::string q = "\"";
    for (const char c : s) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

// The fields of one line; false on a quote left open or text after a closing quote.
bool SplitCsv(std::string_view line, std::vector<std::string>& fields)
{
    fields.clear();
    std::string cur;
    size_t i = 0;
    for (;;) {
        cur.clear();
        // A field that opens with a quote runs to the next lone quote; a doubled quote inside it
        // stands for one quote.
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                if (i >= line.size())
                    return false;
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        cur += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cur += line[i++];
            }
            // After the closing quote only a comma or the line's end may follow, so "ab"c is
            // refused.
            if (i < line.size() && line[i] != ',')
                return false;
        } else {
            // An unquoted field is taken as it stands up to the next comma, quotes included.
            while (i < line.size() && line[i] != ',')
                cur += line[i++];
        }
        fields.push_back(cur);
        // A comma at the very end leaves one more pass, which pushes an empty last field: "a,"
        // gives two fields, "a" and "". An empty line gives one empty field.
        if (i >= line.size())
            return true;
        ++i;  // the comma
    }
}

// No figure of a qualification comes near this: a larger one is no history's.
constexpr double kMaxFigure = 1e6;

bool Number(const std::string& s, double& v)
{
    double d = 0;
    // The fixed format admits no exponent, so "1e3" stops after "1" and fails the end check. NaN
    // and infinity both fail the negated comparison with kMaxFigure, as does any magnitude above
    // it.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::fixed);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !(std::fabs(d) <= kMaxFigure))
        return false;
    v = d;
    return true;
}

bool IsDate(const std::string& s)
{
    // Only the shape is checked, a digit at each d and the exact separator elsewhere, so any
    // digits pass, a month of 13 included.
    static constexpr std::string_view pattern = "dddd-dd-dd dd:dd:dd";
    if (s.size() != pattern.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (pattern[i] == 'd' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != pattern[i])
            return false;
    return true;
}

bool Verdict(const std::string& s, bool& pass)
{
    // Exactly one of the two words, with no spaces around it; pass is left unchanged when this
    // returns false.
    if (s != kPass && s != kFail)
        return false;
    pass = s == kPass;
    return true;
}

}  // namespace

std::vector<THistoryRow> HistoryRows(const TQualificationResult& result, const std::string& date,
                                     const std::string& source)
{
    // A line ending in the source would split the row.
    std::string src = source;
    std::replace_if(
        src.begin(), src.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::vector<THistoryRow> rows;
    for (const TBandResult& b : result.Bands) {
        // Found and Deviation stay empty for a band not found, and both fields are then written
        // empty.
        THistoryRow r{date, src, result.Pass,      true,  FormatWavenumber(b.Band.Reference),
                      {},   {},  b.Band.Tolerance, b.Pass};
        if (b.Found) {
            r.Found = *b.Found;
            r.Deviation = b.Deviation;
        }
        rows.push_back(r);
    }
    for (const TResolutionResult& c : result.Resolution) {
        THistoryRow r{date,
                      src,
                      result.Pass,
                      false,
                      FormatWavenumber(c.Check.MaxAt) + "/" + FormatWavenumber(c.Check.MinAt),
                      {},
                      {},
                      c.Check.MinDifference,
                      c.Pass};
        // A resolution row records the %T difference as Found only when both extremes were read,
        // and never a Deviation; its Limit is the least difference.
        if (c.MaxT && c.MinT)
            r.Found = c.Difference;
        rows.push_back(r);
    }
    return rows;
}

bool ParseQualificationHistory(std::string_view text, std::vector<THistoryRow>& out, std::string& error)
{
    // Checked before splitting, so text from any caller is bounded as ReadQualificationHistory
    // bounds a file.
    if (text.size() > kMaxQualificationHistoryBytes) {
        error = "性能验证记录文件过大";
        return false;
    }
    std::vector<THistoryRow> rows;
    std::vector<std::string> f;
    int lineNo = 0;
    size_t pos = 0;
    auto fail = [&](const std::string& what) {
        error = "性能验证记录第 " + std::to_string(lineNo) + " 行: " + what;
        return false;
    };
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // pos moves past the newline. A last line without one ends at the text's end, and a text
        // ending in a newline makes no extra empty line.
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxQualificationHistoryLine)
            return fail("行过长");
        if (lineNo == 1) {
            if (line != kHeader)
                return fail("不是性能验证记录（表头不符）");
            continue;
        }
        // Blank lines after the header are skipped but still counted, so errors name the line as
        // an editor numbers it.
        if (line.empty())
            continue;
        if (!SplitCsv(line, f) || f.size() != 9)
            return fail("应有 9 个字段");
        THistoryRow r;
        r.Date = f[0];
        r.Source = f[1];
        r.Reference = f[4];
        double d = 0;
        if (!IsDate(f[0]))
            return fail("日期 \"" + f[0].substr(0, 40) + "\" 无效");
        if (!Verdict(f[2], r.RunPass) || !Verdict(f[8], r.Pass))
            return fail("结论应为 合格 或 不合格");
        if (f[3] != kBand && f[3] != kResolution)
            return fail("项目应为 波数 或 分辨率");
        r.Band = f[3] == kBand;
        // The reference is kept as text, never parsed, and BandDrifts groups on that exact string;
        // only emptiness and a 64-byte bound are checked.
        if (r.Reference.empty() || r.Reference.size() > 64)
            return fail("参考值无效");
        if (!f[5].empty()) {
            if (!Number(f[5], d))
                return fail("测得值不是有效的数字");
            r.Found = d;
        }
        if (!f[6].empty()) {
            if (!Number(f[6], d))
                return fail("偏差不是有效的数字");
            r.Deviation = d;
        }
        // Unlike Found and Deviation, the limit may not be empty.
        if (!Number(f[7], r.Limit))
            return fail("限度不是有效的数字");
        rows.push_back(std::move(r));
    }
    // lineNo is 0 only for empty text; a file holding just the header parses to no rows.
    if (lineNo == 0) {
        error = "性能验证记录为空";
        return false;
    }
    // out is written only on success, so the caller's rows survive a failed parse.
    out = std::move(rows);
    return true;
}

bool ReadQualificationHistory(const std::string& path, std::vector<THistoryRow>& out, std::string& error)
{
    std::vector<uint8_t> bytes;
    const int e = ReadRegularFile(path, kMaxQualificationHistoryBytes, bytes);
    // ReadRegularFile returns an errno value, 0 on success. A missing file is no error and yields
    // no rows.
    if (e == ENOENT) {
        out.clear();
        return true;
    }
    if (e != 0) {
        error =
            e == EFBIG ? "性能验证记录文件过大" : std::string("无法读取性能验证记录: ") + std::strerror(e);
        return false;
    }
    return ParseQualificationHistory(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out, error);
}

std::string FormatQualificationHistory(const std::vector<THistoryRow>& rows)
{
    std::string s(kHeader);
    s += "\n";
    for (const THistoryRow& r : rows) {
        // Band positions get three decimals and resolution differences two; deviations three,
        // limits two. An empty optional leaves an empty field, which ParseQualificationHistory
        // accepts.
        s += Field(r.Date) + "," + Field(r.Source) + "," + std::string(r.RunPass ? kPass : kFail) + "," +
             std::string(r.Band ? kBand : kResolution) + "," + Field(r.Reference) + "," +
             (r.Found ? Num(*r.Found, r.Band ? 3 : 2) : "") + "," +
             (r.Deviation ? Num(*r.Deviation, 3) : "") + "," + Num(r.Limit, 2) + "," +
             std::string(r.Pass ? kPass : kFail) + "\n";
    }
    return s;
}

bool AppendQualificationHistory(const std::string& path, const std::vector<THistoryRow>& rows,
                                std::string& error)
{
    std::vector<THistoryRow> all;
    // The whole history is read first; if it does not parse, the function returns before any
    // write, so the file stays as it is.
    if (!ReadQualificationHistory(path, all, error))
        return false;
    all.insert(all.end(), rows.begin(), rows.end());
    const std::string s = FormatQualificationHistory(all);
    // The same cap the reader applies: a larger file would be refused by the next read, so the
    // rows are not added.
    if (s.size() > kMaxQualificationHistoryBytes) {
        error = "性能验证记录已满，请先移走 " + path;
        return false;
    }
    if (const int e = WriteFileAtomic(path, s.data(), s.size()); e != 0) {
        error = "无法写入性能验证记录 " + path + ": " + std::strerror(e);
        return false;
    }
    return true;
}

std::vector<TBandDrift> BandDrifts(const std::vector<THistoryRow>& rows)
{
    std::vector<TBandDrift> out;
    for (const THistoryRow& r : rows) {
        if (!r.Band || !r.Found)
            continue;
        // Bands are grouped by their reference text in order of first appearance.
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const TBandDrift& d) { return d.Reference == r.Reference; });
        if (it == out.end()) {
            out.push_back({r.Reference, {}, 0.0});
            // Each group gets its first position just below, so Found is never empty and front and
            // back are valid in the loop that follows.
            it = out.end() - 1;
        }
        it->Found.emplace_back(r.Date, *r.Found);
    }
    for (TBandDrift& d : out) {
        // Dates of this form sort as text; runs of one moment keep their order.
        std::stable_sort(d.Found.begin(), d.Found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // One run gives a drift of 0. For example, 3060.12 in the oldest run and 3060.40 in the
        // newest give 0.28.
        d.Drift = d.Found.back().second - d.Found.front().second;
    }
    return out;
}
