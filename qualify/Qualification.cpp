#include "qualify/Qualification.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

TQualificationTable DefaultQualificationTable()
{
    TQualificationTable t;
    for (const double x : {3060.0, 2849.5, 1942.9, 1601.2, 1583.0, 1154.5, 1028.3})
        t.Bands.push_back({x, 1.0, 5.0});
    // The maximum between the 2924 and 2850 bands need not stand at 2870
    // itself (on the simulated film it is at 2879), so its window is wide.
    t.Resolution.push_back({2870.0, 2849.5, 18.0, 10.0});
    t.Resolution.push_back({1589.0, 1583.0, 12.0, 3.0});
    return t;
}

std::string FormatWavenumber(double x)
{
    // In the C form whatever the locale; one decimal unless the value has more.
    char buf[400];
    std::to_chars_result r{};
    for (const int decimals : {1, 2, 3}) {
        r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
        double back = 0;
        std::from_chars(buf, r.ptr, back);
        if (std::fabs(back - x) < 1e-9)
            break;
    }
    return std::string(buf, r.ptr);
}

std::vector<std::string> TQualificationResult::Failures() const
{
    std::vector<std::string> out;
    for (const TBandResult& b : Bands)
        if (!b.Pass)
            out.push_back(FormatWavenumber(b.Band.Reference) + " cm-1");
    for (const TResolutionResult& r : Resolution)
        if (!r.Pass)
            out.push_back(FormatWavenumber(r.Check.MaxAt) + "/" + FormatWavenumber(r.Check.MinAt));
    return out;
}

TQualificationSpectrum QualificationSpectrum(std::span<const double> x, std::span<const double> y,
                                             bool absorbance)
{
    const size_t n = std::min(x.size(), y.size());
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
    TQualificationSpectrum s;
    s.X.reserve(n);
    s.T.reserve(n);
    int same = 1;  // points averaged into the last one
    for (const size_t i : order) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            continue;
        const double t = absorbance ? 100.0 * std::pow(10.0, -y[i]) : y[i];
        // A point given twice (a scan's 2000 cm-1, where its two spacings
        // meet) counts once, with the mean: the parabola needs distinct abscissas.
        if (!s.X.empty() && s.X.back() == x[i]) {
            s.T.back() = (s.T.back() * same + t) / (same + 1);
            ++same;
            continue;
        }
        same = 1;
        s.X.push_back(x[i]);
        s.T.push_back(t);
    }
    return s;
}

namespace {

// Indices [first, last) of the points within [lo, hi].
std::pair<size_t, size_t> Span(const TQualificationSpectrum& s, double lo, double hi)
{
    const auto first = std::lower_bound(s.X.begin(), s.X.end(), lo);
    const auto last = std::upper_bound(s.X.begin(), s.X.end(), hi);
    return {static_cast<size_t>(first - s.X.begin()), static_cast<size_t>(last - s.X.begin())};
}

// The vertex of the parabola through three points (x0 < x1 < x2), where x1
// holds the extreme of the three: abscissa and value.
std::pair<double, double> Vertex(double x0, double y0, double x1, double y1, double x2, double y2)
{
    // Divided differences, so that uneven spacing (a scan's 2000 cm-1 step
    // change, an imported spectrum) is read as it is.
    const double d01 = (y1 - y0) / (x1 - x0);
    const double d12 = (y2 - y1) / (x2 - x1);
    const double a = (d12 - d01) / (x2 - x0);
    if (a == 0.0)
        return {x1, y1};
    const double b = d01 - a * (x0 + x1);
    double v = -b / (2.0 * a);
    // The vertex of the three points around an extreme lies between the outer two.
    v = std::clamp(v, x0, x2);
    const double c = y1 - a * x1 * x1 - b * x1;
    return {v, (a * v + b) * v + c};
}

// The extreme %T within [lo, hi], interpolated as the bands are; none when
// the spectrum has no point there.
std::optional<std::pair<double, double>> ExtremeValue(const TQualificationSpectrum& s, double lo, double hi,
                                                      bool largest)
{
    const auto [first, last] = Span(s, lo, hi);
    if (first >= last)
        return std::nullopt;
    size_t best = first;
    for (size_t i = first; i < last; ++i)
        if (largest ? s.T[i] > s.T[best] : s.T[i] < s.T[best])
            best = i;
    if (best == first || best + 1 >= last)
        return std::make_pair(s.X[best], s.T[best]);
    return Vertex(s.X[best - 1], s.T[best - 1], s.X[best], s.T[best], s.X[best + 1], s.T[best + 1]);
}

}  // namespace

std::optional<double> FindBandMinimum(const TQualificationSpectrum& s, double centre, double window)
{
    const auto [first, last] = Span(s, centre - window, centre + window);
    if (last < first + 3)
        return std::nullopt;
    size_t best = first;
    for (size_t i = first; i < last; ++i)
        if (s.T[i] < s.T[best])
            best = i;
    // A lowest point on the window's edge is the flank of a band outside it,
    // or a band too far off to be the one asked for.
    if (best == first || best + 1 >= last)
        return std::nullopt;
    return Vertex(s.X[best - 1], s.T[best - 1], s.X[best], s.T[best], s.X[best + 1], s.T[best + 1]).first;
}

TQualificationResult Qualify(const TQualificationSpectrum& s, const TQualificationTable& table)
{
    TQualificationResult r;
    for (const TReferenceBand& band : table.Bands) {
        TBandResult b{band, FindBandMinimum(s, band.Reference, band.Window), 0.0, false};
        if (b.Found) {
            b.Deviation = *b.Found - band.Reference;
            // A deviation of exactly the tolerance passes; the slack absorbs rounding
            // of the subtraction only.
            b.Pass = std::fabs(b.Deviation) <= band.Tolerance + 1e-9;
        }
        r.Bands.push_back(b);
    }
    for (const TResolutionCheck& check : table.Resolution) {
        TResolutionResult c{check, {}, {}, 0.0, 0.0, 0.0, false};
        const auto hi = ExtremeValue(s, check.MaxAt - check.Window, check.MaxAt + check.Window, true);
        const auto lo = ExtremeValue(s, check.MinAt - check.Window, check.MinAt + check.Window, false);
        if (hi) {
            c.MaxX = hi->first;
            c.MaxT = hi->second;
        }
        if (lo) {
            c.MinX = lo->first;
            c.MinT = lo->second;
        }
        if (hi && lo) {
            c.Difference = *c.MaxT - *c.MinT;
            c.Pass = c.Difference >= check.MinDifference;
        }
        r.Resolution.push_back(c);
    }
    r.Pass = std::all_of(r.Bands.begin(), r.Bands.end(), [](const TBandResult& b) { return b.Pass; }) &&
             std::all_of(r.Resolution.begin(), r.Resolution.end(),
                         [](const TResolutionResult& c) { return c.Pass; });
    return r;
}

namespace {
std::string Fixed(double v, int decimals, bool sign = false)
{
    // Room for any finite double written out in full: an imported spectrum's
    // %T may be anything.
    char buf[400];
    char* p = buf;
    if (sign && v >= 0)
        *p++ = '+';
    const auto r = std::to_chars(p, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}
}  // namespace

const char* VerdictText(bool pass)
{
    return pass ? "合格" : "不合格";
}

std::vector<std::vector<std::string>> QualificationRows(const TQualificationResult& result)
{
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"谱带", "参考值", "测得值", "偏差", "允差", "结论"});
    int n = 0;
    for (const TBandResult& b : result.Bands) {
        ++n;
        rows.push_back({"波数 " + std::to_string(n), FormatWavenumber(b.Band.Reference),
                        b.Found ? Fixed(*b.Found, 2) : "未找到", b.Found ? Fixed(b.Deviation, 2, true) : "-",
                        "±" + Fixed(b.Band.Tolerance, 1), VerdictText(b.Pass)});
    }
    for (const TResolutionResult& c : result.Resolution) {
        rows.push_back({"分辨率", FormatWavenumber(c.Check.MaxAt) + "/" + FormatWavenumber(c.Check.MinAt),
                        c.MaxT && c.MinT ? Fixed(c.Difference, 1) + " %T" : "未找到", "-",
                        "≥ " + Fixed(c.Check.MinDifference, 1), VerdictText(c.Pass)});
    }
    return rows;
}
