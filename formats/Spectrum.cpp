/*
 * Converts between a spectrum stored as parts and flat lists of points. PointCount and Flatten
 * walk the parts and skip the first point of every part after the first, because that point
 * repeats the previous part's last one. PartsFromPoints goes the other way: it finds one or two
 * uniform runs that share their meeting point, or else resamples onto one grid. SpectrumValueAt
 * interpolates inside the parts, and FillRangesFromData derives the record's ranges from the
 * flattened points. The shared-point rule must stay the same in both directions, or counts and
 * abscissas drift by one at the split.
 */
#include "formats/Spectrum.h"

#include <algorithm>
#include <cmath>

std::size_t TSpectrum::PointCount() const
{
    std::size_t n = 0;
    // Each later non-empty part counts one point fewer, for the point it shares: parts of 1001 and
    // 1001 points give 2001.
    for (std::size_t k = 0; k < Parts.size(); ++k)
        n += Parts[k].Y.size() - (k > 0 && !Parts[k].Y.empty() ? 1 : 0);
    return n;
}

void TSpectrum::Flatten(std::vector<double>& x, std::vector<double>& y) const
{
    x.clear();
    y.clear();
    for (std::size_t k = 0; k < Parts.size(); ++k) {
        const TSpectrumPart& p = Parts[k];
        // Index 1 for every part after the first, so the abscissa shared with the previous part's
        // end is emitted once.
        for (std::size_t i = (k > 0 ? 1 : 0); i < p.Y.size(); ++i) {
            x.push_back(p.XAt(i));
            y.push_back(p.Y[i]);
        }
    }
}

namespace {

// Points lo..hi lie on a uniform grid when none strays from the straight line
// between the ends by more than a hundredth of the spacing (files written
// with few decimals still count as uniform).
bool Uniform(const std::vector<double>& x, std::size_t lo, std::size_t hi)
{
    // A range of one or two points is always uniform.
    if (hi <= lo + 1)
        return true;
    // d is the mean step between the ends; for 4000, 3998, 3996 it is -2, and each inner point may
    // stray 0.02 from the line.
    const double d = (x[hi] - x[lo]) / static_cast<double>(hi - lo);
    for (std::size_t i = lo + 1; i < hi; ++i)
        if (std::fabs(x[i] - (x[lo] + d * static_cast<double>(i - lo))) > 0.01 * std::fabs(d))
            return false;
    return true;
}

TSpectrumPart PartOf(const std::vector<double>& x, const std::vector<double>& y, std::size_t lo,
                     std::size_t hi)
{
    TSpectrumPart p;
    p.FirstX = x[lo];
    p.LastX = x[hi];
    // hi is inclusive, hence the +1 on the end iterator.
    p.Y.assign(y.begin() + static_cast<long>(lo), y.begin() + static_cast<long>(hi) + 1);
    return p;
}

}  // namespace

bool PartsFromPoints(const std::vector<double>& x, const std::vector<double>& y,
                     std::vector<TSpectrumPart>& parts, std::string& error)
{
    parts.clear();
    const std::size_t n = x.size();
    // Empty input or x and y of different lengths are refused before anything is indexed.
    if (n == 0 || y.size() != n) {
        error = "no data points";
        return false;
    }
    if (n == 1) {
        parts.push_back(PartOf(x, y, 0, 0));
        return true;
    }
    // The direction comes from the first two points; any later step that reverses it, repeats an
    // abscissa or is not finite is refused, with the point numbered from 1.
    const bool rising = x[1] > x[0];
    for (std::size_t i = 1; i < n; ++i) {
        if (!std::isfinite(x[i]) || (rising ? x[i] <= x[i - 1] : x[i] >= x[i - 1])) {
            error = "the abscissas are not strictly " + std::string(rising ? "rising" : "falling") +
                    " at point " + std::to_string(i + 1);
            return false;
        }
    }
    if (Uniform(x, 0, n - 1)) {
        parts.push_back(PartOf(x, y, 0, n - 1));
        return true;
    }
    // Two runs sharing the point where the spacing changes.
    const double d0 = x[1] - x[0];
    // k advances while each step stays within 1% of the first one; it stops on the last point of
    // the first run. For 4000..2000 by 2 and then by 1, d0 is -2 and k stops at 2000 (index 1000),
    // which both parts then contain.
    std::size_t k = 1;
    while (k + 1 < n && std::fabs((x[k + 1] - x[k]) - d0) <= 0.01 * std::fabs(d0))
        ++k;
    // k + 1 < n demands a second run beyond the shared point, and both runs are checked as a whole
    // so that slow drift is not taken as uniform.
    if (k + 1 < n && Uniform(x, 0, k) && Uniform(x, k, n - 1)) {
        parts.push_back(PartOf(x, y, 0, k));
        parts.push_back(PartOf(x, y, k, n - 1));
        return true;
    }
    // Anything else: one uniform grid of as many points, values interpolated.
    TSpectrumPart p;
    p.FirstX = x.front();
    p.LastX = x.back();
    p.Y.resize(n);
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // XAt spreads n points evenly from the first abscissa to the last, so the grid keeps the
        // ends and the count.
        const double xi = p.XAt(i);
        // j only moves forward because grid abscissas advance in the same direction as x; j + 2 <
        // n keeps x[j + 1] valid, and the clamp holds t in 0..1 at the ends.
        while (j + 2 < n && (rising ? x[j + 1] < xi : x[j + 1] > xi))
            ++j;
        const double t = (xi - x[j]) / (x[j + 1] - x[j]);
        p.Y[i] = y[j] + std::clamp(t, 0.0, 1.0) * (y[j + 1] - y[j]);
    }
    parts.push_back(std::move(p));
    return true;
}

bool SpectrumValueAt(const TSpectrum& s, double x, double& y)
{
    // The first part whose span contains x answers, so at a shared split point the earlier part's
    // value is used.
    for (const TSpectrumPart& p : s.Parts) {
        const std::size_t n = p.Y.size();
        if (n == 0)
            continue;
        const double lo = std::min(p.FirstX, p.LastX), hi = std::max(p.FirstX, p.LastX);
        if (x < lo || x > hi)
            continue;
        if (n == 1) {
            y = p.Y[0];
            return true;
        }
        const double pos = (x - p.FirstX) / (p.LastX - p.FirstX) * static_cast<double>(n - 1);
        // pos is the fractional index; i is capped at n - 2 so that x == LastX uses the last
        // interval with t = 1. FirstX 4000, LastX 2000, 1001 points, x 3001: pos 499.5, i 499, t
        // 0.5.
        const std::size_t i = std::min(static_cast<std::size_t>(std::max(pos, 0.0)), n - 2);
        const double t = pos - static_cast<double>(i);
        y = p.Y[i] + t * (p.Y[i + 1] - p.Y[i]);
        return true;
    }
    return false;
}

void FillRangesFromData(TSpectrum& s)
{
    std::vector<double> x, y;
    s.Flatten(x, y);
    // With no points the record is left as it was.
    if (x.empty())
        return;
    TMeasureParams& p = s.Params;
    if (s.TimeDrive()) {
        p.XStart = static_cast<float>(x.front());
        p.XEnd = static_cast<float>(x.back());
        // The time axis maps ScanTime points from XStart to XEnd.
        p.ScanTime = static_cast<float>(x.size());
    } else {
        p.XStart = static_cast<float>(std::max(x.front(), x.back()));
        p.XEnd = static_cast<float>(std::min(x.front(), x.back()));
    }
    double lo = 0, hi = 0;
    bool any = false;
    // Non-finite ordinates are skipped; if none is finite, lo and hi stay 0 and any stays false.
    for (double v : y)
        if (std::isfinite(v)) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    // %T shows at least 0..102, widened to whole units: data 3.4..98.7 give 0..102. Absorbance
    // shows at least 0..0.1 in tenths: 0.23..1.87 give 0..1.9.
    if (p.Mode == 0) {
        lo = std::min(0.0, std::floor(lo));
        hi = std::max(102.0, std::ceil(hi));
    } else if (p.Mode == 1) {
        lo = std::min(0.0, std::floor(lo * 10) / 10);
        hi = std::max(0.1, std::ceil(hi * 10) / 10);
    } else if (!any || hi - lo < 1e-6) {
        lo -= 1;
        hi += 1;
    } else {
        const double pad = 0.05 * (hi - lo);
        lo -= pad;
        hi += pad;
    }
    p.YStart = static_cast<float>(lo);
    p.YEnd = static_cast<float>(hi);
}
