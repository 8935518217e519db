// JCAMP-DX reader. The whole text is walked once for its blocks and labels,
// marking where each table's lines lie; a table is decoded when its block
// ends (the file's labels may follow the table), against the counts its block
// announces and never beyond MaxSpectrumPoints, so no count from the file
// sizes an allocation beyond that.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "document/ScanDate.h"
#include "formats/Jcamp.h"
#include "formats/TextLines.h"
#include "text/GbkText.h"

namespace {

// This is the longest label value kept, continuation lines included. A longer value is cut to this
// length, and continuation text that would pass it is dropped.
constexpr std::size_t MaxLabelValue = 4096;

std::string At(std::size_t line)
{
    return "line " + std::to_string(line) + ": ";
}

// "##DATA TYPE" and "##DATATYPE", "##X_UNITS" and "##XUNITS" name the same label.
std::string NormalName(std::string_view s)
{
    // "X_UNITS" and "x units" both become "XUNITS", and "1/CM" becomes "1CM"; AxisOf relies on the
    // latter.
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '-' && c != '/' && c != '_' && c != '\t')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Upper(std::string_view s)
{
    std::string out(Trim(s));
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string StripComment(std::string_view line, std::size_t from)
{
    // Everything from the first "$$" at or after `from` is a comment; what is left is trimmed.
    const std::size_t c = line.find("$$", from);
    return std::string(Trim(c == std::string_view::npos ? line : line.substr(0, c)));
}

// Abs is a plain or SQZ value, Dif a difference from the last value, Dup a repeat count, and
// Missing a '?'.
enum class TKind { Abs, Dif, Dup, Missing };

struct TToken {
    TKind Kind;
    double Value;
};

// Maps a JCAMP-DX compression character to its leading digit and kind. '@' and 'A'..'I' are SQZ 0
// to 9 ('a'..'i' negative), '%' and 'J'..'R' are DIF 0 to 9 ('j'..'r' negative), and 'S'..'Z' and
// 's' are DUP 1 to 9. 100 means no such character, as it lies outside every digit.
int PseudoDigit(char c, TKind& kind)
{
    if (c == '@') {
        kind = TKind::Abs;
        return 0;
    }
    if (c >= 'A' && c <= 'I') {
        kind = TKind::Abs;
        return c - 'A' + 1;
    }
    if (c >= 'a' && c <= 'i') {
        kind = TKind::Abs;
        return -(c - 'a' + 1);
    }
    if (c == '%') {
        kind = TKind::Dif;
        return 0;
    }
    if (c >= 'J' && c <= 'R') {
        kind = TKind::Dif;
        return c - 'J' + 1;
    }
    if (c >= 'j' && c <= 'r') {
        kind = TKind::Dif;
        return -(c - 'j' + 1);
    }
    if (c >= 'S' && c <= 'Z') {
        kind = TKind::Dup;
        return c - 'S' + 1;
    }
    if (c == 's') {
        kind = TKind::Dup;
        return 9;
    }
    return 100;
}

// Splits one table line into values, with blanks, commas and semicolons as separators. A
// compressed token has its leading character turned into a signed digit, with the digits after it
// appended: "A12" reads 112, "j3" is a difference of -13, and "U" a repeat count of 3.
bool Tokenize(std::string_view s, std::size_t line, std::vector<TToken>& out, std::string& error)
{
    out.clear();
    std::size_t i = 0;
    auto digits = [&](std::size_t j) {
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
            ++j;
        return j;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == ',' || c == ';') {
            ++i;
            continue;
        }
        if (c == '?') {
            out.push_back({TKind::Missing, 0.0});
            ++i;
            continue;
        }
        std::string number;
        TKind kind = TKind::Abs;
        std::size_t j;
        if (c == '+' || c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
            // A sign alone, or a dot without digits, is refused below rather than read as zero.
            j = (c == '+' || c == '-') ? i + 1 : i;
            std::size_t k = digits(j);
            bool any = k > j;
            if (k < s.size() && s[k] == '.') {
                const std::size_t f = digits(k + 1);
                any = any || f > k + 1;
                k = f;
            }
            if (!any) {
                error = At(line) + "'" + std::string(s.substr(i, k + 1 - i)) + "' is not a number";
                return false;
            }
            // An exponent is taken only as E or e followed by a sign and a digit. Any other letter
            // ends the number and starts the next token.
            if (k + 2 < s.size() + 0 && (s[k] == 'E' || s[k] == 'e') &&
                (s[k + 1] == '+' || s[k + 1] == '-') && std::isdigit(static_cast<unsigned char>(s[k + 2])))
                k = digits(k + 2);
            number.assign(s.substr(i, k - i));
            j = k;
        } else {
            const int d = PseudoDigit(c, kind);
            if (d == 100) {
                error = At(line) + "unexpected character '" + std::string(1, c) + "' in the data table";
                return false;
            }
            j = digits(i + 1);
            if (j < s.size() && s[j] == '.')
                j = digits(j + 1);
            // A dot inside a compressed token is kept, so "A.5" reads 1.5.
            number =
                (d < 0 ? "-" : "") + std::to_string(std::abs(d)) + std::string(s.substr(i + 1, j - i - 1));
        }
        const double v = std::strtod(number.c_str(), nullptr);
        // A repeat count must be a whole number from 1 to 1e7. A DUP of 1 adds nothing; a larger
        // count adds count - 1 copies.
        if (!std::isfinite(v) || (kind == TKind::Dup && (v < 1 || v != std::floor(v) || v > 1e7))) {
            error = At(line) + "'" + std::string(s.substr(i, j - i)) + "' is out of range";
            return false;
        }
        out.push_back({kind, v});
        i = j;
    }
    return true;
}

bool ParseReal(std::string_view text, double& v)
{
    const std::string s(Trim(text));
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // The whole trimmed text must be one finite number, so "12 cm" and "inf" both return false.
    return !s.empty() && end != s.c_str() && Trim(std::string_view(end)).empty() && std::isfinite(v);
}

std::string Num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

struct TLabel {
    std::string Name;  // normalised
    std::string Value;
    std::size_t Line;
};

enum class TForm {
    Ordinates,  // (X++(Y..Y)): ordinates on the abscissas FIRSTX..LASTX
    Pairs,      // (XY..XY): each point with its abscissa
};

// A data table. Its lines are only marked while the file is walked and
// decoded when its block ends, so that the labels it depends on may stand
// before or after it.
struct TTable {
    TForm Form = TForm::Ordinates;
    std::size_t Line = 0;          // line of the table's label
    // These are byte offsets into FText: From is the end of the label's line, and To is the start
    // of the line that closed the table, or the end of the text.
    std::size_t From = 0, To = 0;  // the bytes of the text holding its lines
    std::size_t EndLine = 0;       // the line that ended it
    // Delta is the announced step (LASTX - FIRSTX) / (NPOINTS - 1), or 0 for a single point; XAt
    // works from the count of values instead.
    double FirstX = 0, LastX = 0, XFactor = 1, YFactor = 1, Delta = 0;
    std::size_t Points = 0;  // announced; for pairs 0 when ##NPOINTS= is not given
    std::vector<double> X;   // pairs: abscissas as written, before XFACTOR
    std::vector<double> Y;   // as written, before YFACTOR
    // (index of the first value completed on a line, that line); one entry
    // per line that completed a value, so never more than the values.
    std::vector<std::pair<std::size_t, std::size_t>> Rows;
    // Set when the last line ended on a difference, so the next line may open with a check value.
    bool EndsOnDif = false;
    bool HaveLast = false;  // a value to continue differences from
    double Last = 0.0;
    bool HavePendingX = false;  // pairs: an abscissa waiting for its ordinate
    double PendingX = 0.0;

    // The line value i was read from.
    std::size_t LineOf(std::size_t i) const
    {
        const auto it = std::upper_bound(Rows.begin(), Rows.end(), i,
                                         [](std::size_t v, const auto& row) { return v < row.first; });
        return it == Rows.begin() ? Line : std::prev(it)->second;
    }
    double XAt(std::size_t i) const
    {
        if (Form == TForm::Pairs)
            return X[i] * XFactor;
        // Ordinates stand on an even grid from FirstX to LastX: 1801 values from 4000 to 400 stand
        // 2 apart.
        return Y.size() <= 1 ? FirstX : FirstX + (LastX - FirstX) * static_cast<double>(i) / (Y.size() - 1);
    }
};

struct TBlock {
    std::size_t TitleLine = 0;
    // Index of the enclosing block in FBlocks, or -1 at the top level.
    int Parent = -1;
    std::vector<TLabel> Labels;
    bool Open = true;
    std::unique_ptr<TTable> Table;  // the table this block gives, decoded when the block ends
    bool HasTable = false;          // any table, decoded or not

    // When a block repeats a label, the first one wins.
    const TLabel* Find(std::string_view name) const
    {
        for (const TLabel& l : Labels)
            if (l.Name == name)
                return &l;
        return nullptr;
    }
    std::string Text(std::string_view name) const
    {
        const TLabel* l = Find(name);
        return l ? std::string(Trim(l->Value)) : std::string();
    }
    // A block counts as a link block by the presence of ##BLOCKS= alone; its value is never read.
    bool IsLink() const { return Find("BLOCKS") != nullptr; }
};

class TReader {
public:
    bool Run(std::string_view text, std::string& error);
    bool SelectAll(std::vector<std::pair<std::vector<int>, int>>& found, std::string& error) const;
    bool ToSpectrum(const std::vector<int>& blocks, int titleBlock, TSpectrum& out, std::string& error) const;
    bool ToPoints(const std::vector<int>& blocks, int titleBlock, TJcampPoints& out,
                  std::string& error) const;

private:
    bool OnLine(std::size_t n, std::string_view raw);
    bool OnLabel(std::size_t n, std::string_view line);
    bool CheckNumber(const TLabel& label);
    bool OpenTable(std::size_t n, TBlock& b, TForm form);
    void CloseTable(std::size_t n, std::size_t to);
    bool Decode(TBlock& b);
    bool DataLine(TTable& t, std::size_t n, const std::string& line);
    bool PairLine(TTable& t, std::size_t n, const std::string& line);
    bool Joined(const std::vector<int>& parts) const;

    std::string_view FText;
    std::size_t FLineStart = 0, FLineEnd = 0;  // bytes of the line being walked
    std::size_t FLastLine = 0;
    std::vector<TBlock> FBlocks;
    // Indices of the blocks not yet closed by ##END=, innermost last.
    std::vector<int> FStack;
    // Points into the top block's Labels. OnLabel clears it before any further label is pushed, so
    // a reallocation of that vector never leaves it dangling.
    TLabel* FValue = nullptr;  // label whose value continues on the next lines
    bool FInTable = false;
    // Points into a block's heap-held TTable, which stays put when FBlocks grows.
    TTable* FTable = nullptr;  // the table whose lines are being walked, if it is one we decode
    std::string FError;
    std::vector<TToken> FTokens;
};

bool TReader::Run(std::string_view text, std::string& error)
{
    FText = text;
    const bool ok = ForEachLine(
        text,
        [&](std::size_t n, std::string_view line) {
            // The line's byte bounds are recorded before OnLine runs, so OnLabel and OpenTable can
            // mark where a table starts and stops.
            FLastLine = n;
            FLineStart = static_cast<std::size_t>(line.data() - text.data());
            FLineEnd = FLineStart + line.size();
            return OnLine(n, line);
        },
        FError);
    if (!ok) {
        error = FError;
        return false;
    }
    // A table still open at the end of the text runs to the end of the text.
    if (FInTable)
        CloseTable(FLastLine, text.size());
    // A table cut off says more about the file than the ##END= it lacks.
    for (auto it = FStack.rbegin(); it != FStack.rend(); ++it) {
        if (!Decode(FBlocks[static_cast<std::size_t>(*it)])) {
            error = FError;
            return false;
        }
    }
    if (!FStack.empty()) {
        const TBlock& b = FBlocks[static_cast<std::size_t>(FStack.back())];
        error = At(FLastLine) + "the file ends without the ##END= of the block begun on line " +
                std::to_string(b.TitleLine);
        return false;
    }
    // Text without any ##TITLE= opens no block, because labels outside blocks are ignored.
    if (FBlocks.empty()) {
        error = "not a JCAMP-DX file: no ##TITLE=";
        return false;
    }
    return true;
}

bool TReader::OnLine(std::size_t n, std::string_view raw)
{
    // A label starts its line; a continuation line of a text may hold "##"
    // further in.
    const std::string_view t = Trim(raw);
    // Only a line whose raw text starts with "##" is a label; one indented by blanks is taken as
    // data or continuation.
    if (raw.substr(0, 2) == "##")
        return OnLabel(n, t);
    // Table lines are skipped here; Decode walks them later over the recorded byte range.
    if (FInTable)
        return true;  // decoded when the block ends
    // A continuation line joins the last non-table label's value after a "\n", until the value
    // would reach MaxLabelValue.
    if (FValue != nullptr && !FStack.empty()) {
        const std::string more = StripComment(t, 0);
        if (FValue->Value.size() + more.size() < MaxLabelValue)
            FValue->Value += "\n" + more;
    }
    return true;
}

// The numbers a table depends on are checked where they stand.
bool TReader::CheckNumber(const TLabel& label)
{
    const std::string& name = label.Name;
    // Only the numbers Decode later reads without checking are tested; every other label's value
    // is free text.
    if (name != "FIRSTX" && name != "LASTX" && name != "NPOINTS" && name != "XFACTOR" && name != "YFACTOR")
        return true;
    double v = 0;
    if (!ParseReal(label.Value, v)) {
        FError = At(label.Line) + "##" + name + " is not a number: '" + label.Value.substr(0, 32) + "'";
        return false;
    }
    if (name == "NPOINTS") {
        if (v < 0 || v != std::floor(v)) {
            FError = At(label.Line) + "##NPOINTS=" + label.Value + " is not a count";
            return false;
        }
        // Bounding NPOINTS here caps the reserve in Decode at MaxSpectrumPoints.
        if (v > static_cast<double>(MaxSpectrumPoints)) {
            FError = At(label.Line) + "##NPOINTS=" + label.Value + " exceeds the limit of " +
                     std::to_string(MaxSpectrumPoints) + " points";
            return false;
        }
    }
    // A zero factor is refused, as it would flatten every abscissa or ordinate.
    if ((name == "XFACTOR" || name == "YFACTOR") && v == 0) {
        FError = At(label.Line) + "##" + name + " is zero";
        return false;
    }
    return true;
}

bool TReader::OnLabel(std::size_t n, std::string_view line)
{
    const std::size_t eq = line.find('=');
    // A line of nothing but a comment ("##$$ ...") is no label.
    if (line.substr(0, 4) == "##$$")
        return true;
    if (eq == std::string_view::npos) {
        FError = At(n) + "a label without '='";
        return false;
    }
    // Any label, ##END= included, ends the table before it, whose bytes stop at the start of this
    // label's line.
    if (FInTable)
        CloseTable(n, FLineStart);
    // Cleared before the new label is pushed (see FValue).
    FValue = nullptr;
    TLabel label{NormalName(line.substr(2, eq - 2)), StripComment(line.substr(eq + 1), 0), n};
    if (label.Value.size() > MaxLabelValue)
        label.Value.resize(MaxLabelValue);

    // A ##TITLE= opens a block. Nesting is allowed only directly inside a link block, so a
    // ##TITLE= inside an ordinary block means that block's ##END= is missing.
    if (label.Name == "TITLE") {
        if (!FStack.empty()) {
            const TBlock& top = FBlocks[static_cast<std::size_t>(FStack.back())];
            if (!top.IsLink()) {
                FError = At(n) + "##TITLE= before the ##END= of the block begun on line " +
                         std::to_string(top.TitleLine);
                return false;
            }
        }
        TBlock b;
        b.TitleLine = n;
        // The new block's parent is the block open around it, which the check above has shown to
        // be a link block.
        b.Parent = FStack.empty() ? -1 : FStack.back();
        FBlocks.push_back(std::move(b));
        FStack.push_back(static_cast<int>(FBlocks.size() - 1));
    }
    // Labels before the first ##TITLE= or after the last ##END= are dropped.
    if (FStack.empty())
        return true;  // text outside any block is not ours to judge
    TBlock& b = FBlocks[static_cast<std::size_t>(FStack.back())];
    if (label.Name == "END") {
        // ##END= itself is not stored. The block's table is decoded now, with every label of the
        // block known.
        if (!Decode(b))
            return false;
        b.Open = false;
        FStack.pop_back();
        return true;
    }
    if (!CheckNumber(label))
        return false;
    b.Labels.push_back(std::move(label));
    TLabel& stored = b.Labels.back();
    // Any of these tabular labels makes the following lines table lines, which OnLine skips. Only
    // the supported forms get a TTable; the others leave FTable null and are never decoded.
    if (stored.Value.size() > 1 && stored.Value[0] == '(' &&
        (stored.Name == "XYDATA" || stored.Name == "XYPOINTS" || stored.Name == "PEAKTABLE" ||
         stored.Name == "DATATABLE" || stored.Name == "PEAKASSIGNMENTS" || stored.Name == "RADATA")) {
        FInTable = true;
        b.HasTable = true;
        // NormalName drops blanks, so "(X++(Y..Y))" written with spaces still matches.
        const std::string form = NormalName(stored.Value);
        if (stored.Name == "XYDATA") {
            if (form != "(X++(Y..Y))") {
                FError = At(n) + "the table form '" + stored.Value.substr(0, 32) +
                         "' of ##XYDATA= is not supported";
                return false;
            }
            return OpenTable(n, b, TForm::Ordinates);
        }
        if ((stored.Name == "XYPOINTS" || stored.Name == "PEAKTABLE") && form == "(XY..XY)")
            return OpenTable(n, b, TForm::Pairs);
        return true;
    }
    // A table label takes no continuation lines; other labels may.
    FValue = &stored;
    return true;
}

// A block gives one table: its ##XYDATA=, else its first table of points.
bool TReader::OpenTable(std::size_t n, TBlock& b, TForm form)
{
    // An ##XYDATA= replaces a points table opened earlier in the block, a later points table is
    // ignored, and a second ##XYDATA= is refused.
    if (b.Table) {
        if (form == TForm::Pairs)
            return true;  // the lines are passed over
        if (b.Table->Form == TForm::Ordinates) {
            FError = At(n) + "a second ##XYDATA= in one block";
            return false;
        }
    }
    b.Table = std::make_unique<TTable>();
    b.Table->Form = form;
    b.Table->Line = n;
    // The table's bytes begin at the end of its label's line, so the first stretch Decode sees
    // holds only the rest of that line, and Decode skips it.
    b.Table->From = FLineEnd;
    FTable = b.Table.get();
    return true;
}

void TReader::CloseTable(std::size_t n, std::size_t to)
{
    FInTable = false;
    // FTable is null for an unsupported or ignored table, so no byte range is recorded for it.
    if (FTable == nullptr)
        return;
    FTable->To = to;
    FTable->EndLine = n;
    FTable = nullptr;
}

bool TReader::Decode(TBlock& b)
{
    if (!b.Table)
        return true;
    TTable& t = *b.Table;
    const bool ordinates = t.Form == TForm::Ordinates;
    if (ordinates) {
        // An ordinate table cannot be placed without these three labels; a points table needs none
        // of them.
        for (const char* name : {"FIRSTX", "LASTX", "NPOINTS"}) {
            if (b.Find(name) == nullptr) {
                FError = At(t.Line) + "##XYDATA= without ##" + name + "= in its block";
                return false;
            }
        }
    }
    // Every number here was checked where it stands.
    auto real = [&](const char* name, double fallback) {
        // ParseReal cannot fail for these names, since CheckNumber refused any bad value when the
        // label was read.
        double v = fallback;
        if (const TLabel* l = b.Find(name))
            ParseReal(l->Value, v);
        return v;
    };
    t.XFactor = real("XFACTOR", 1);
    t.YFactor = real("YFACTOR", 1);
    const double points = real("NPOINTS", 0);
    t.Points = static_cast<std::size_t>(points);
    if (ordinates) {
        t.FirstX = real("FIRSTX", 0);
        t.LastX = real("LASTX", 0);
        // NPOINTS=0 passes CheckNumber but would leave an ordinate table without a point, so it is
        // refused here.
        if (points < 1) {
            const TLabel* np = b.Find("NPOINTS");
            FError = At(np->Line) + "##NPOINTS=" + np->Value + " is not a count from 1 to " +
                     std::to_string(MaxSpectrumPoints);
            return false;
        }
        // Example: FIRSTX=4000, LASTX=400 and NPOINTS=1801 give Delta = -3600 / 1800 = -2.
        t.Delta = t.Points > 1 ? (t.LastX - t.FirstX) / static_cast<double>(t.Points - 1) : 0.0;
        t.Y.reserve(t.Points);
    }
    // The table's lines, from the end of its label's line; line k of that
    // stretch is line Line + k - 1 of the file.
    const bool ok = ForEachLine(
        FText.substr(t.From, t.To - t.From),
        [&](std::size_t k, std::string_view raw) {
            // Line 1 is what is left of the label's line; "##$$" lines are comments.
            if (k == 1 || raw.substr(0, 2) == "##")
                return true;
            const std::string line = StripComment(Trim(raw), 0);
            if (line.empty())
                return true;
            // Line k of the stretch is file line Line + k - 1: the label's own line is k = 1, and
            // the first data line is k = 2 at Line + 1.
            const std::size_t n = t.Line + k - 1;
            return ordinates ? DataLine(t, n, line) : PairLine(t, n, line);
        },
        FError);
    if (!ok)
        return false;
    if (ordinates) {
        // push refuses too many values while the lines are read, so only a short table is caught
        // here.
        if (t.Y.size() != t.Points) {
            FError = At(t.EndLine) + "the table begun on line " + std::to_string(t.Line) + " holds " +
                     std::to_string(t.Y.size()) + " ordinates but ##NPOINTS is " + std::to_string(t.Points);
            return false;
        }
        return true;
    }
    if (t.HavePendingX) {
        FError = At(t.EndLine) + "the table ends with an abscissa without its ordinate";
        return false;
    }
    // A points table without a single pair is refused, so ToPoints finds at least one point in
    // every table.
    if (t.X.empty()) {
        FError = At(t.EndLine) + "the table begun on line " + std::to_string(t.Line) + " holds no points";
        return false;
    }
    // For pairs, NPOINTS is optional, but when it is given it must match exactly.
    if (b.Find("NPOINTS") != nullptr && t.X.size() != t.Points) {
        FError = At(t.EndLine) + "the table begun on line " + std::to_string(t.Line) + " holds " +
                 std::to_string(t.X.size()) + " points but ##NPOINTS is " + std::to_string(t.Points);
        return false;
    }
    // For pairs, Points, FirstX and LastX are taken from the data, so Joined and XAt see the real
    // ends.
    t.Points = t.X.size();
    t.FirstX = t.XAt(0);
    t.LastX = t.XAt(t.Points - 1);
    return true;
}

bool TReader::DataLine(TTable& t, std::size_t n, const std::string& line)
{
    if (!Tokenize(line, n, FTokens, FError))
        return false;
    if (FTokens.empty())
        return true;
    // A line whose first value is a difference, a repeat or a '?' has no abscissa and is refused.
    if (FTokens[0].Kind != TKind::Abs) {
        FError = At(n) + "a data line must start with its abscissa";
        return false;
    }
    // The abscissa is compared in the units of ##FIRSTX=, so the written value is multiplied by
    // XFACTOR first.
    const double x = FTokens[0].Value * t.XFactor;
    std::size_t first = 1;
    std::size_t start = t.Y.size();  // index of the line's first ordinate
    // After a line that ended on a difference, the next line repeats the last
    // value as a check. Its abscissa tells a check from a writer that leaves
    // the check out.
    if (t.EndsOnDif && FTokens.size() > 1 && FTokens[1].Kind == TKind::Abs && !t.Y.empty()) {
        // Example: with FirstX 4000, Delta -2 and ten values read, the check abscissa is 3982 and
        // the next is 3980. A line starting at 3982 repeats value ten, which must be equal exactly
        // and is not stored again; a line starting at 3980 carries only new values.
        const double xCheck = t.FirstX + t.Delta * static_cast<double>(t.Y.size() - 1);
        const double xNext = t.FirstX + t.Delta * static_cast<double>(t.Y.size());
        if (std::fabs(x - xCheck) <= std::fabs(x - xNext)) {
            if (FTokens[1].Value != t.Y.back()) {
                FError = At(n) + "the DIF check value does not repeat the last value of the line before";
                return false;
            }
            first = 2;
            start = t.Y.size() - 1;
        }
    }
    if (t.Points > 1) {
        const double expected = t.FirstX + t.Delta * static_cast<double>(start);
        // Each line's abscissa may be off by up to one step plus a millionth: for an expected 3980
        // and Delta -2, anything within about 2.004 passes.
        if (std::fabs(x - expected) > std::fabs(t.Delta) + 1e-6 * std::fabs(expected)) {
            FError = At(n) + "the abscissa " + Num(x) +
                     " disagrees with ##FIRSTX=, ##LASTX= and ##NPOINTS= (expected " + Num(expected) + ")";
            return false;
        }
    }
    const std::size_t before = t.Y.size();
    // Every value goes through push, so no table grows beyond its announced count.
    auto push = [&](double v) {
        if (t.Y.size() >= t.Points) {
            FError = At(n) + "more values than ##NPOINTS=" + std::to_string(t.Points);
            return false;
        }
        t.Y.push_back(v);
        return true;
    };
    TKind lastKind = TKind::Missing;
    // A check value counts as a value that a DUP may repeat.
    bool any = first == 2;
    double lastDif = 0.0;
    if (first == 2)
        lastKind = TKind::Abs;
    for (std::size_t i = first; i < FTokens.size(); ++i) {
        const TToken& tok = FTokens[i];
        switch (tok.Kind) {
            case TKind::Abs:
                if (!push(tok.Value))
                    return false;
                t.Last = tok.Value;
                t.HaveLast = true;
                break;
            case TKind::Dif:
                if (!t.HaveLast) {
                    FError = At(n) + "a difference (DIF) without a value before it";
                    return false;
                }
                t.Last += tok.Value;
                lastDif = tok.Value;
                if (!push(t.Last))
                    return false;
                break;
            case TKind::Dup:
                // A DUP at the start of a line, with no check value before it, has nothing to
                // repeat.
                if (!any) {
                    FError = At(n) + "a repeat count (DUP) without a value before it";
                    return false;
                }
                // A count of k adds k - 1 copies of what came before. After a plain value it
                // repeats the value, after a difference it applies the same difference again each
                // time, and after a '?' it adds more missing values. "JT" thus raises the value by
                // 1 twice.
                for (double k = 1; k < tok.Value; ++k) {
                    if (lastKind == TKind::Dif)
                        t.Last += lastDif;
                    if (!push(lastKind == TKind::Missing ? NAN : t.Last))
                        return false;
                }
                continue;  // the kind of the repeated token stays in force
            case TKind::Missing:
                if (!push(NAN))
                    return false;
                // After a missing value, a difference has nothing to continue from until a plain
                // value comes.
                t.HaveLast = false;
                break;
        }
        lastKind = tok.Kind;
        any = true;
    }
    // A line that only checked, or held no value, adds no row, so Rows never outnumbers the
    // values.
    if (t.Y.size() > before)
        t.Rows.push_back({before, n});
    // A line ending on a DUP of a difference counts as ending on a difference, since the DUP case
    // leaves lastKind as it was.
    t.EndsOnDif = lastKind == TKind::Dif;
    return true;
}

// (XY..XY): plain numbers, abscissa and ordinate alternating; a pair may
// be split over two lines.
bool TReader::PairLine(TTable& t, std::size_t n, const std::string& line)
{
    if (!Tokenize(line, n, FTokens, FError))
        return false;
    const std::size_t before = t.X.size();
    for (const TToken& tok : FTokens) {
        if (tok.Kind == TKind::Dif || tok.Kind == TKind::Dup) {
            FError = At(n) + "compressed values in a table of (XY..XY) pairs";
            return false;
        }
        // Tokens alternate abscissa and ordinate across lines; HavePendingX carries an abscissa
        // whose ordinate is on the next line.
        if (!t.HavePendingX) {
            if (tok.Kind == TKind::Missing) {
                FError = At(n) + "a missing abscissa ('?')";
                return false;
            }
            t.PendingX = tok.Value;
            t.HavePendingX = true;
            continue;
        }
        // Without ##NPOINTS= the cap is MaxSpectrumPoints.
        const std::size_t limit = t.Points > 0 ? t.Points : MaxSpectrumPoints;
        if (t.X.size() >= limit) {
            FError = At(n) + (t.Points > 0 ? "more points than ##NPOINTS=" + std::to_string(t.Points)
                                           : "more than " + std::to_string(MaxSpectrumPoints) + " points");
            return false;
        }
        t.X.push_back(t.PendingX);
        // A '?' ordinate is kept as NaN, and its abscissa stays.
        t.Y.push_back(tok.Kind == TKind::Missing ? NAN : tok.Value);
        t.HavePendingX = false;
    }
    if (t.X.size() > before)
        t.Rows.push_back({before, n});
    return true;
}

bool Infrared(const TBlock& b)
{
    // Only a block with a supported, decoded table can be a spectrum.
    if (!b.Table)
        return false;
    const std::string type = Upper(b.Text("DATATYPE"));
    // A block without ##DATA TYPE= is taken as infrared.
    if (type.empty())
        return true;
    return type.find("INFRARED") != std::string::npos && type.find("INTERFEROGRAM") == std::string::npos;
}

// Blocks that continue one another: each starts where the one before ends,
// in the same units.
bool TReader::Joined(const std::vector<int>& parts) const
{
    for (std::size_t k = 1; k < parts.size(); ++k) {
        const TBlock& pa = FBlocks[static_cast<std::size_t>(parts[k - 1])];
        const TBlock& pb = FBlocks[static_cast<std::size_t>(parts[k])];
        const TTable& a = *pa.Table;
        const TTable& b = *pb.Table;
        // The tolerance is a millionth of the end abscissa, but at least 1e-6: parts meeting at
        // 2000 and 2000.0005 join, since 0.0005 <= 0.002.
        if (!(std::fabs(a.LastX - b.FirstX) <= 1e-6 * std::max(1.0, std::fabs(a.LastX)) &&
              Upper(pb.Text("XUNITS")) == Upper(pa.Text("XUNITS")) &&
              Upper(pb.Text("YUNITS")) == Upper(pa.Text("YUNITS"))))
            return false;
    }
    return true;
}

// Each spectrum as the blocks it is made of and the block giving its title.
bool TReader::SelectAll(std::vector<std::pair<std::vector<int>, int>>& found, std::string& error) const
{
    found.clear();
    std::vector<bool> taken(FBlocks.size(), false);
    for (std::size_t i = 0; i < FBlocks.size(); ++i) {
        const TBlock& link = FBlocks[i];
        if (!link.IsLink())
            continue;
        std::vector<int> children;
        // Children are the link's direct infrared child blocks, in file order; a child always
        // comes after its parent in FBlocks.
        for (std::size_t k = i + 1; k < FBlocks.size(); ++k)
            if (FBlocks[k].Parent == static_cast<int>(i) && Infrared(FBlocks[k]))
                children.push_back(static_cast<int>(k));
        double count = 0;
        // A curve whose parts are missing or do not join is skipped here; its blocks stay untaken
        // and become spectra of their own below.
        if (ParseReal(link.Text("$CURVES"), count) && count >= 2 && count <= 64) {
            // Several curves written by this program: the blocks of each
            // curve in their order, each curve's parts joined again.
            for (int curve = 1; curve <= static_cast<int>(count); ++curve) {
                std::vector<int> parts;
                for (int k : children) {
                    double c = 0;
                    if (ParseReal(FBlocks[static_cast<std::size_t>(k)].Text("$CURVE"), c) && c == curve)
                        parts.push_back(k);
                }
                if (parts.empty() || !Joined(parts))
                    continue;
                for (int k : parts)
                    taken[static_cast<std::size_t>(k)] = true;
                // A curve takes its title from its first part.
                found.push_back({parts, parts.front()});
            }
        } else if (ParseReal(link.Text("$SEGMENTS"), count) && count >= 2 && count <= 16) {
            // Parts of one scan written as a compound file by this program.
            if (children.size() > static_cast<std::size_t>(count))
                children.resize(static_cast<std::size_t>(count));
            if (children.size() == static_cast<std::size_t>(count) && Joined(children)) {
                for (int k : children)
                    taken[static_cast<std::size_t>(k)] = true;
                // The parts of a scan take their title from the link block.
                found.push_back({children, static_cast<int>(i)});
            }
        }
    }
    // Every other infrared block is a spectrum of its own.
    for (std::size_t i = 0; i < FBlocks.size(); ++i)
        if (!taken[i] && Infrared(FBlocks[i]))
            found.push_back({{static_cast<int>(i)}, static_cast<int>(i)});
    if (found.empty()) {
        error = At(FLastLine) +
                "no ##XYDATA=(X++(Y..Y)), ##XYPOINTS=(XY..XY) or ##PEAK TABLE=(XY..XY) table of an infrared "
                "spectrum in this file";
        return false;
    }
    // Sorting by the first block's index puts the spectra in file order, whichever loop found
    // them.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first.front() < b.first.front(); });
    return true;
}

// A processing history has at most this many steps (a file's more are
// left unread).
constexpr std::size_t kMaxHistorySteps = 10000;

// The lines of a label's value, each trimmed.
std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines;
    // The loop runs up to at == size, so a trailing "\n" gives a last empty line and empty input
    // gives one empty line; ToSpectrum drops both.
    for (std::size_t at = 0; at <= s.size();) {
        const std::size_t end = std::min(s.find('\n', at), s.size());
        lines.emplace_back(Trim(std::string_view(s).substr(at, end - at)));
        at = end + 1;
    }
    return lines;
}

// ##LONGDATE= as "YYYY/MM/DD HH:MM:SS" (the time may be missing, or carry
// fractions of a second); empty unless it is a date on the calendar.
std::string LongDateText(const std::string& value)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    char tail = 0;
    // %c catches whatever follows the seconds. n == 7 is accepted only when that is a '.', so
    // fractions are dropped and any other trailing text refuses the date. A date alone (n == 3) is
    // printed with 00:00:00.
    const int n = std::sscanf(value.c_str(), "%4d/%2d/%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &tail);
    if (n != 3 && n != 6 && !(n == 7 && tail == '.'))
        return std::string();
    TScanDateTime date{static_cast<int16_t>(y), static_cast<int16_t>(mo), static_cast<int16_t>(d),
                       static_cast<int16_t>(h), static_cast<int16_t>(mi), static_cast<int16_t>(sec)};
    if (!ScanDateValid(date))
        return std::string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, mo, d, h, mi, sec);
    return buf;
}

// Private labels of this program's own files, each within its range.
void ApplyPrivateLabels(const TBlock& b, TMeasureParams& p)
{
    // A value that is out of range or not whole leaves the field as it was, so a damaged private
    // label does not change the record.
    auto integer = [&](const char* name, int lo, int hi, auto& field) {
        double v;
        if (ParseReal(b.Text(name), v) && v == std::floor(v) && v >= lo && v <= hi)
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    };
    integer("$SPEED", 0, 4, p.Speed);
    integer("$SLIT", 1, 5, p.Slit);
    integer("$RESPONSE", 0, 3, p.Response);
    integer("$SCANCOUNT", 1, 1000, p.ScanCount);
    double v;
    if (ParseReal(b.Text("$SCANTIME"), v) && v > 0 && v <= 1e6)
        p.ScanTime = static_cast<float>(v);
    // The batch number and note are set whenever the label exists, even when its value is empty.
    if (b.Find("$BATCHNO") != nullptr)
        SetGbkField(p.BatchNo, FileTextToUtf8(b.Text("$BATCHNO")));
    if (b.Find("$NOTE") != nullptr)
        SetGbkField(p.Note, FileTextToUtf8(b.Text("$NOTE")));
}

enum class TAxis { Wavenumber, Seconds, Micrometres, Nanometres };

bool AxisOf(const TBlock& b, TAxis& axis, std::string& error)
{
    const std::string xu = NormalName(b.Text("XUNITS"));
    // Without a unit an infrared block is in wavenumbers.
    if (xu.empty() || xu == "1CM" || xu == "CM1" || xu == "CM^1" || xu == "WAVENUMBERS" ||
        xu == "WAVENUMBER" || xu == "WAVENUMBERS(CM1)")
        axis = TAxis::Wavenumber;
    else if (xu == "SECONDS" || xu == "SECOND" || xu == "SEC" || xu == "S")
        axis = TAxis::Seconds;
    else if (xu == "MICROMETERS" || xu == "MICROMETRES" || xu == "MICRONS" || xu == "UM")
        axis = TAxis::Micrometres;
    else if (xu == "NANOMETERS" || xu == "NANOMETRES" || xu == "NM")
        axis = TAxis::Nanometres;
    else {
        const TLabel* l = b.Find("XUNITS");
        error = (l ? At(l->Line) : At(b.TitleLine)) + "abscissa units '" + b.Text("XUNITS") +
                "' are not wavenumbers (1/CM), micrometres, nanometres or seconds";
        return false;
    }
    return true;
}

TJcampOrdinate OrdinateOf(const TBlock& b)
{
    const std::string yu = Upper(b.Text("YUNITS"));
    if (yu.empty())
        return TJcampOrdinate::Unstated;
    // "TRANSMITTANCE" and a bare "T" are fractions; "%T" and "PERCENT TRANSMITTANCE" are percent.
    if (yu.find("TRANSMIT") != std::string::npos || yu == "%T" || yu == "T")
        return yu.find('%') != std::string::npos || yu.find("PERCENT") != std::string::npos
                   ? TJcampOrdinate::PercentTransmittance
                   : TJcampOrdinate::Transmittance;
    // This is tested after transmittance, so a unit naming both counts as transmittance.
    if (yu.find("ABSORB") != std::string::npos)
        return TJcampOrdinate::Absorbance;
    return TJcampOrdinate::Other;
}

bool TReader::ToPoints(const std::vector<int>& blocks, int titleBlock, TJcampPoints& out,
                       std::string& error) const
{
    const TBlock& first = FBlocks[static_cast<std::size_t>(blocks[0])];
    TAxis axis;
    // Units come from the first block alone; parts accepted by Joined share them.
    if (!AxisOf(first, axis, error))
        return false;
    TJcampPoints pts;
    pts.Title = FileTextToUtf8(FBlocks[static_cast<std::size_t>(titleBlock)].Text("TITLE"));
    pts.TimeDrive = axis == TAxis::Seconds;
    pts.Ordinate = OrdinateOf(first);
    pts.XUnits = first.Text("XUNITS");
    pts.YUnits = first.Text("YUNITS");
    if (const TLabel* l = first.Find("XUNITS"))
        pts.XUnitsLine = l->Line;
    if (const TLabel* l = first.Find("YUNITS"))
        pts.YUnitsLine = l->Line;
    pts.TableLine = first.Table->Line;
    const bool wavelength = axis == TAxis::Micrometres || axis == TAxis::Nanometres;
    std::size_t total = 0;
    for (int bi : blocks)
        total += FBlocks[static_cast<std::size_t>(bi)].Table->Y.size();
    // Every block holds a point at least; joined blocks share one each.
    if (total - (blocks.size() - 1) > MaxSpectrumPoints) {
        error = At(first.TitleLine) + "the spectrum's blocks hold more than " +
                std::to_string(MaxSpectrumPoints) + " points";
        return false;
    }
    pts.X.reserve(total);
    pts.Y.reserve(total);
    pts.Line.reserve(total);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const TTable& t = *FBlocks[static_cast<std::size_t>(blocks[k])].Table;
        // Joined parts share the point where one ends and the next begins.
        for (std::size_t i = (k > 0 ? 1 : 0); i < t.Y.size(); ++i) {
            double x = t.XAt(i);
            if (wavelength) {
                if (!(x > 0)) {
                    error = At(t.LineOf(i)) + "a wavelength of zero or less";
                    return false;
                }
                // Wavelengths become wavenumbers: 2.5 µm gives 1e4 / 2.5 = 4000 cm-1, and so does
                // 2500 nm.
                x = (axis == TAxis::Micrometres ? 1e4 : 1e7) / x;
            }
            pts.X.push_back(x);
            // YFACTOR is applied but no percent scaling, so the points stay as the file gives
            // them.
            pts.Y.push_back(t.Y[i] * t.YFactor);
            pts.Line.push_back(t.LineOf(i));
        }
    }
    // out is written only when every point has converted.
    out = std::move(pts);
    return true;
}

bool TReader::ToSpectrum(const std::vector<int>& blocks, int titleBlock, TSpectrum& out,
                         std::string& error) const
{
    const TBlock& first = FBlocks[static_cast<std::size_t>(blocks[0])];
    TAxis axis;
    if (!AxisOf(first, axis, error))
        return false;

    TSpectrum s;
    s.Title = FileTextToUtf8(FBlocks[static_cast<std::size_t>(titleBlock)].Text("TITLE"));
    TMeasureParams& p = s.Params;
    const TJcampOrdinate ordinate = OrdinateOf(first);
    const bool transmittance =
        ordinate == TJcampOrdinate::Transmittance || ordinate == TJcampOrdinate::PercentTransmittance;
    // Mode 0 is transmittance, 1 absorbance, and 2 anything else, an unstated unit included.
    p.Mode = transmittance ? 0 : ordinate == TJcampOrdinate::Absorbance ? 1 : 2;
    double scale = 1.0;
    if (transmittance) {
        // A fraction by the standard; many files hold percent all the same.
        bool percent = ordinate == TJcampOrdinate::PercentTransmittance;
        if (!percent) {
            // The scale is judged from the largest finite ordinate: a maximum of 0.98 means a
            // fraction, scaled by 100, while 95 means percent already.
            double m = 0;
            for (int bi : blocks) {
                const TTable& t = *FBlocks[static_cast<std::size_t>(bi)].Table;
                for (double y : t.Y)
                    if (std::isfinite(y))
                        m = std::max(m, y * t.YFactor);
            }
            percent = m > 2.0;
        }
        scale = percent ? 1.0 : 100.0;
    }
    // Ordinate blocks on wavenumbers or seconds become parts directly. Wavelength axes and points
    // tables go through the points path, because their abscissas are not evenly spaced in
    // wavenumbers.
    const bool uniform = (axis == TAxis::Wavenumber || axis == TAxis::Seconds) &&
                         std::all_of(blocks.begin(), blocks.end(), [&](int bi) {
                             return FBlocks[static_cast<std::size_t>(bi)].Table->Form == TForm::Ordinates;
                         });
    if (uniform) {
        for (int bi : blocks) {
            const TTable& t = *FBlocks[static_cast<std::size_t>(bi)].Table;
            TSpectrumPart part;
            part.FirstX = t.FirstX;
            part.LastX = t.LastX;
            part.Y.resize(t.Y.size());
            for (std::size_t i = 0; i < t.Y.size(); ++i) {
                part.Y[i] = t.Y[i] * t.YFactor * scale;
                // Missing values stay missing; a factor that takes a value
                // beyond what a curve holds is damage, not a spectrum.
                if (!std::isnan(t.Y[i]) && !(std::fabs(part.Y[i]) <= MaxOrdinate)) {
                    error = At(t.Line) + "##YFACTOR= gives ordinates beyond the range of a curve";
                    return false;
                }
            }
            s.Parts.push_back(std::move(part));
        }
    } else {
        // Points at abscissas of their own: a point given twice (where two
        // runs of a scan meet) counts once with the mean of its values, and
        // the points are laid on uniform runs.
        TJcampPoints pts;
        if (!ToPoints(blocks, titleBlock, pts, error))
            return false;
        std::vector<double> x, y;
        std::size_t same = 0;
        for (std::size_t i = 0; i < pts.X.size(); ++i) {
            const double v = pts.Y[i] * scale;
            if (!std::isnan(v) && !(std::fabs(v) <= MaxOrdinate)) {
                error = At(pts.Line[i]) + "an ordinate beyond the range of a curve";
                return false;
            }
            // Only consecutive equal abscissas are merged, by a running mean: 10 then 12 give 10 +
            // (12 - 10) / 2 = 11.
            if (!x.empty() && pts.X[i] == x.back()) {
                ++same;
                y.back() += (v - y.back()) / static_cast<double>(same);
            } else {
                x.push_back(pts.X[i]);
                y.push_back(v);
                same = 1;
            }
        }
        if (!PartsFromPoints(x, y, s.Parts, error))
            return false;
    }
    // Seconds mean a time drive (ScanMode 2); otherwise only $SCANMODE=1 gives 1.
    if (axis == TAxis::Seconds)
        p.ScanMode = 2;
    else {
        double scanMode;
        p.ScanMode = ParseReal(first.Text("$SCANMODE"), scanMode) && scanMode == 1 ? 1 : 0;
    }
    ApplyPrivateLabels(first, p);
    // One step a line, as written; blank lines and a file's own comments are no steps.
    for (const std::string& line : SplitLines(FileTextToUtf8(first.Text("$PROCESSINGHISTORY"))))
        if (!line.empty() && s.History.size() < kMaxHistorySteps)
            s.History.push_back(line);
    const TBlock& titled = FBlocks[static_cast<std::size_t>(titleBlock)];
    // The first data block's ##LONGDATE= wins over the title block's.
    s.LongDate =
        LongDateText(first.Find("LONGDATE") != nullptr ? first.Text("LONGDATE") : titled.Text("LONGDATE"));
    // Ranges are filled from the data first, so a valid $YSTART/$YEND pair below overrides the
    // ordinate range.
    FillRangesFromData(s);
    double lo, hi;
    if (ParseReal(first.Text("$YSTART"), lo) && ParseReal(first.Text("$YEND"), hi) && lo < hi) {
        p.YStart = static_cast<float>(lo);
        p.YEnd = static_cast<float>(hi);
    }
    out = std::move(s);
    return true;
}

}  // namespace

bool ReadJcampAll(std::string_view text, std::vector<TSpectrum>& out, std::string& error)
{
    TReader r;
    std::vector<std::pair<std::vector<int>, int>> found;
    if (!r.Run(text, error) || !r.SelectAll(found, error))
        return false;
    // The spectra are collected apart, so out changes only when every spectrum converts.
    std::vector<TSpectrum> spectra;
    for (const auto& [blocks, title] : found) {
        TSpectrum s;
        if (!r.ToSpectrum(blocks, title, s, error))
            return false;
        spectra.push_back(std::move(s));
    }
    out = std::move(spectra);
    return true;
}

bool ReadJcampPoints(std::string_view text, TJcampPoints& out, std::string& error)
{
    TReader r;
    std::vector<std::pair<std::vector<int>, int>> found;
    // front() is safe, because SelectAll fails when it finds nothing.
    return r.Run(text, error) && r.SelectAll(found, error) &&
           r.ToPoints(found.front().first, found.front().second, out, error);
}

bool ReadJcampAllFile(const std::string& path, std::vector<TSpectrum>& out, std::string& error)
{
    std::string text;
    if (!ReadTextFile(path, text, error))
        return false;
    if (!ReadJcampAll(text, out, error)) {
        // ReadTextFile's own messages already start with the path; only parse errors get it
        // prefixed here.
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool ReadJcamp(std::string_view text, TSpectrum& out, std::string& error)
{
    std::vector<TSpectrum> all;
    if (!ReadJcampAll(text, all, error))
        return false;
    // ReadJcampAll never succeeds with an empty list, so front() exists.
    out = std::move(all.front());
    return true;
}

bool ReadJcampFile(const std::string& path, TSpectrum& out, std::string& error)
{
    std::vector<TSpectrum> all;
    if (!ReadJcampAllFile(path, all, error))
        return false;
    out = std::move(all.front());
    return true;
}
