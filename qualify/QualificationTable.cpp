/*
 * Reads and writes the editable reference table as line-based text: a header word with a version
 * number, then one "band" or "resolution" line per entry, each a keyword followed by numbers.
 * ParseQualificationTable checks every line's word count and ranges and rejects the whole text at
 * its first bad line, naming that line. ReadQualificationTable loads a file through it.
 * FormatQualificationTable writes the same form, and WriteQualificationTable stores that text in
 * one step.
 */
#include "qualify/QualificationTable.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "fileio/AtomicFile.h"
#include "fileio/RegularFile.h"

namespace {

constexpr std::string_view kMagic = "ZQ735-QUALIFY";

// Splits on spaces and tabs only, skipping runs of them, so leading, trailing and repeated blanks
// yield no empty words.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> w;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            w.push_back(line.substr(start, i - start));
    }
    return w;
}

bool Number(std::string_view s, double& v)
{
    double d = 0;
    // The fixed format admits no exponent, so "1e3" fails the end check; NaN and infinity are
    // refused by isfinite.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d, std::chars_format::fixed);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(d))
        return false;
    v = d;
    return true;
}

std::string At(int line, const std::string& what)
{
    return "第 " + std::to_string(line) + " 行: " + what;
}

}  // namespace

bool ParseQualificationTable(std::string_view text, TQualificationTable& out, std::string& error)
{
    if (text.size() > kMaxQualificationTableBytes) {
        error = "参考表文件过大";
        return false;
    }
    TQualificationTable t;
    bool headed = false;
    int lineNo = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxQualificationTableLine) {
            error = At(lineNo, "行过长");
            return false;
        }
        if (line.find('\0') != std::string_view::npos) {
            error = At(lineNo, "含有非文本字符");
            return false;
        }
        const std::vector<std::string_view> w = Words(line);
        // A line whose first word starts with '#' is a comment, before the header too; a blank
        // line is skipped the same way, and front() is safe since Words never yields an empty
        // word.
        if (w.empty() || w[0].front() == '#')
            continue;
        if (!headed) {
            double version = 0;
            // The version must be a whole number: "1.0" passes as 1, while "1.5" is reported as
            // not a table.
            if (w.size() != 2 || w[0] != kMagic || !Number(w[1], version) || version != std::floor(version)) {
                error = At(lineNo, "不是仪器性能验证参考表（应以 \"ZQ735-QUALIFY 1\" 开始）");
                return false;
            }
            if (version != kQualificationTableVersion) {
                error = At(lineNo, "参考表版本 " + std::string(w[1]) + " 不受支持");
                return false;
            }
            headed = true;
            continue;
        }
        // Every word after the keyword must be a number before the keyword is looked at, so "foo
        // x" reports x as not a number rather than foo as unknown.
        std::vector<double> v;
        for (size_t i = 1; i < w.size(); ++i) {
            double d = 0;
            if (!Number(w[i], d)) {
                error = At(lineNo, "\"" + std::string(w[i].substr(0, 40)) + "\" 不是数字");
                return false;
            }
            v.push_back(d);
        }
        auto inRange = [](double d, double lo, double hi) { return d >= lo && d <= hi; };
        if (w[0] == "band") {
            if (v.size() != 3) {
                error = At(lineNo, "band 行应有参考波数、允差和搜索半宽三个数");
                return false;
            }
            // The reference must lie in 400 to 4000 inclusive. Tolerance and window must be above
            // zero, so 0 is refused, while 50 and 100 are allowed.
            if (!inRange(v[0], 400, 4000) || !(v[1] > 0 && v[1] <= 50) || !(v[2] > 0 && v[2] <= 100)) {
                error =
                    At(lineNo, "参考波数应在 400 - 4000 cm-1，允差在 0 - 50 cm-1，搜索半宽在 0 - 100 cm-1");
                return false;
            }
            // The limit is checked before adding, so the band that reaches kMaxQualificationBands
            // is accepted and the one after it refused.
            if (t.Bands.size() >= kMaxQualificationBands) {
                error = At(lineNo, "谱带过多（最多 " + std::to_string(kMaxQualificationBands) + " 条）");
                return false;
            }
            t.Bands.push_back({v[0], v[1], v[2]});
        } else if (w[0] == "resolution") {
            if (v.size() != 4) {
                error = At(lineNo, "resolution 行应有极大处、极小处、最小差值和搜索半宽四个数");
                return false;
            }
            // Both positions must lie in 400 to 4000 and the difference in 0 to 100 inclusive; the
            // window must be above zero and at most 100.
            if (!inRange(v[0], 400, 4000) || !inRange(v[1], 400, 4000) || !inRange(v[2], 0, 100) ||
                !(v[3] > 0 && v[3] <= 100)) {
                error = At(lineNo, "波数应在 400 - 4000 cm-1，差值在 0 - 100 %T，搜索半宽在 0 - 100 cm-1");
                return false;
            }
            if (t.Resolution.size() >= kMaxQualificationResolutionChecks) {
                error = At(lineNo, "分辨率检查过多（最多 " +
                                       std::to_string(kMaxQualificationResolutionChecks) + " 项）");
                return false;
            }
            t.Resolution.push_back({v[0], v[1], v[2], v[3]});
        } else {
            error = At(lineNo, "未知的行 \"" + std::string(w[0].substr(0, 40)) + "\"");
            return false;
        }
    }
    // headed stays false for empty text and also for text holding only comments and blank lines.
    if (!headed) {
        error = "不是仪器性能验证参考表（文件为空）";
        return false;
    }
    // At least one band is required; resolution checks may be absent.
    if (t.Bands.empty()) {
        error = "参考表中没有谱带";
        return false;
    }
    out = std::move(t);
    return true;
}

bool ReadQualificationTable(const std::string& path, TQualificationTable& out, std::string& error)
{
    std::vector<uint8_t> bytes;
    // Unlike the history, a missing file is an error here.
    if (const int e = ReadRegularFile(path, kMaxQualificationTableBytes, bytes); e != 0) {
        error = e == EFBIG ? "参考表文件过大" : std::string("无法读取: ") + std::strerror(e);
        return false;
    }
    return ParseQualificationTable(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), out, error);
}

std::string FormatQualificationTable(const TQualificationTable& table)
{
    std::string s =
        "# 仪器性能验证参考表（聚苯乙烯薄膜）\n"
        "# band 参考波数 允差 搜索半宽（cm-1）\n"
        "# resolution 透过率极大处 极小处（cm-1） 最小差值（%T） 搜索半宽（cm-1）\n";
    // The header follows the comment lines, which the parser skips, so this text reads back.
    s += std::string(kMagic) + " " + std::to_string(kQualificationTableVersion) + "\n";
    // The shortest text that reads back as the same number, in the C form.
    auto num = [](double v) {
        char buf[64];
        // With no precision given, to_chars writes the shortest fixed form, so 2849.5 stays
        // "2849.5" and 1.0 becomes "1".
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        return std::string(buf, r.ptr);
    };
    for (const TReferenceBand& b : table.Bands)
        s += "band " + num(b.Reference) + " " + num(b.Tolerance) + " " + num(b.Window) + "\n";
    for (const TResolutionCheck& c : table.Resolution)
        s += "resolution " + num(c.MaxAt) + " " + num(c.MinAt) + " " + num(c.MinDifference) + " " +
             num(c.Window) + "\n";
    return s;
}

int WriteQualificationTable(const std::string& path, const TQualificationTable& table)
{
    const std::string s = FormatQualificationTable(table);
    // Returns WriteFileAtomic's result unchanged, for the text FormatQualificationTable gives.
    return WriteFileAtomic(path, s.data(), s.size());
}
