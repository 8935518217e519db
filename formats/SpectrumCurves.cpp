/*
 * Translates between a document curve and a TSpectrum. A curve holds float values in up to two
 * segments that meet at a split abscissa, with counts Seg1Count and Seg2Count; a spectrum holds
 * one or two parts. SpectrumOfCurve reads a curve's segments into parts. CurvesOfSpectra runs each
 * spectrum through LayoutOf, which flattens the points, fills gaps, orders the abscissas and picks
 * segment counts, resampling when the points do not fit the split. It checks every spectrum
 * against the limits before it builds any curve. AddSpectraToDocument then places the built curves
 * in free slots.
 */
#include "formats/SpectrumCurves.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "document/CurveSplit.h"
#include "text/GbkText.h"

namespace {

// Wavenumber layouts always split at this abscissa; curves being read use their own SplitX through
// SegmentRanges.
constexpr double SplitX = 2000.0;

// Abscissas of a segment's data range, as the curve splits it.
void SegmentRanges(const TCurveInfo& c, double& a1, double& b1, double& a2, double& b2)
{
    const TDataSplit s = SplitDataRange(c.XDataFrom, c.XDataTo, c.SplitX);
    a1 = s.Seg1From;
    b1 = s.Seg1To;
    a2 = s.Seg2From;
    b2 = s.Seg2To;
}

double Step(double a, double b, int32_t n, std::size_t i)
{
    // Point i of n spread evenly from a to b: a 4000, b 2000, n 1001, i 500 gives 3000; a count of
    // 0 or 1 gives a.
    return n <= 1 ? a : a + (b - a) * static_cast<double>(i) / (n - 1);
}

// Replaces each run of non-finite values: a leading run takes the first finite value, a trailing
// run the last, and an inner run is interpolated linearly (1, NaN, NaN, 4 becomes 1, 2, 3, 4). An
// all-missing list becomes zeros.
void FillMissing(std::vector<double>& y)
{
    const std::size_t n = y.size();
    std::size_t i = 0;
    while (i < n) {
        if (std::isfinite(y[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < n && !std::isfinite(y[j]))
            ++j;
        for (std::size_t k = i; k < j; ++k) {
            if (i == 0 && j == n)
                y[k] = 0.0;
            else if (i == 0)
                y[k] = y[j];
            else if (j == n)
                y[k] = y[i - 1];
            else
                y[k] = y[i - 1] +
                       (y[j] - y[i - 1]) * static_cast<double>(k - i + 1) / static_cast<double>(j - i + 1);
        }
        i = j;
    }
}

// y at x over points with falling or rising x, linear.
double Interpolate(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    // For descending x, lower_bound with greater finds the first abscissa not above at; for
    // ascending x, the first not below it.
    const bool falling = x.front() > x.back();
    auto it = falling ? std::lower_bound(x.begin(), x.end(), at, std::greater<double>())
                      : std::lower_bound(x.begin(), x.end(), at);
    std::size_t j = static_cast<std::size_t>(it - x.begin());
    // At or before the first point gives the first value and past the last gives the last value,
    // so nothing is extrapolated.
    if (j == 0)
        return y.front();
    if (j >= x.size())
        return y.back();
    const double t = (at - x[j - 1]) / (x[j] - x[j - 1]);
    return y[j - 1] + t * (y[j] - y[j - 1]);
}

// What a curve needs: its data range, split and the counts of its segments.
struct TCurveLayout {
    // C1 counts the points of the segment above the split, C2 those below; a count of 0 leaves
    // that segment unused. Values run from From to To, and Split is 0 for time drives.
    double From = 0, To = 0, Split = SplitX;
    int32_t C1 = 0, C2 = 0;
    std::vector<double> Values;
};

TCurveLayout LayoutOf(const TSpectrum& s)
{
    std::vector<double> x, y;
    s.Flatten(x, y);
    // Gaps are filled before any interpolation, so a NaN cannot spread into its neighbours.
    FillMissing(y);
    TCurveLayout l;
    const std::size_t n = x.size();
    // A single part is a uniform grid by construction, so its values can be used as they stand.
    const bool uniform = s.Parts.size() == 1;
    // Time drives run ascending with every point in the second segment and no split; points from
    // several parts are resampled onto n even steps.
    if (s.TimeDrive()) {
        if (n > 1 && x.front() > x.back()) {
            std::reverse(x.begin(), x.end());
            std::reverse(y.begin(), y.end());
        }
        l.From = x.front();
        l.To = x.back();
        l.Split = 0.0;
        l.C2 = static_cast<int32_t>(n);
        if (uniform) {
            l.Values = y;
        } else {
            l.Values.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                l.Values[i] = Interpolate(x, y, Step(l.From, l.To, l.C2, i));
        }
        return l;
    }
    // Wavenumber curves run from high to low.
    if (n > 1 && x.front() < x.back()) {
        std::reverse(x.begin(), x.end());
        std::reverse(y.begin(), y.end());
    }
    l.From = x.front();
    l.To = x.back();
    // eps is 0.002 cm-1, the tolerance for lying on the split.
    const double eps = 1e-6 * SplitX;
    // Two parts that meet at the split, as a scan of this instrument.
    if (s.Parts.size() == 2 && std::fabs(s.Parts[0].LastX - SplitX) < eps && s.Parts[0].Y.size() > 1 &&
        s.Parts[1].Y.size() > 1) {
        // When part 0 rises to the split, part 1 is the half above 2000 and goes into C1. The
        // flattened y already holds the shared point once, matching C1 + C2 - 1 values.
        const bool rising = s.Parts[0].FirstX < s.Parts[0].LastX;
        l.C1 = static_cast<int32_t>(s.Parts[rising ? 1 : 0].Y.size());
        l.C2 = static_cast<int32_t>(s.Parts[rising ? 0 : 1].Y.size());
        l.Values = y;
        return l;
    }
    // A single part wholly at or above the split goes into segment 1; wholly at or below it, into
    // segment 2.
    if (uniform && l.To >= SplitX - eps) {
        l.C1 = static_cast<int32_t>(n);
        l.Values = y;
        return l;
    }
    if (uniform && l.From <= SplitX + eps) {
        l.C2 = static_cast<int32_t>(n);
        l.Values = y;
        return l;
    }
    // d is the mean step over the flattened points, positive since x now descends.
    const double d = n > 1 ? (l.From - l.To) / static_cast<double>(n - 1) : 1.0;
    if (l.From <= SplitX + eps || l.To >= SplitX - eps) {
        // Entirely on one side, not uniform: one grid of as many points.
        (l.To >= SplitX - eps ? l.C1 : l.C2) = static_cast<int32_t>(n);
    } else {
        // k is the number of steps from From to the split. When it is whole within 0.001, the
        // split lands on a point: From 4000, To 400, 1801 points give d 2, k 1000, C1 1001, C2
        // 801.
        const double k = (l.From - SplitX) / d;
        if (uniform && std::fabs(k - std::round(k)) < 1e-3) {
            l.C1 = static_cast<int32_t>(std::lround(k)) + 1;
            l.C2 = static_cast<int32_t>(n) - l.C1 + 1;
            l.Values = y;
            return l;
        }
        // Otherwise each side gets about the mean spacing, with at least two points so that each
        // segment has both ends.
        l.C1 = std::max<int32_t>(2, static_cast<int32_t>(std::lround((l.From - SplitX) / d)) + 1);
        l.C2 = std::max<int32_t>(2, static_cast<int32_t>(std::lround((SplitX - l.To) / d)) + 1);
    }
    // Resampled onto the grid the counts describe.
    const double split = (l.C1 > 0 && l.C2 > 0) ? SplitX : (l.C1 > 0 ? l.To : l.From);
    const int32_t total = (l.C1 > 0 && l.C2 > 0) ? l.C1 + l.C2 - 1 : l.C1 + l.C2;
    l.Values.resize(static_cast<std::size_t>(total));
    // Indices below C1 step along segment 1; the rest are offset by C1 - 1, so segment 2 resumes
    // one step past the split point, which segment 1 already produced.
    for (int32_t i = 0; i < total; ++i) {
        double at;
        if (l.C1 > 0 && i < l.C1)
            at = Step(l.From, split, l.C1, static_cast<std::size_t>(i));
        else
            at = Step(l.C1 > 0 ? split : l.From, l.To, l.C2,
                      static_cast<std::size_t>(i - (l.C1 > 0 ? l.C1 - 1 : 0)));
        l.Values[static_cast<std::size_t>(i)] = Interpolate(x, y, at);
    }
    return l;
}

// A record's ranges as a spectrum file keeps them: its reader takes no
// range beyond MaxAbscissa, so the ordinate view of data that reach further
// is cut there (the values themselves are kept as they are).
TMeasureParams StorableParams(TMeasureParams p)
{
    // Non-finite values become 0; the rest are clamped to ±MaxAbscissa.
    const auto bound = [](float v) {
        const float m = static_cast<float>(MaxAbscissa);
        return std::isfinite(v) ? std::clamp(v, -m, m) : 0.0f;
    };
    p.YStart = bound(p.YStart);
    p.YEnd = bound(p.YEnd);
    // Clamping can make the ordinate range empty: YStart 2e6 and YEnd 3e6 both become 1e6, and the
    // view then becomes 0..1e6.
    if (!(p.YStart < p.YEnd)) {
        // Data wholly beyond the bound: the view reaches up to it.
        p.YStart = p.YEnd > 0.0f ? 0.0f : -static_cast<float>(MaxAbscissa);
        p.YEnd = p.YEnd > 0.0f ? static_cast<float>(MaxAbscissa) : 0.0f;
    }
    p.XStart = bound(p.XStart);
    p.XEnd = bound(p.XEnd);
    p.ScanTime = bound(p.ScanTime);
    p.CurrentX = bound(p.CurrentX);
    return p;
}

}  // namespace

TSpectrum SpectrumOfCurve(const TDocCurve& curve)
{
    const TCurveInfo& c = curve.Info;
    const TMeasureParams& params = curve.Params;
    const float* v = curve.Values.data();
    TSpectrum s;
    s.Title = GbkFieldToUtf8(c.Name);
    s.Params = params;
    s.History = curve.History;
    const std::size_t n = curve.Values.size();
    // A curve without values gives a spectrum with its title and record but no parts.
    if (n == 0)
        return s;
    if (params.ScanMode == 2) {
        // A time drive's points lie evenly over its data range, whatever
        // split the graph gave the curve: the times the window shows.
        TSpectrumPart p;
        p.Y.assign(v, v + n);
        p.FirstX = c.XDataFrom;
        // The last time is step n - 1 of a grid of max(Capacity, n) points over the data range, so
        // a curve filled only partly ends before XDataTo.
        p.LastX = Step(c.XDataFrom, c.XDataTo, std::max(c.Capacity, static_cast<int32_t>(n)), n - 1);
        s.Parts.push_back(std::move(p));
        return s;
    }
    double a1, b1, a2, b2;
    SegmentRanges(c, a1, b1, a2, b2);
    // A negative Seg1Count counts as 0, and only the values present are taken.
    const std::size_t n1 = static_cast<std::size_t>(std::max(c.Seg1Count, 0));
    const std::size_t m1 = std::min(n1, n);
    std::size_t from2 = 0;
    // Segment 1 becomes a part only with at least two values; segment 2 then starts at its last
    // value, the shared split point.
    if (m1 > 1) {
        TSpectrumPart p;
        for (std::size_t i = 0; i < m1; ++i)
            p.Y.push_back(v[i]);
        p.FirstX = a1;
        p.LastX = Step(a1, b1, c.Seg1Count, m1 - 1);
        s.Parts.push_back(std::move(p));
        from2 = m1 - 1;
        if (n <= m1)
            return s;
    }
    TSpectrumPart p;
    // With segment 1 unused or holding a single value, from2 stays 0 and every value is placed on
    // segment 2's abscissas.
    for (std::size_t i = from2; i < n; ++i)
        p.Y.push_back(v[i]);
    p.FirstX = a2;
    p.LastX = Step(a2, b2, c.Seg2Count, n - 1 - from2);
    s.Parts.push_back(std::move(p));
    return s;
}

std::vector<TSpectrum> SpectraOfCurves(const std::vector<TDocCurve>& curves)
{
    std::vector<TSpectrum> out;
    // Curves with no points are dropped, so output indices need not match input indices.
    for (const TDocCurve& c : curves)
        if (c.Count() > 0)
            out.push_back(SpectrumOfCurve(c));
    return out;
}

std::vector<TDocCurve> CurvesOfDocument(const TSpectrumDocument& document, int slot)
{
    std::vector<TDocCurve> out;
    for (int i = 0; i < TSpectrumDocument::SlotCount; ++i)
        if (const TDocCurve* c = document.At(i); c != nullptr && (slot < 0 || i == slot))
            out.push_back(*c);
    return out;
}

bool CurvesOfSpectra(const std::vector<TSpectrum>& spectra, int freeSlots, std::vector<TDocCurve>& out,
                     std::string& error)
{
    // Too many spectra for the free slots are refused as a whole.
    if (static_cast<int>(spectra.size()) > freeSlots) {
        error = "曲线已满：图中只有 " + std::to_string(freeSlots) + " 个空位";
        return false;
    }
    std::vector<TCurveLayout> layouts;
    for (const TSpectrum& s : spectra) {
        if (s.PointCount() == 0) {
            error = "spectrum without points";
            return false;
        }
        // What a spectrum file cannot hold is refused here, not at the save.
        if (s.PointCount() > static_cast<std::size_t>(kMaxCurvePoints)) {
            error = "\"" + s.Title + "\": " + std::to_string(s.PointCount()) +
                    " points; a curve holds at most " + std::to_string(kMaxCurvePoints);
            return false;
        }
        layouts.push_back(LayoutOf(s));
        // Resampling onto the split grid can need more points than the spectrum had, so the grid
        // is checked as well.
        if (layouts.back().Values.size() > static_cast<std::size_t>(kMaxCurvePoints)) {
            error = "\"" + s.Title + "\": more points than a curve holds on its grid";
            return false;
        }
        // The ends become the curve's float range and the graph's step
        // counts; an abscissa of 4e9 cm-1 is damage, not a spectrum.
        const TCurveLayout& l = layouts.back();
        // The negated comparison also refuses NaN ends.
        if (!(std::fabs(l.From) <= MaxAbscissa && std::fabs(l.To) <= MaxAbscissa)) {
            error = "abscissa out of range";
            return false;
        }
    }
    // out is touched only once every spectrum has passed, so a refusal leaves it as it was.
    out.clear();
    for (std::size_t k = 0; k < spectra.size(); ++k) {
        const TSpectrum& s = spectra[k];
        const TCurveLayout& l = layouts[k];
        TDocCurve c;
        c.Params = StorableParams(s.Params);
        TCurveInfo& i = c.Info;
        static const char* const yTitles[3] = {"透过率", "吸光度", "能量"};
        SetGbkField(i.Name, s.Title);
        SetGbkField(i.XTitle, s.TimeDrive() ? "时间" : "波数");
        SetGbkField(i.XUnit, s.TimeDrive() ? "秒" : "cm-1");
        // Modes beyond 2 are titled as transmittance.
        SetGbkField(i.YTitle, yTitles[c.Params.Mode <= 2 ? c.Params.Mode : 0]);
        SetGbkField(i.YUnit, c.Params.Mode == 0 ? "%" : "");
        // The open limits and the ordinate ceiling a new curve of the graph has.
        i.XLimitMin = i.YLimitMin = -4.0e7f;
        i.XLimitMax = i.YLimitMax = 4.0e7f;
        i.Reserved2 = std::bit_cast<int32_t>(4095.0f);
        i.XViewFrom = i.XDataFrom = static_cast<float>(l.From);
        i.XViewTo = i.XDataTo = static_cast<float>(l.To);
        i.YViewFrom = i.YDataFrom = c.Params.YStart;
        i.YViewTo = i.YDataTo = c.Params.YEnd;
        i.Color = 0x00FF0000u;
        i.SplitX = static_cast<float>(l.Split);
        i.Seg1Count = l.C1;
        i.Seg2Count = l.C2;
        i.Capacity = CurveCapacity(l.C1, l.C2);
        c.Values.assign(l.Values.begin(), l.Values.end());
        // The stored count is taken from the values just assigned.
        i.PointCount = c.Count();
        c.History = s.History;
        out.push_back(std::move(c));
    }
    return true;
}

bool AddSpectraToDocument(TSpectrumDocument& document, const std::vector<TSpectrum>& spectra,
                          std::string& error, std::vector<int>* addedSlots)
{
    std::vector<TDocCurve> curves;
    // Free slots are SlotCount less the curves already present.
    if (!CurvesOfSpectra(spectra, TSpectrumDocument::SlotCount - document.Count(), curves, error))
        return false;
    for (TDocCurve& c : curves) {
        // Only the first curve added to an empty document sets the view, from its data range and
        // ordinate range.
        if (document.Count() == 0)
            document.SetView({c.Info.XDataFrom, c.Info.XDataTo, c.Params.YStart, c.Params.YEnd});
        const int slot = document.Put(std::move(c));
        if (addedSlots != nullptr)
            addedSlots->push_back(slot);
    }
    return true;
}
