/*
 * Puts a spectrum on the fixed search grid. GridOfCurve refuses time drives and modes above 1,
 * converts mode 0 (transmittance) to absorbance, drops repeated abscissas and refuses a change of
 * direction, then passes the points to GridOfPoints. GridOfPoints interpolates linearly at each
 * grid point the data spans and leaves the rest NaN; fewer than two finite grid values is a
 * failure.
 */
#include "archive/SearchGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/ValueProcessing.h"

bool GridOfPoints(const std::vector<double>& xIn, const std::vector<double>& yIn, std::vector<float>& grid,
                  std::string& why)
{
    if (xIn.size() < 2 || xIn.size() != yIn.size()) {
        why = "谱线的数据点太少，无法比较";
        return false;
    }
    // Works on copies so the caller's vectors stay as they are; descending input is reversed, both
    // vectors together, because lower_bound needs ascending x.
    std::vector<double> x = xIn, y = yIn;
    if (x.front() > x.back()) {
        std::reverse(x.begin(), x.end());
        std::reverse(y.begin(), y.end());
    }
    grid.assign(kGridPoints, std::numeric_limits<float>::quiet_NaN());
    int reached = 0;
    for (int i = 0; i < kGridPoints; ++i) {
        const double gx = GridX(i);
        // Grid points outside the data span stay NaN; inside it, lower_bound never returns end,
        // because gx is at most x.back().
        if (gx < x.front() || gx > x.back())
            continue;
        const auto hi = std::lower_bound(x.begin(), x.end(), gx);
        const size_t k = static_cast<size_t>(hi - x.begin());
        double v;
        // k is 0 only when gx equals x.front(). Otherwise the value is interpolated: x = [398,
        // 402], y = [1, 3], gx = 400 gives t = 0.5 and v = 2.
        if (*hi == gx || k == 0) {
            v = y[k];
        } else {
            const double t = (gx - x[k - 1]) / (x[k] - x[k - 1]);
            v = y[k - 1] + t * (y[k] - y[k - 1]);
        }
        if (std::isfinite(v)) {
            grid[static_cast<size_t>(i)] = static_cast<float>(v);
            ++reached;
        }
    }
    if (reached < 2) {
        why = "谱线不在 4000～400 cm-1 之内，无法比较";
        return false;
    }
    return true;
}

bool GridOfCurve(const TDocCurve& curve, std::vector<float>& grid, std::string& why)
{
    if (curve.Params.ScanMode == 2) {
        why = "时间驱动的谱线不能检索";
        return false;
    }
    if (curve.Params.Mode > 1) {
        why = "单光束（能量）谱线不能检索";
        return false;
    }
    // Only points that are both stored and counted are read; a negative PointCount gives an empty
    // curve, which GridOfPoints then refuses.
    const int32_t n = std::min<int32_t>(curve.Count(), std::max(curve.Info.PointCount, 0));
    std::vector<float> a(curve.Values.begin(), curve.Values.begin() + std::max(n, 0));
    if (curve.Params.Mode == 0)
        TransmittanceToAbsorbance(a.data(), static_cast<int32_t>(a.size()));
    std::vector<double> x(a.size()), y(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        x[i] = curve.AbscissaAt(static_cast<int32_t>(i));
        y[i] = a[i];
    }
    // A scan's two scale segments share the point at the split: equal
    // abscissas would make the interpolation divide by zero.
    std::vector<double> ux, uy;
    ux.reserve(x.size());
    uy.reserve(y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        if (!ux.empty() && x[i] == ux.back())
            continue;
        // Each step must go the same way as the step before it, so any turn of direction is
        // refused.
        if (!ux.empty() && ux.size() >= 2 && ((x[i] > ux.back()) != (ux.back() > ux[ux.size() - 2]))) {
            why = "谱线的横坐标不单调，无法比较";
            return false;
        }
        ux.push_back(x[i]);
        uy.push_back(y[i]);
    }
    return GridOfPoints(ux, uy, grid, why);
}
