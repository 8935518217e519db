#include "sim/SampleSpectrum.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>

#include "formats/Jcamp.h"

namespace {

constexpr double kInstrumentLow = 400.0;
constexpr double kInstrumentHigh = 4000.0;

// ---------------------------------------------------------------------------------------------
// Built-in polystyrene film

struct TBand {
    double Centre;     // cm-1
    double PeakAbs;    // absorbance at the centre
    double HalfWidth;  // half width at half height, cm-1
};

// A film of about 40 um. The strong bands are kept short of total absorption (a few %T left) so each
// still has a single clear minimum for peak-search and calibration checks; the weak overtone and
// shoulder bands stay a few %T below the baseline. Close pairs (3082/3060/3027, 1601/1583) are narrow
// enough that each keeps its own minimum within a fraction of a wavenumber of its centre.
constexpr TBand kPolystyreneBands[] = {
    {3082.0, 0.30, 5.0}, {3060.0, 0.55, 6.0}, {3027.0, 1.10, 7.0}, {3001.0, 0.25, 5.0}, {2924.0, 1.00, 12.0},
    {2850.0, 0.50, 9.0}, {1943.0, 0.12, 8.0}, {1871.0, 0.08, 8.0}, {1801.0, 0.07, 8.0}, {1601.0, 0.50, 4.0},
    {1583.0, 0.15, 3.5}, {1493.0, 1.20, 5.0}, {1452.0, 1.15, 6.0}, {1181.0, 0.10, 4.0}, {1154.0, 0.12, 4.0},
    {1069.0, 0.22, 4.0}, {1028.0, 0.45, 4.0}, {907.0, 0.40, 4.0},  {842.0, 0.12, 5.0},  {757.0, 1.25, 5.0},
    {698.0, 1.35, 6.0},  {540.0, 0.60, 8.0},
};

// Bands are a mix of Lorentzian and Gaussian shapes: pure Lorentzian tails of the strong bands would
// pull the minima of their weaker neighbours off centre.
double BandAbsorbance(const TBand& b, double x)
{
    const double u = (x - b.Centre) / b.HalfWidth;
    const double lorentz = 1.0 / (1.0 + u * u);
    const double gauss = std::exp(-std::log(2.0) * u * u);
    return b.PeakAbs * (0.5 * lorentz + 0.5 * gauss);
}

// Where the film does not absorb it passes nearly all the light, so that a measurement of it shows
// the instrument's own 100 % line between the bands; it scatters a little more at high
// wavenumbers: 99.5 %T at 400 cm-1 down to 98.5 %T at 4000 cm-1.
double FilmBaseline(double x)
{
    return 99.5 - 1.0 * (x - 400.0) / 3600.0;
}

// ---------------------------------------------------------------------------------------------
// Built-in quartz in a KBr pellet

// Absorbance of each quartz band per mg of quartz in a 13 mm pellet. The doublet at 798/779 cm-1 is
// the band quartz is measured by; the broad Si-O stretch near 1084 cm-1 and the 460 cm-1 bending
// band are far stronger and are kept short of total absorption for the amounts a pellet holds.
constexpr TBand kQuartzBandsPerMg[] = {
    {1172.0, 0.040, 12.0}, {1084.0, 0.150, 22.0}, {798.0, 0.100, 6.0},  {779.0, 0.070, 5.5},
    {694.0, 0.030, 5.0},   {512.0, 0.030, 10.0},  {460.0, 0.110, 12.0},
};

// A pressed KBr pellet scatters more at high wavenumbers: 95 %T at 400 cm-1 down to 88 %T at 4000.
double PelletBaseline(double x)
{
    return 95.0 - 7.0 * (x - 400.0) / 3600.0;
}

// ---------------------------------------------------------------------------------------------
// Built-in reference materials, each about a milligram in a KBr pellet
//
// The band positions are the ones minerals are known by; shapes and heights are this simulator's
// own choice. The strongest band of each is kept near 5 %T, like the film's, so that its minimum
// stays measurable, and its medium bands sit at 20-40 %T. Widths follow the bands' nature: the OH
// and lattice bands of a crystal are sharp, the carbonate and sulphate stretches broad.

// The carbonate stretch near 1425 cm-1 is the broad, deep band calcite is recognised by; the
// out-of-plane bend 876 and the in-plane bend 712 are sharp. 1795, 2512 and 2875 are combination
// bands; 848 is a faint companion of 876 whose tail shifts it by less than a tenth of a wavenumber.
constexpr TBand kCalciteBands[] = {
    {2875.0, 0.06, 16.0}, {2512.0, 0.10, 14.0}, {1795.0, 0.14, 7.0}, {1425.0, 1.25, 55.0},
    {876.0, 0.95, 6.0},   {848.0, 0.06, 4.0},   {712.0, 0.50, 4.0},
};

// Gypsum's water of crystallisation gives the OH stretches 3545 and 3405 cm-1 (with the bend's weak
// overtone near 3245) and the two bends 1685 and 1620; 2215 and 2120 are weak combinations. The
// sulphate stretch spreads over 1140-1100 with a shoulder near 1150, which pulls the valley of the
// main component at 1119 to 1120, where the band is read; 1005 is the weak symmetric stretch, 669
// and 602 the sulphate bends.
constexpr TBand kGypsumBands[] = {
    {3545.0, 0.60, 22.0}, {3405.0, 0.70, 50.0}, {3245.0, 0.15, 30.0}, {2215.0, 0.06, 25.0},
    {2120.0, 0.05, 25.0}, {1685.0, 0.32, 9.0},  {1620.0, 0.50, 10.0}, {1150.0, 0.40, 12.0},
    {1119.0, 1.25, 28.0}, {1005.0, 0.10, 5.0},  {669.0, 0.55, 7.0},   {602.0, 0.50, 7.0},
    {460.0, 0.10, 10.0},
};

// Kaolinite's four sharp OH stretches (3695, 3669, 3652, 3620 cm-1) tell it from other clays. Of
// the Si-O stretches 1100, 1032 and 1008 the last two are the deepest valleys of the spectrum, narrow
// enough to stay two valleys with the light between them back near 25 %T, each valley within half a
// wavenumber of its centre. 937 and 913 are the Al-OH bends,
// 795/755 a doublet, 539, 470 and 430 the Si-O-Al and Si-O bends. A clay carries water into the pellet: the
// broad weak 3450 and 1635.
constexpr TBand kKaoliniteBands[] = {
    {3695.0, 0.45, 6.0},   {3669.0, 0.15, 5.0},  {3652.0, 0.18, 5.0}, {3620.0, 0.40, 5.0},
    {3450.0, 0.08, 120.0}, {1635.0, 0.05, 20.0}, {1100.0, 0.55, 9.0}, {1032.0, 1.15, 8.0},
    {1008.0, 1.25, 7.5},   {937.0, 0.45, 6.0},   {913.0, 0.85, 7.0},  {795.0, 0.25, 6.0},
    {755.0, 0.22, 6.0},    {695.0, 0.18, 6.0},   {539.0, 0.95, 12.0}, {470.0, 0.90, 12.0},
    {430.0, 0.65, 10.0},
};

struct TReferenceMaterial {
    std::string_view Name;
    std::span<const TBand> Bands;
};

constexpr TReferenceMaterial kReferenceMaterials[] = {
    {"calcite", kCalciteBands},
    {"gypsum", kGypsumBands},
    {"kaolinite", kKaoliniteBands},
};

constexpr double kBuiltinStep = 0.5;  // cm-1, fine enough for the narrowest band (HWHM 3.5)

// A spectrum on the built-in grid over the instrument's whole range, the transmittance at each
// wavenumber given by `at`.
template <class F>
TSampleSpectrum OnBuiltinGrid(F at)
{
    constexpr int kCount = static_cast<int>((kInstrumentHigh - kInstrumentLow) / kBuiltinStep) + 1;
    TSampleSpectrum s;
    s.X.reserve(kCount);
    s.T.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        const double x = kInstrumentLow + kBuiltinStep * i;
        s.X.push_back(x);
        s.T.push_back(at(x));
    }
    return s;
}

// The bands' absorbances, times `scale`, on the given baseline over the instrument's whole range.
TSampleSpectrum SynthesizeSpectrum(std::span<const TBand> bands, double scale, double (*baseline)(double))
{
    return OnBuiltinGrid([&](double x) {
        double a = 0.0;
        for (const TBand& b : bands)
            a += BandAbsorbance(b, x);
        return baseline(x) * std::pow(10.0, -a * scale);
    });
}

// ---------------------------------------------------------------------------------------------
// Shared reading helpers

// Steps through text line by line; "\r\n", "\n" and a lone "\r" all end a line.
class TLineCursor {
public:
    explicit TLineCursor(std::string_view text) : Text(text) {}

    bool Next(std::string_view& line)
    {
        if (Pos >= Text.size())
            return false;
        size_t end = Pos;
        while (end < Text.size() && Text[end] != '\n' && Text[end] != '\r')
            ++end;
        line = Text.substr(Pos, end - Pos);
        if (end < Text.size() && Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n')
            ++end;
        Pos = end + 1;
        ++Line;
        return true;
    }
    int Number() const { return Line; }

private:
    std::string_view Text;
    size_t Pos = 0;
    int Line = 0;
};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::string LineMsg(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Quotes a piece of the input in a message, shortened and with control bytes shown as '?'.
std::string Quote(std::string_view s)
{
    std::string q = "'";
    const size_t n = std::min<size_t>(s.size(), 32);
    for (size_t i = 0; i < n; ++i)
        q += (static_cast<unsigned char>(s[i]) < 0x20) ? '?' : s[i];
    if (s.size() > n)
        q += "...";
    return q + "'";
}

std::string FormatValue(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

enum class ENumber { Ok, NotANumber, NotFinite };

// A whole field as a decimal number (locale-independent; a leading '+' is allowed).
ENumber ParseNumber(std::string_view s, double& v)
{
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty() || s.front() == '+')
        return ENumber::NotANumber;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return ENumber::NotANumber;
    return std::isfinite(v) ? ENumber::Ok : ENumber::NotFinite;
}

struct TPoint {
    double X;
    double Y;
    int Line;
};

enum class EOrdinate {
    Transmittance,  // fraction or percent, told apart by the values
    Percent,
    Absorbance,
};

constexpr double kFractionLimit = 1.5;  // no value above this: the column holds fractions
constexpr double kMinPercent = -10.0;   // a little below 0 is detector noise; more is not %T
constexpr double kMaxPercent = 1000.0;

// Turns the points read into the spectrum: ordinates to percent, plausibility, order, repeats.
bool FinishSpectrum(std::vector<TPoint>& pts, EOrdinate kind, int lastLine, TSampleSpectrum& out,
                    std::string& error)
{
    if (pts.size() < 2) {
        error = LineMsg(
            lastLine, pts.empty() ? "no data points found" : "only one data point; at least two are needed");
        return false;
    }

    double scale = 1.0;
    if (kind == EOrdinate::Transmittance) {
        const bool fractions =
            std::all_of(pts.begin(), pts.end(), [](const TPoint& p) { return p.Y <= kFractionLimit; });
        scale = fractions ? 100.0 : 1.0;
    }
    for (TPoint& p : pts) {
        const double t = (kind == EOrdinate::Absorbance) ? 100.0 * std::pow(10.0, -p.Y) : p.Y * scale;
        if (!(t >= kMinPercent && t <= kMaxPercent)) {
            error = LineMsg(p.Line, (kind == EOrdinate::Absorbance ? "absorbance " : "transmittance ") +
                                        FormatValue(p.Y) + " is outside the plausible range of " +
                                        FormatValue(kMinPercent) + ".." + FormatValue(kMaxPercent) + " %T");
            return false;
        }
        // A sample cannot pass negative energy; small negatives are noise around an opaque band.
        p.Y = std::max(t, 0.0);
    }

    // One direction throughout; a repeated abscissa (the joint of two scan segments) is averaged.
    int direction = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double d = pts[i].X - pts[i - 1].X;
        if (d == 0.0)
            continue;
        const int dir = d > 0 ? 1 : -1;
        if (direction == 0)
            direction = dir;
        else if (dir != direction) {
            error = LineMsg(pts[i].Line, "wavenumber " + FormatValue(pts[i].X) +
                                             " breaks the order of the abscissas (they run " +
                                             (direction > 0 ? "up" : "down") + " before it)");
            return false;
        }
    }
    if (direction < 0)
        std::reverse(pts.begin(), pts.end());

    TSampleSpectrum s;
    s.X.reserve(pts.size());
    s.T.reserve(pts.size());
    for (size_t i = 0; i < pts.size();) {
        size_t j = i;
        double sum = 0.0;
        while (j < pts.size() && pts[j].X == pts[i].X)
            sum += pts[j++].Y;
        s.X.push_back(pts[i].X);
        s.T.push_back(sum / static_cast<double>(j - i));
        i = j;
    }
    if (s.X.size() < 2) {
        error = LineMsg(lastLine, "all data points have the same wavenumber");
        return false;
    }
    // Data wholly outside the instrument's range would leave an empty beam without a word; that is
    // nearly always a file in other units.
    if (s.X.back() < kInstrumentLow || s.X.front() > kInstrumentHigh) {
        const int firstLine = direction < 0 ? pts.back().Line : pts.front().Line;
        error =
            LineMsg(firstLine, "the data span " + FormatValue(s.X.front()) + ".." + FormatValue(s.X.back()) +
                                   " cm-1, outside the instrument's 400..4000 cm-1");
        return false;
    }
    out = std::move(s);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Two-column text

bool ParseTwoColumn(std::string_view text, TSampleSpectrum& out, std::string& error)
{
    std::vector<TPoint> pts;
    TLineCursor cursor(text);
    std::string_view raw;
    std::vector<std::string> fields;
    while (cursor.Next(raw)) {
        const int lineNo = cursor.Number();
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#' || line.front() == ';')
            continue;

        // Spreadsheets with a decimal comma separate columns by tabs or semicolons.
        const bool tabsOrSemicolons = line.find_first_of("\t;") != std::string_view::npos;
        const bool decimalComma = tabsOrSemicolons && line.find('.') == std::string_view::npos;
        fields.clear();
        std::string cur;
        for (char c : line) {
            const bool sep = c == ' ' || c == '\t' || c == ';' || (c == ',' && !decimalComma);
            if (sep) {
                if (!cur.empty())
                    fields.push_back(std::move(cur));
                cur.clear();
            } else {
                cur += (c == ',') ? '.' : c;
            }
        }
        if (!cur.empty())
            fields.push_back(std::move(cur));
        if (fields.empty())
            continue;

        double x = 0.0, y = 0.0;
        const ENumber first = ParseNumber(fields[0], x);
        if (first == ENumber::NotANumber) {
            if (pts.empty())
                continue;  // a title or column header above the data
            error = LineMsg(lineNo, "not a number: " + Quote(line));
            return false;
        }
        if (fields.size() != 2) {
            error = LineMsg(lineNo, "expected two numbers (wavenumber and transmittance), found " +
                                        std::to_string(fields.size()) + " fields");
            return false;
        }
        const ENumber second = ParseNumber(fields[1], y);
        if (first == ENumber::NotFinite || second == ENumber::NotFinite) {
            error = LineMsg(lineNo, "not a finite number: " + Quote(line));
            return false;
        }
        if (second == ENumber::NotANumber) {
            error = LineMsg(lineNo, "not a number: " + Quote(fields[1]));
            return false;
        }
        if (x <= 0.0) {
            error = LineMsg(lineNo, "wavenumber " + FormatValue(x) + " is not positive");
            return false;
        }
        if (pts.size() >= kMaxSamplePoints) {
            error = LineMsg(lineNo, "more than " + std::to_string(kMaxSamplePoints) + " data points");
            return false;
        }
        pts.push_back({x, y, lineNo});
    }
    return FinishSpectrum(pts, EOrdinate::Transmittance, std::max(cursor.Number(), 1), out, error);
}

// ---------------------------------------------------------------------------------------------
// JCAMP-DX, through the open formats' reader: what is left here is what a sample in the beam asks of
// the points, not of the file.

bool ParseJcamp(std::string_view text, TSampleSpectrum& out, std::string& error)
{
    TJcampPoints j;
    if (!ReadJcampPoints(text, j, error))
        return false;
    const int unitsLine = static_cast<int>(j.XUnitsLine ? j.XUnitsLine : j.TableLine);
    if (j.TimeDrive) {
        error = LineMsg(unitsLine, "abscissa unit " + Quote(j.XUnits) + " is not supported (expected 1/CM)");
        return false;
    }
    EOrdinate kind = EOrdinate::Transmittance;
    switch (j.Ordinate) {
        case TJcampOrdinate::Unstated:
        case TJcampOrdinate::Transmittance:
            break;
        case TJcampOrdinate::PercentTransmittance:
            kind = EOrdinate::Percent;
            break;
        case TJcampOrdinate::Absorbance:
            kind = EOrdinate::Absorbance;
            break;
        case TJcampOrdinate::Other:
            error = LineMsg(static_cast<int>(j.YUnitsLine),
                            "ordinate unit " + Quote(j.YUnits) + " is neither transmittance nor absorbance");
            return false;
    }
    std::vector<TPoint> pts;
    pts.reserve(j.X.size());
    for (size_t i = 0; i < j.X.size(); ++i) {
        const int line = static_cast<int>(j.Line[i]);
        if (std::isnan(j.Y[i])) {
            error = LineMsg(line, "missing values ('?') are not supported");
            return false;
        }
        if (!(j.X[i] > 0.0) || !std::isfinite(j.X[i])) {
            error = LineMsg(line, "abscissa does not give a positive wavenumber");
            return false;
        }
        pts.push_back({j.X[i], j.Y[i], line});
    }
    const int lastLine = static_cast<int>(j.Line.empty() ? j.TableLine : j.Line.back());
    return FinishSpectrum(pts, kind, lastLine, out, error);
}

bool LooksLikeJcamp(std::string_view text)
{
    TLineCursor cursor(text);
    std::string_view line;
    while (cursor.Next(line)) {
        line = Trim(line);
        if (line.empty())
            continue;
        return line.substr(0, 2) == "##" && line.find('=') != std::string_view::npos;
    }
    return false;
}

}  // namespace

double TSampleSpectrum::TransmittanceAt(double wavenumber) const
{
    if (X.size() < 2 || X.size() != T.size() || !(wavenumber >= X.front() && wavenumber <= X.back()))
        return 100.0;
    const auto it = std::lower_bound(X.begin(), X.end(), wavenumber);
    const size_t i = static_cast<size_t>(it - X.begin());
    if (i == 0)
        return T.front();
    const double x0 = X[i - 1], x1 = X[i];
    if (x1 <= x0)
        return T[i];
    return T[i - 1] + (T[i] - T[i - 1]) * (wavenumber - x0) / (x1 - x0);
}

TSampleSpectrum BuiltinPolystyrene()
{
    return SynthesizeSpectrum(kPolystyreneBands, 1.0, FilmBaseline);
}

TSampleSpectrum EmptyBeam()
{
    return {};
}

TSampleSpectrum BuiltinQuartzPellet(double quartzMg)
{
    return SynthesizeSpectrum(kQuartzBandsPerMg, std::clamp(quartzMg, 0.0, kMaxQuartzMg), PelletBaseline);
}

bool ParseSampleMixture(const std::string& source, std::vector<TMixturePart>& parts, std::string& error)
{
    parts.clear();
    size_t begin = 0;
    while (begin <= source.size()) {
        const size_t end = std::min(source.find(',', begin), source.size());
        const std::string part = source.substr(begin, end - begin);
        begin = end + 1;
        if (parts.size() == kMaxMixtureParts) {
            error = "a mixture holds at most " + std::to_string(kMaxMixtureParts) + " samples";
            return false;
        }
        const size_t colon = part.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = "mixture part '" + part + "': give it as SAMPLE:FRACTION";
            return false;
        }
        const std::string number = part.substr(colon + 1);
        double f = -1.0;
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), f);
        if (number.empty() || ec != std::errc() || ptr != number.data() + number.size() ||
            !std::isfinite(f) || f < 0.0 || f > kMaxMixtureFraction) {
            error = "mixture part '" + part + "': the fraction must be a number from 0 to 10";
            return false;
        }
        parts.push_back({part.substr(0, colon), f});
    }
    return true;
}

TSampleSpectrum MixSamples(const std::vector<std::pair<TSampleSpectrum, double>>& parts)
{
    // Absorbance of a part that lets nothing through is held at 6 (one part in a million), as
    // the detector cannot tell less from it anyway.
    constexpr double kMaxAbsorbance = 6.0;
    return OnBuiltinGrid([&](double x) {
        double a = 0.0;
        for (const auto& [part, fraction] : parts) {
            const double t = part.TransmittanceAt(x);
            a += fraction * (t > 0.0 ? std::min(-std::log10(t / 100.0), kMaxAbsorbance) : kMaxAbsorbance);
        }
        return 100.0 * std::pow(10.0, -a);
    });
}

bool BuiltinReferenceMaterial(std::string_view name, TSampleSpectrum& out)
{
    for (const TReferenceMaterial& m : kReferenceMaterials) {
        if (m.Name == name) {
            out = SynthesizeSpectrum(m.Bands, 1.0, PelletBaseline);
            return true;
        }
    }
    return false;
}

bool ParseQuartzSample(const std::string& source, double& quartzMg, std::string& error)
{
    // Only "quartz" itself and "quartz:..." are taken; a file called quartz.csv is still a file.
    constexpr std::string_view kPrefix = "quartz";
    if (source != kPrefix && source.compare(0, kPrefix.size() + 1, "quartz:") != 0)
        return false;
    const std::string_view rest = std::string_view(source).substr(kPrefix.size());
    double mg = -1;
    if (rest.size() > 1 && rest[0] == ':') {
        const std::string_view number = rest.substr(1);
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), mg);
        if (ec != std::errc() || end != number.data() + number.size())
            mg = -1;
    }
    if (!(mg >= 0 && mg <= kMaxQuartzMg)) {
        error = "quartz sample: give the amount as quartz:MG, MG from 0 to " +
                std::to_string(static_cast<int>(kMaxQuartzMg)) + " mg";
        return false;
    }
    quartzMg = mg;
    return true;
}

bool ParseSampleSpectrum(std::string_view text, TSampleSpectrum& out, std::string& error)
{
    if (text.size() > kMaxSampleFileBytes) {
        error = "the file is larger than " + std::to_string(kMaxSampleFileBytes / (1024 * 1024)) + " MiB";
        return false;
    }
    if (text.size() >= 2 &&
        ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
        error = "line 1: UTF-16 text is not supported; save the file as UTF-8 or plain text";
        return false;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        const auto before = text.substr(0, nul);
        const int line = 1 + static_cast<int>(std::count(before.begin(), before.end(), '\n'));
        error = LineMsg(line, "binary data (a NUL byte); not a text file");
        return false;
    }
    if (LooksLikeJcamp(text))
        return ParseJcamp(text, out, error);
    return ParseTwoColumn(text, out, error);
}

bool LoadSampleSpectrum(const std::string& path, TSampleSpectrum& out, std::string& error)
{
    std::string text;
    if (!ReadTextFile(path, text, error))
        return false;
    TSampleSpectrum s;
    if (!ParseSampleSpectrum(text, s, error)) {
        error = path + ": " + error;
        return false;
    }
    out = std::move(s);
    return true;
}
