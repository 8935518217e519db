/*
 * Numerical routines for a spectrum sampled at monotonic abscissas that may fall or rise:
 * baselines, Savitzky-Golay smoothing and derivatives, interpolation, areas, a least-squares scale
 * factor and an ATR penetration depth. The routines share no state and can be called in any order.
 * The helpers in the unnamed namespace feed them: IntervalOf locates an abscissa for LinearAt and
 * ResampleValues, and FitWeights with Factorial build the Savitzky-Golay weights. The loops over
 * points are bounded by the shorter of x and y. Routines that can refuse their input return false
 * and set the error text.
 */
#include "document/SpectralMath.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Index of the interval [j-1, j] that holds `at`, for falling or rising x; 0
// or n when `at` lies beyond an end.
size_t IntervalOf(const std::vector<double>& x, double at)
{
    // lower_bound needs its comparator to match the order of x, so falling data searches with
    // std::greater. For example, x = {4000, 3999, 3998} and at = 3998.5 give index 2, the interval
    // [3999, 3998]; rising x = {1, 2, 3} with at = 2.5 also gives 2.
    const bool falling = x.front() > x.back();
    const auto it = falling ? std::lower_bound(x.begin(), x.end(), at, std::greater<double>())
                            : std::lower_bound(x.begin(), x.end(), at);
    return static_cast<size_t>(it - x.begin());
}

// Both ends count as inside, whatever the direction of x.
bool Inside(const std::vector<double>& x, double at)
{
    return at >= std::min(x.front(), x.back()) && at <= std::max(x.front(), x.back());
}

// The least-squares polynomial fit of `order` to the values at t (already
// scaled to about -1..1), as weights: the deriv-th coefficient of the fit is
// the weights' dot product with the values.
Eigen::VectorXd FitWeights(const Eigen::VectorXd& t, int order, int deriv)
{
    const auto m = t.size();
    // Each row r of the Vandermonde matrix holds 1, t, t^2 … t^order for point r.
    Eigen::MatrixXd v(m, order + 1);
    for (Eigen::Index r = 0; r < m; ++r) {
        double p = 1.0;
        for (int c = 0; c <= order; ++c, p *= t(r))
            v(r, c) = p;
    }
    // Row `deriv` of the pseudo-inverse, by QR: stable for the Vandermonde
    // matrices of 25 points and order 4.
    const Eigen::MatrixXd pinv = v.colPivHouseholderQr().solve(Eigen::MatrixXd::Identity(m, m));
    // The coefficient of t^deriv is the fit's deriv-th derivative in t divided by deriv!;
    // SavitzkyGolay multiplies by that factorial and rescales.
    return pinv.row(deriv).transpose();
}

// Gives 1 for k of 0 or 1.
double Factorial(int k)
{
    double f = 1.0;
    for (int i = 2; i <= k; ++i)
        f *= i;
    return f;
}

}  // namespace

std::vector<double> RubberBandBaseline(const std::vector<double>& x, const std::vector<double>& y, bool upper)
{
    const size_t n = std::min(x.size(), y.size());
    std::vector<double> base(n, 0.0);
    if (n == 0)
        return base;
    // Andrew's monotone chain over the points in the order of x (either
    // direction: the points already are in order). For the lower hull seen
    // in increasing x the turn at each kept point is to the left.
    const double dir = x.front() <= x.back() ? 1.0 : -1.0;
    // Flipping the sign of the cross product turns the test for the lower hull into the test for
    // the upper one.
    const double side = upper ? -1.0 : 1.0;
    std::vector<size_t> hull;
    hull.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        while (hull.size() >= 2) {
            const size_t a = hull[hull.size() - 2], b = hull.back();
            const double cross =
                (dir * (x[b] - x[a])) * (y[i] - y[a]) - (dir * (x[i] - x[a])) * (y[b] - y[a]);
            // b stays only on a strict turn to the hull's side; collinear points are dropped. For
            // the lower hull with x = {0, 1, 2} and y = {0, -1, 0}, the cross product at i = 2 is
            // 2, so the dip is kept; with y = {0, 1, 0} it is -2, so the bump is popped.
            if (side * cross > 0.0)
                break;
            hull.pop_back();
        }
        // Only the back of the stack is popped, so index 0 stays on the hull, and n - 1, pushed
        // last, ends it: the segments below cover every point.
        hull.push_back(i);
    }
    // Each hull segment is drawn as a straight line over the points between its ends; a shared end
    // gets the same value from both segments.
    for (size_t k = 0; k + 1 < hull.size(); ++k) {
        const size_t a = hull[k], b = hull[k + 1];
        for (size_t i = a; i <= b; ++i)
            base[i] = y[a] + (y[b] - y[a]) * (x[i] - x[a]) / (x[b] - x[a]);
    }
    // A single point makes no segment, so its value is set directly.
    if (hull.size() == 1)
        base[0] = y[0];
    return base;
}

bool AnchorBaseline(const std::vector<double>& x, const std::vector<double>& y,
                    const std::vector<double>& anchors, int degree, std::vector<double>& baseline,
                    std::string& error)
{
    const size_t n = std::min(x.size(), y.size());
    if (n < 2) {
        error = "谱线的数据点太少";
        return false;
    }
    if (degree < 0 || degree > 5) {
        error = "基线多项式的次数应为 1 到 5";
        return false;
    }
    std::vector<double> ax = anchors;
    std::sort(ax.begin(), ax.end());
    // Sorting and dropping duplicates means a repeated anchor counts once towards the number the
    // degree needs.
    ax.erase(std::unique(ax.begin(), ax.end()), ax.end());
    for (double a : ax) {
        if (!std::isfinite(a) || !Inside(x, a)) {
            char text[32];
            std::snprintf(text, sizeof text, "%g", a);
            error = std::string("基线点 ") + text + " 不在谱线的波数范围内";
            return false;
        }
    }
    const size_t need = degree == 0 ? 1 : static_cast<size_t>(degree) + 1;
    if (ax.size() < need) {
        error = "基线点不够：" + std::to_string(degree) + " 次多项式至少要 " + std::to_string(need) + " 个点";
        return false;
    }
    std::vector<double> ay(ax.size());
    for (size_t k = 0; k < ax.size(); ++k)
        ay[k] = LinearAt(x, y, ax[k]);
    baseline.assign(n, 0.0);
    if (degree == 0) {
        // Beyond the outer anchors the outer lines go on: a sloping baseline
        // keeps its slope to the end of the data.
        const size_t m = ax.size();
        // ax is sorted ascending, so these tests pick the side of the anchors by value,
        // independent of the direction of x.
        for (size_t i = 0; i < n; ++i) {
            if (m == 1)
                baseline[i] = ay[0];
            else if (x[i] < ax.front())
                baseline[i] = ay[0] + (ay[1] - ay[0]) * (x[i] - ax[0]) / (ax[1] - ax[0]);
            else if (x[i] > ax.back())
                baseline[i] =
                    ay[m - 1] + (ay[m - 1] - ay[m - 2]) * (x[i] - ax[m - 1]) / (ax[m - 1] - ax[m - 2]);
            else
                baseline[i] = LinearAt(ax, ay, x[i]);
        }
        return true;
    }
    // The fit in x scaled to -1..1 over the anchors keeps the normal
    // equations of degree 5 well conditioned.
    const double mid = 0.5 * (ax.front() + ax.back());
    const double half = std::max(0.5 * (ax.back() - ax.front()), 1e-9);
    Eigen::MatrixXd v(static_cast<Eigen::Index>(ax.size()), degree + 1);
    Eigen::VectorXd b(static_cast<Eigen::Index>(ax.size()));
    for (size_t k = 0; k < ax.size(); ++k) {
        // With degree 1 and anchors 1000 and 3000, mid is 2000 and half is 1000, so the anchors
        // sit at t = -1 and t = 1.
        const double t = (ax[k] - mid) / half;
        double p = 1.0;
        for (int c = 0; c <= degree; ++c, p *= t)
            v(static_cast<Eigen::Index>(k), c) = p;
        b(static_cast<Eigen::Index>(k)) = ay[k];
    }
    // With exactly degree + 1 anchors the solution passes through every anchor; with more it is
    // the least-squares fit.
    const Eigen::VectorXd coef = v.colPivHouseholderQr().solve(b);
    for (size_t i = 0; i < n; ++i) {
        const double t = (x[i] - mid) / half;
        double s = 0.0;
        // Horner's rule on the scaled abscissa.
        for (int c = degree; c >= 0; --c)
            s = s * t + coef(c);
        baseline[i] = s;
    }
    return true;
}

bool SavitzkyGolay(const std::vector<double>& x, const std::vector<double>& y, int window, int order,
                   int deriv, std::vector<double>& out, std::string& error)
{
    if (window < 5 || window > 25 || window % 2 == 0) {
        error = "平滑窗口应为 5 到 25 之间的奇数点";
        return false;
    }
    if (order < 2 || order > 4 || order >= window) {
        error = "多项式阶数应为 2 到 4";
        return false;
    }
    if (deriv < 0 || deriv > order) {
        error = "导数阶数应为 0 到多项式阶数（" + std::to_string(order) + "）";
        return false;
    }
    const size_t n = std::min(x.size(), y.size());
    if (n < static_cast<size_t>(window)) {
        error = "谱线的数据点少于平滑窗口";
        return false;
    }
    const int half = window / 2;
    out.assign(n, 0.0);
    // Evenly spaced windows share their weights: one set per spacing and
    // position of the point in the window, worked out once.
    struct TCached {
        double Step;
        int Pos;
        Eigen::VectorXd W;
    };
    std::vector<TCached> cache;
    size_t lastHit = 0;
    Eigen::VectorXd t(window);
    for (size_t i = 0; i < n; ++i) {
        // The window is centred on i and clamped into the data. With n = 100 and window 5: i = 0
        // gives lo 0 and pos 0, i = 50 gives lo 48 and pos 2, and i = 99 gives lo 95 and pos 4.
        const size_t lo = std::min(i >= static_cast<size_t>(half) ? i - half : 0, n - window);
        const int pos = static_cast<int>(i - lo);
        const double step = (x[lo + window - 1] - x[lo]) / (window - 1);
        // A window counts as even only when every gap matches the mean step to a relative 1e-9.
        bool even = step != 0.0;
        for (int k = 1; k < window && even; ++k)
            even = std::fabs(x[lo + k] - x[lo + k - 1] - step) <= 1e-9 * std::fabs(step) + 1e-12;
        const Eigen::VectorXd* w = nullptr;
        Eigen::VectorXd own;
        if (even) {
            const auto fits = [&](const TCached& c) {
                return c.Pos == pos && std::fabs(c.Step - step) <= 1e-12 * std::fabs(step);
            };
            // Inside a run of even spacing the last set found fits again.
            if (lastHit < cache.size() && fits(cache[lastHit]))
                w = &cache[lastHit].W;
            for (size_t c = 0; c < cache.size() && w == nullptr; ++c)
                if (fits(cache[c])) {
                    w = &cache[c].W;
                    lastHit = c;
                }
        }
        if (w == nullptr) {
            // Scaled so that the window spans about -1..1 around the point.
            const double scale = std::fabs(step) * half;
            // t is measured from x[i], so the fit's coefficients at t = 0 give the value and
            // derivatives at point i itself.
            for (int k = 0; k < window; ++k)
                t(k) = (x[lo + k] - x[i]) / scale;
            // The k-th derivative per unit x of c_k t^k at t = 0 is k! c_k / scale^k. Since scale
            // is positive, the sign of a derivative follows x, not the index.
            own = FitWeights(t, order, deriv) * (Factorial(deriv) / std::pow(scale, deriv));
            if (even) {
                cache.push_back({step, pos, own});
                // The pointer is taken after push_back, because growing the vector may move
                // earlier entries.
                w = &cache.back().W;
            } else {
                w = &own;
            }
        }
        double s = 0.0;
        for (int k = 0; k < window; ++k)
            s += (*w)(k)*y[lo + k];
        out[i] = s;
    }
    return true;
}

double LinearAt(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    const size_t n = std::min(x.size(), y.size());
    // With no data the result is 0.
    if (n == 0)
        return 0.0;
    const size_t j = IntervalOf(x, at);
    // An abscissa at or before the first point returns the first value, and one beyond the last
    // point the last value, with no extrapolation.
    if (j == 0)
        return y.front();
    if (j >= n)
        return y[n - 1];
    const double u = (at - x[j - 1]) / (x[j] - x[j - 1]);
    return y[j - 1] + u * (y[j] - y[j - 1]);
}

std::vector<double> ResampleValues(const std::vector<double>& x, const std::vector<double>& y,
                                   const std::vector<double>& at)
{
    const size_t n = std::min(x.size(), y.size());
    std::vector<double> out(at.size(), 0.0);
    if (n == 0)
        return out;
    if (n == 1) {
        std::fill(out.begin(), out.end(), y[0]);
        return out;
    }
    // The slope at a point: that of the parabola through it and its two
    // neighbours (one-sided at the ends).
    const auto slope = [&](size_t i) {
        if (i == 0)
            return (y[1] - y[0]) / (x[1] - x[0]);
        if (i == n - 1)
            return (y[n - 1] - y[n - 2]) / (x[n - 1] - x[n - 2]);
        const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
        const double d0 = (y[i] - y[i - 1]) / h0, d1 = (y[i + 1] - y[i]) / h1;
        return (h1 * d0 + h0 * d1) / (h0 + h1);
    };
    for (size_t k = 0; k < at.size(); ++k) {
        const size_t j = IntervalOf(x, at[k]);
        if (j == 0) {
            out[k] = y.front();
            continue;
        }
        if (j >= n) {
            out[k] = y[n - 1];
            continue;
        }
        const double h = x[j] - x[j - 1];
        const double u = (at[k] - x[j - 1]) / h;
        const double u2 = u * u, u3 = u2 * u;
        // Hermite basis on u in [0, 1]: u = 0 gives y[j-1] and u = 1 gives y[j]. h carries the
        // sign of the step, so the slope per unit x becomes the change per unit u on falling data
        // too.
        out[k] = (2 * u3 - 3 * u2 + 1) * y[j - 1] + (u3 - 2 * u2 + u) * h * slope(j - 1) +
                 (-2 * u3 + 3 * u2) * y[j] + (u3 - u2) * h * slope(j);
    }
    return out;
}

double AbsoluteArea(const std::vector<double>& x, const std::vector<double>& y)
{
    double a = 0.0;
    for (size_t i = 1; i < std::min(x.size(), y.size()); ++i)
        a += 0.5 * (std::fabs(y[i]) + std::fabs(y[i - 1])) * std::fabs(x[i] - x[i - 1]);
    return a;
}

bool LeastSquaresFactor(const std::vector<double>& x, const std::vector<double>& y,
                        const std::vector<double>& ref, double lo, double hi, double& factor,
                        std::string& error)
{
    if (lo > hi)
        std::swap(lo, hi);
    double sr = 0, sy = 0, srr = 0, sry = 0;
    size_t m = 0;
    for (size_t i = 0; i < std::min({x.size(), y.size(), ref.size()}); ++i) {
        if (x[i] < lo || x[i] > hi)
            continue;
        sr += ref[i];
        sy += y[i];
        srr += ref[i] * ref[i];
        sry += ref[i] * y[i];
        ++m;
    }
    if (m < 3) {
        error = "拟合区间内的数据点太少";
        return false;
    }
    // varR is m times the variance of ref over the region.
    const double varR = srr - sr * sr / static_cast<double>(m);
    // The negated comparison also rejects a NaN sum.
    if (!(varR > 1e-12 * std::max(srr, 1e-300))) {
        error = "参比谱线在拟合区间内没有谱带，无法确定系数";
        return false;
    }
    // The covariance over the variance is the regression slope of y on ref with a free offset. For
    // ref = {0, 1, 2} and y = {1, 3, 5}, varR = 2, the numerator is 4, and the factor is 2.
    factor = (sry - sr * sy / static_cast<double>(m)) / varR;
    return true;
}

double PenetrationDepth(double nu, double nCrystal, double nSample, double angleDeg)
{
    const double s = std::sin(angleDeg * std::numbers::pi / 180.0);
    const double r = nSample / nCrystal;
    // A non-positive root means the angle does not exceed the critical angle, so there is no
    // evanescent wave.
    const double root = s * s - r * r;
    if (!(nu > 0.0) || !(nCrystal > 0.0) || !(root > 0.0))
        return 0.0;
    // A wavenumber in cm-1 gives the wavelength in micrometres as 1e4 / nu; 1000 cm-1 is 10 µm.
    const double lambdaUm = 1.0e4 / nu;
    // For example, nCrystal 2.4, nSample 1.5, 45° and 1000 cm-1: root = 0.5 - 0.390625 = 0.109375,
    // and the depth is 10 / (2π · 2.4 · 0.3307) ≈ 2.0 µm.
    return lambdaUm / (2.0 * std::numbers::pi * nCrystal * std::sqrt(root));
}
