/*
 * Calibrates and applies quantitative methods for spectra. QuantMeasures turns each spectrum into
 * numbers: band heights, a height ratio, a band area, or values interpolated onto a grid for PLS.
 * CalibrateQuantMethod fits each analyte from its standards, either by least squares through
 * LeastSquares or by PLS through CalibratePls and FitPls with cross-validation, and stores
 * coefficients, covariance, limits and RMSECV in the analyte's Calibration. PredictQuant inverts
 * that calibration for a new spectrum and gives a Student-t interval, and ValidateQuant and
 * QuantStandardsTable build on it. Every function signals failure with a non-empty message and
 * success with an empty string.
 */
#include "quant/Calibration.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The "no value" result used throughout: callers test it with std::isfinite rather than comparing.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The design row of a univariate fit at concentration c.
Eigen::VectorXd DesignRow(EQuantFit fit, double c)
{
    // Origin gives [c], Quadratic gives [1, c, c²] and every other fit gives [1, c]; for example c
    // = 2 under Quadratic gives [1, 2, 4]. Its length is also the parameter count p that
    // FitUnivariate and PredictQuant take from it.
    switch (fit) {
        case EQuantFit::Origin:
            return Eigen::VectorXd::Constant(1, c);
        case EQuantFit::Quadratic: {
            Eigen::VectorXd g(3);
            g << 1.0, c, c * c;
            return g;
        }
        default: {
            Eigen::VectorXd g(2);
            g << 1.0, c;
            return g;
        }
    }
}

// Copies the coefficients in index order into a plain vector.
std::vector<double> ToVector(const Eigen::VectorXd& v)
{
    return std::vector<double>(v.data(), v.data() + v.size());
}

// Flattens row-major, with element (r, c) at r·cols + c. In a 2×3 matrix, (1, 2) lands at index 5.
// Covariance, Weights and Rotations are all stored this way so that FromRowMajor and the row-major
// Maps can read them back.
std::vector<double> ToVector(const Eigen::MatrixXd& m)
{
    std::vector<double> out(static_cast<size_t>(m.size()));
    for (Eigen::Index r = 0; r < m.rows(); ++r)
        for (Eigen::Index c = 0; c < m.cols(); ++c)
            out[static_cast<size_t>(r * m.cols() + c)] = m(r, c);
    return out;
}

// The inverse of ToVector on a matrix. The caller must supply at least rows·cols values, because
// the indices are used as they are.
Eigen::MatrixXd FromRowMajor(const std::vector<double>& v, Eigen::Index rows, Eigen::Index cols)
{
    Eigen::MatrixXd m(rows, cols);
    for (Eigen::Index r = 0; r < rows; ++r)
        for (Eigen::Index c = 0; c < cols; ++c)
            m(r, c) = v[static_cast<size_t>(r * cols + c)];
    return m;
}

// Weighted least squares of y on the rows of G, with the statistics every
// fit reports. `centredR2` false gives the uncentred R² of a line through
// the origin, whose model has no mean to explain.
std::string LeastSquares(const Eigen::MatrixXd& g, const Eigen::VectorXd& y, const Eigen::VectorXd& w,
                         bool centredR2, TQuantFit& out)
{
    // The fit needs at least one degree of freedom beyond the parameters, so a quadratic (p = 3)
    // needs 4 standards. When n equals p, Sec below would divide by zero.
    const Eigen::Index n = g.rows(), p = g.cols();
    if (n <= p)
        return "标准样品太少：至少需要 " + std::to_string(p + 1) + " 个";
    // Scaling each row by √w turns the weighted problem into an ordinary one: minimising |A·coef −
    // b|² is minimising Σ w·res².
    const Eigen::VectorXd sw = w.cwiseSqrt();
    const Eigen::MatrixXd a = sw.asDiagonal() * g;
    const Eigen::VectorXd b = sw.asDiagonal() * y;
    // Solved through an orthogonal factorisation: the normal equations of a
    // quadratic in concentration lose half the digits.
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
    // Dependent columns leave the coefficients undetermined, for example when every standard has
    // the same concentration. The fit is refused before solving.
    if (qr.rank() < p)
        return "标准样品的数据不足以确定校正曲线（矩阵奇异）";
    const Eigen::VectorXd coef = qr.solve(b);
    // The unscaled covariance (AᵀA)⁻¹. Multiplied by Sec², it gives the coefficients' covariance.
    // PredictQuant reads it back with Sec, and the loop below takes leverages from it.
    const Eigen::MatrixXd inv = (a.transpose() * a).ldlt().solve(Eigen::MatrixXd::Identity(p, p));
    const Eigen::VectorXd fitted = g * coef;
    const Eigen::VectorXd res = y - fitted;
    // The weighted residual sum of squares. The residuals themselves are stored unweighted.
    const double ssRes = (w.array() * res.array().square()).sum();
    // The baseline sum of squares: about the weighted mean for a centred R², about zero for a line
    // through the origin.
    double ssTot;
    if (centredR2) {
        const double mean = (w.array() * y.array()).sum() / w.sum();
        ssTot = (w.array() * (y.array() - mean).square()).sum();
    } else {
        ssTot = (w.array() * y.array().square()).sum();
    }
    out.Coef = ToVector(coef);
    out.Covariance = ToVector(inv);
    out.Dof = static_cast<int>(n - p);
    // Sec is the weighted residual standard error, computed on n − p degrees of freedom. Under
    // 1/c² weights it is a relative error, which FitUnivariate scales back.
    out.Sec = std::sqrt(ssRes / static_cast<double>(n - p));
    // When all responses are equal, or all are zero in the uncentred case, nothing is left to
    // explain and R² is reported as 1.
    out.R2 = ssTot > 0 ? 1.0 - ssRes / ssTot : 1.0;
    out.Residuals = ToVector(res);
    out.Studentised.assign(static_cast<size_t>(n), 0.0);
    out.Leverage.assign(static_cast<size_t>(n), 0.0);
    out.ResidualOutlier.assign(static_cast<size_t>(n), false);
    out.LeverageOutlier.assign(static_cast<size_t>(n), false);
    for (Eigen::Index i = 0; i < n; ++i) {
        const Eigen::VectorXd ai = a.row(i).transpose();
        // h is the leverage, the diagonal of the hat matrix on the weighted rows. Over all
        // standards these sum to p.
        const double h = ai.dot(inv * ai);
        const size_t k = static_cast<size_t>(i);
        out.Leverage[k] = h;
        // Internally studentised residual: the weighted residual over s·√(1 − h). The max() keeps
        // a rounding h just above 1 from producing a NaN root. A zero denominator, from a perfect
        // fit or h = 1, gives 0.
        const double denom = out.Sec * std::sqrt(std::max(0.0, 1.0 - h));
        out.Studentised[k] = denom > 0 ? sw(i) * res(i) / denom : 0.0;
        out.ResidualOutlier[k] = std::abs(out.Studentised[k]) > 3.0;
        // A leverage flag is set at three times the mean leverage p/n. For n = 10 and p = 2, a
        // standard is flagged above 0.6.
        out.LeverageOutlier[k] = h > 3.0 * static_cast<double>(p) / static_cast<double>(n);
    }
    return {};
}

// Stacks the rows into a matrix whose width is taken from the first row. Every row must be at
// least that long, because the Map reads m values from each row.
Eigen::MatrixXd Rows(const std::vector<std::vector<double>>& rows)
{
    const Eigen::Index n = static_cast<Eigen::Index>(rows.size());
    const Eigen::Index m = n > 0 ? static_cast<Eigen::Index>(rows[0].size()) : 0;
    Eigen::MatrixXd x(n, m);
    for (Eigen::Index i = 0; i < n; ++i)
        x.row(i) = Eigen::Map<const Eigen::RowVectorXd>(rows[static_cast<size_t>(i)].data(), m);
    return x;
}

// Integrates y minus the baseline a0 + a1·x from lo to hi, where lo ≤ hi. If either end lies
// outside the spectrum, QuantValueAt gives NaN there and the area becomes NaN; QuantMeasures
// rejects that result.
double Trapezoid(const std::vector<double>& x, const std::vector<double>& y, double lo, double hi, double a0,
                 double a1)
{
    // ∫ (y − line) dx from lo to hi on the spectrum's own points, with the
    // ends interpolated: a change of spacing is then taken as it is.
    std::vector<std::pair<double, double>> pts;
    pts.reserve(x.size() + 2);
    pts.emplace_back(lo, QuantValueAt(x, y, lo));
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i] > lo && x[i] < hi)
            pts.emplace_back(x[i], y[i]);
    pts.emplace_back(hi, QuantValueAt(x, y, hi));
    // Sorting by abscissa lets a spectrum stored in falling wavenumber order integrate with
    // positive widths, the same as a rising one.
    std::sort(pts.begin(), pts.end());
    double area = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double d0 = pts[i - 1].second - (a0 + a1 * pts[i - 1].first);
        const double d1 = pts[i].second - (a0 + a1 * pts[i].first);
        area += 0.5 * (d0 + d1) * (pts[i].first - pts[i - 1].first);
    }
    return area;
}

// Computes the band height above a straight baseline through the two base points, evaluated at
// Band. For example, Base1 = 1000 with y = 0.1, Base2 = 1200 with y = 0.3 and Band = 1100 with y =
// 0.5 give a line at 0.2 and h = 0.3.
std::string Height(const TQuantBand& b, const std::vector<double>& x, const std::vector<double>& y, double& h)
{
    const double y1 = QuantValueAt(x, y, b.Base1), y2 = QuantValueAt(x, y, b.Base2),
                 yb = QuantValueAt(x, y, b.Band);
    if (!std::isfinite(y1) || !std::isfinite(y2) || !std::isfinite(yb))
        return "谱带或基线点不在光谱的范围内";
    const double line = y1 + (y2 - y1) * (b.Band - b.Base1) / (b.Base2 - b.Base1);
    h = yb - line;
    return {};
}

double Mean(const std::vector<double>& v)
{
    // An empty vector gives 0 rather than dividing by zero.
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// The regularised incomplete beta function by its continued fraction
// (modified Lentz), the form that converges for x < (a+1)/(a+b+2).
double BetaFraction(double a, double b, double x)
{
    // Lentz's method replaces a vanishing numerator or denominator with `tiny` so that the next
    // reciprocal stays finite.
    constexpr double tiny = 1e-300;
    double c = 1.0, d = 1.0 - (a + b) * x / (a + 1.0);
    d = std::abs(d) < tiny ? tiny : d;
    d = 1.0 / d;
    double h = d;
    // Each pass applies one even term and one odd term of the fraction. It stops once the last
    // correction factor is within 1e-15 of 1, or after 300 passes.
    for (int m = 1; m <= 300; ++m) {
        const double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((a + m2 - 1.0) * (a + m2));
        d = 1.0 + aa * d;
        d = std::abs(d) < tiny ? tiny : d;
        c = 1.0 + aa / c;
        c = std::abs(c) < tiny ? tiny : c;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1.0));
        d = 1.0 + aa * d;
        d = std::abs(d) < tiny ? tiny : d;
        c = 1.0 + aa / c;
        c = std::abs(c) < tiny ? tiny : c;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::abs(del - 1.0) < 1e-15)
            break;
    }
    return h;
}

double IncompleteBeta(double a, double b, double x)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // The prefactor x^a(1−x)^b / B(a, b), computed in logs through lgamma so that large a or b
    // cannot overflow.
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // Below (a+1)/(a+b+2) the fraction converges directly. Above it, the symmetry I_x(a, b) = 1 −
    // I_{1−x}(b, a) is used instead.
    if (x < (a + 1.0) / (a + b + 2.0))
        return front * BetaFraction(a, b, x) / a;
    return 1.0 - front * BetaFraction(b, a, 1.0 - x) / b;
}

double StudentTCdf(double t, double df)
{
    const double tail = 0.5 * IncompleteBeta(0.5 * df, 0.5, df / (df + t * t));
    return t >= 0 ? 1.0 - tail : tail;
}

}  // namespace

double StudentTQuantile(double p, double df)
{
    // The negated comparisons also send NaN values of p or df to NaN.
    if (!(p > 0 && p < 1) || !(df >= 1))
        return NaN;
    if (p == 0.5)
        return 0;
    if (p < 0.5)
        return -StudentTQuantile(1.0 - p, df);
    // The CDF is monotonic: bracket, then bisect to the last bit.
    double lo = 0, hi = 1;
    // Doubles hi until the CDF reaches p. The 1e12 cap stops the loop for p extremely close to 1.
    while (StudentTCdf(hi, df) < p && hi < 1e12)
        hi *= 2;
    // Bisects until the bracket is within 1e-14 of hi, or for at most 200 steps. For p = 0.975 and
    // df = 1 the result is about 12.706; for large df it approaches 1.96.
    for (int i = 0; i < 200 && hi - lo > 1e-14 * hi; ++i) {
        const double mid = 0.5 * (lo + hi);
        (StudentTCdf(mid, df) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double QuantValueAt(const std::vector<double>& x, const std::vector<double>& y, double at)
{
    // Only as many points as both vectors share are used. A non-finite `at`, an empty spectrum or
    // an `at` outside the range gives NaN.
    const size_t n = std::min(x.size(), y.size());
    if (n == 0 || !std::isfinite(at))
        return NaN;
    // The direction of the abscissa is judged from the first two points alone. Both rising and
    // falling spectra are then searched with lower_bound.
    const bool rising = n < 2 || x[1] > x[0];
    const double first = x[0], last = x[n - 1];
    if (rising ? (at < first || at > last) : (at > first || at < last))
        return NaN;
    if (n == 1)
        return y[0];
    // The first point not before `at` in the direction of the abscissa.
    const auto end = x.begin() + static_cast<std::ptrdiff_t>(n);
    auto it = rising ? std::lower_bound(x.begin(), end, at)
                     : std::lower_bound(x.begin(), end, at, [](double v, double a) { return v > a; });
    size_t i = static_cast<size_t>(it - x.begin());
    // i = 0 only when `at` equals the first point, which is returned exactly.
    if (i == 0)
        return y[0];
    if (i >= n)
        i = n - 1;
    const double x0 = x[i - 1], x1 = x[i];
    // The fraction of the way from x0 to x1. For x0 = 1000, x1 = 1002 and at = 1001, f = 0.5,
    // giving the mean of the two neighbours.
    const double f = (at - x0) / (x1 - x0);
    return y[i - 1] + f * (y[i] - y[i - 1]);
}

std::vector<double> QuantPlsGrid(const TQuantAnalyte& a, const std::vector<double>& x)
{
    // The region and each excluded range may be given in either order, and all ends are inclusive.
    const double lo = std::min(a.Region.From, a.Region.To), hi = std::max(a.Region.From, a.Region.To);
    std::vector<double> grid;
    // The grid consists of the spectrum's own abscissa values, with no resampling.
    // CalibrateQuantMethod takes it from the first standard, and every other spectrum is
    // interpolated onto it.
    for (double v : x) {
        if (v < lo || v > hi)
            continue;
        bool excluded = false;
        for (const TQuantRange& r : a.Excluded)
            excluded = excluded || (v >= std::min(r.From, r.To) && v <= std::max(r.From, r.To));
        if (!excluded)
            grid.push_back(v);
    }
    return grid;
}

std::string QuantMeasures(const TQuantAnalyte& a, const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& grid, std::vector<double>& out)
{
    out.clear();
    // At least two points are needed, and every abscissa must have a value.
    if (x.size() != y.size() || x.size() < 2)
        return "光谱的横坐标与数据点数不一致或点数太少";
    switch (a.Measure) {
        // Height and MultiBand both give one height per band, in the order of Bands.
        case EQuantMeasure::Height:
        case EQuantMeasure::MultiBand:
            for (const TQuantBand& b : a.Bands) {
                double h = 0;
                if (std::string e = Height(b, x, y, h); !e.empty())
                    return e;
                out.push_back(h);
            }
            break;
        // Ratio uses the first two bands only. at() throws if fewer than two are defined.
        case EQuantMeasure::Ratio: {
            double h0 = 0, h1 = 0;
            std::string e = Height(a.Bands.at(0), x, y, h0);
            if (e.empty())
                e = Height(a.Bands.at(1), x, y, h1);
            if (!e.empty())
                return e;
            if (h1 == 0)
                return "比值的分母谱带高度为零";
            out.push_back(h0 / h1);
            break;
        }
        // Area integrates between the two base points over the chord that joins them; the Band
        // position is not used. The chord becomes intercept y1 − slope·Base1 and the given slope.
        case EQuantMeasure::Area: {
            const TQuantBand& b = a.Bands.at(0);
            const double y1 = QuantValueAt(x, y, b.Base1), y2 = QuantValueAt(x, y, b.Base2);
            if (!std::isfinite(y1) || !std::isfinite(y2))
                return "基线点不在光谱的范围内";
            const double slope = (y2 - y1) / (b.Base2 - b.Base1);
            out.push_back(Trapezoid(x, y, std::min(b.Base1, b.Base2), std::max(b.Base1, b.Base2),
                                    y1 - slope * b.Base1, slope));
            break;
        }
        // Any grid point the spectrum does not cover fails the whole measurement instead of
        // leaving a gap.
        case EQuantMeasure::Pls:
            out.reserve(grid.size());
            for (double g : grid) {
                const double v = QuantValueAt(x, y, g);
                if (!std::isfinite(v))
                    return "光谱未覆盖方法的区间";
                out.push_back(v);
            }
            break;
    }
    // The last check also catches NaN or infinity coming from the data itself, in every branch.
    for (double v : out)
        if (!std::isfinite(v))
            return "光谱含有非有限的数值";
    return {};
}

std::string FitUnivariate(EQuantFit fit, const std::vector<double>& c, const std::vector<double>& measure,
                          TQuantFit& out)
{
    const Eigen::Index n = static_cast<Eigen::Index>(c.size());
    if (measure.size() != c.size())
        return "浓度与测量值的个数不一致";
    // The curve is fitted as measure against concentration, so a prediction must invert it (see
    // InvertUnivariate).
    const Eigen::Index p = DesignRow(fit, 0).size();
    Eigen::MatrixXd g(n, p);
    Eigen::VectorXd y(n), w = Eigen::VectorXd::Ones(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double ci = c[static_cast<size_t>(i)];
        g.row(i) = DesignRow(fit, ci).transpose();
        y(i) = measure[static_cast<size_t>(i)];
        // Weighting by 1/c² makes the relative error even across the range: c = 0.5 gives w = 4.
        if (fit == EQuantFit::Weighted) {
            if (ci == 0)
                return "加权 1/c² 的拟合不能含浓度为零的标准样品";
            w(i) = 1.0 / (ci * ci);
        }
    }
    // Origin uses the uncentred R². LeastSquares refuses n ≤ p, so at least two concentrations
    // exist by the time min_element runs.
    if (std::string e = LeastSquares(g, y, w, fit != EQuantFit::Origin, out); !e.empty())
        return e;
    const double cMin = *std::min_element(c.begin(), c.end());
    // The slope for the detection limits: the line's own, and for the
    // quadratic its slope at the lowest standard, where a limit of detection
    // is decided.
    double s = out.Sec;
    switch (fit) {
        case EQuantFit::Origin:
            out.Slope = out.Coef[0];
            break;
        case EQuantFit::Quadratic:
            // The derivative b + 2a·c at the lowest standard. With Coef [0.01, 0.5, −0.02] and
            // cMin = 1, the slope is 0.46.
            out.Slope = out.Coef[1] + 2.0 * out.Coef[2] * cMin;
            break;
        case EQuantFit::Weighted:
            out.Slope = out.Coef[1];
            // The weighted residuals are relative (residual / c): the standard
            // deviation of the response at the lowest standard is s·c there.
            s *= std::abs(cMin);
            break;
        case EQuantFit::Linear:
            out.Slope = out.Coef[1];
            break;
    }
    // The limits are 3.3·s/|slope| and 10·s/|slope|. A zero slope gives NaN, which
    // CalibrateQuantMethod reports as an error.
    out.Lod = out.Slope != 0 ? 3.3 * s / std::abs(out.Slope) : NaN;
    out.Loq = out.Slope != 0 ? 10.0 * s / std::abs(out.Slope) : NaN;
    return {};
}

std::string FitMultiBand(const std::vector<std::vector<double>>& heights, const std::vector<double>& c,
                         TQuantFit& out)
{
    // This is an inverse regression: concentration is regressed on the band heights with an
    // intercept, so the design row is [1, h1 … hk].
    if (heights.size() != c.size() || heights.empty())
        return "浓度与测量值的个数不一致";
    const Eigen::Index n = static_cast<Eigen::Index>(c.size());
    const Eigen::Index bands = static_cast<Eigen::Index>(heights[0].size());
    Eigen::MatrixXd g(n, bands + 1);
    g.col(0).setOnes();
    for (Eigen::Index i = 0; i < n; ++i) {
        // Every standard must have as many heights as the first one.
        if (static_cast<Eigen::Index>(heights[static_cast<size_t>(i)].size()) != bands)
            return "各标准样品的谱带数不一致";
        g.row(i).tail(bands) =
            Eigen::Map<const Eigen::RowVectorXd>(heights[static_cast<size_t>(i)].data(), bands);
    }
    const Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(c.data(), n);
    // All weights are 1 and R² is centred.
    if (std::string e = LeastSquares(g, y, Eigen::VectorXd::Ones(n), true, out); !e.empty())
        return e;
    // The residuals are already in concentration: s itself is the limit's
    // scale, with unit slope.
    out.Slope = 1.0;
    out.Lod = 3.3 * out.Sec;
    out.Loq = 10.0 * out.Sec;
    return {};
}

double InvertUnivariate(EQuantFit fit, const std::vector<double>& coef, double m, double cMin, double cMax)
{
    switch (fit) {
        case EQuantFit::Origin:
            // Origin and the straight-line fits solve m = coef·c directly. A zero slope, or too
            // few coefficients, gives NaN.
            return coef.size() >= 1 && coef[0] != 0 ? m / coef[0] : NaN;
        case EQuantFit::Linear:
        case EQuantFit::Weighted:
            return coef.size() >= 2 && coef[1] != 0 ? (m - coef[0]) / coef[1] : NaN;
        case EQuantFit::Quadratic: {
            if (coef.size() < 3)
                return NaN;
            const double a = coef[2], b = coef[1], c = coef[0] - m;
            // When |a|·max|c| is negligible beside |b| over the calibrated range, the curve is
            // treated as a line. This avoids a second root at a huge, spurious concentration.
            if (a == 0 || std::abs(a) * std::max(std::abs(cMin), std::abs(cMax)) < 1e-12 * std::abs(b))
                return b != 0 ? -c / b : NaN;
            const double disc = b * b - 4 * a * c;
            // A negative discriminant means the parabola never reaches this measure.
            if (disc < 0)
                return NaN;
            // The pair of roots without the cancellation of −b ± √disc.
            const double qq = -0.5 * (b + std::copysign(std::sqrt(disc), b));
            const double r1 = qq / a, r2 = qq != 0 ? c / qq : r1;
            // Takes the root nearest the calibrated range, with distance 0 inside it; ties go to
            // r1. With Coef [0.01, 0.5, −0.02], m = 0.47 and range [1, 10], the roots are about
            // 24.0 and 0.957, and 0.957 is chosen.
            auto distance = [&](double r) { return r < cMin ? cMin - r : (r > cMax ? r - cMax : 0.0); };
            return distance(r1) <= distance(r2) ? r1 : r2;
        }
    }
    return NaN;
}

int QuantFoldCount(int n, int requested)
{
    // Below 10 standards, or when the requested count is 1 or less or at least n, every standard
    // forms its own fold (leave-one-out). For example, n = 12 with 4 requested keeps 4, while n =
    // 8 gives 8.
    if (n < 10 || requested <= 1 || requested >= n)
        return n;
    return requested;
}

std::string CrossValidate(const TQuantAnalyte& a, const std::vector<double>& c,
                          const std::vector<std::vector<double>>& measures, int folds, double& rmsecv)
{
    const int n = static_cast<int>(c.size());
    if (measures.size() != c.size() || n < 2)
        return "交叉验证的标准样品太少";
    const int k = QuantFoldCount(n, folds);
    double ss = 0;
    for (int f = 0; f < k; ++f) {
        std::vector<double> trainC;
        std::vector<std::vector<double>> trainM;
        // Folds are interleaved by index: with n = 12 and k = 4, fold 0 holds out standards 0, 4
        // and 8. Each standard is held out exactly once.
        for (int i = 0; i < n; ++i)
            if (i % k != f) {
                trainC.push_back(c[static_cast<size_t>(i)]);
                trainM.push_back(measures[static_cast<size_t>(i)]);
            }
        TQuantFit fit;
        std::string e;
        if (a.Measure == EQuantMeasure::MultiBand) {
            e = FitMultiBand(trainM, trainC, fit);
        } else {
            std::vector<double> m1;
            for (const auto& r : trainM)
                m1.push_back(r.at(0));
            e = FitUnivariate(a.Fit, trainC, m1, fit);
        }
        if (!e.empty())
            return "交叉验证：" + e;
        // The training set's own range decides which root of a quadratic to take.
        const double lo = *std::min_element(trainC.begin(), trainC.end());
        const double hi = *std::max_element(trainC.begin(), trainC.end());
        for (int i = f; i < n; i += k) {
            const std::vector<double>& m = measures[static_cast<size_t>(i)];
            double pred;
            if (a.Measure == EQuantMeasure::MultiBand) {
                // A multiband fit already predicts concentration: the intercept plus the
                // coefficients times the heights.
                pred = fit.Coef[0];
                for (size_t j = 0; j < m.size(); ++j)
                    pred += fit.Coef[j + 1] * m[j];
            } else {
                pred = InvertUnivariate(a.Fit, fit.Coef, m.at(0), lo, hi);
                // A parabola refitted without this standard may not reach
                // its measure: its turning point is the nearest it comes,
                // and the error there is what the fold tells about the fit.
                if (!std::isfinite(pred) && a.Fit == EQuantFit::Quadratic && fit.Coef[2] != 0)
                    pred = -fit.Coef[1] / (2 * fit.Coef[2]);
            }
            if (!std::isfinite(pred))
                return "交叉验证：留出的标准样品无法预测";
            const double d = pred - c[static_cast<size_t>(i)];
            ss += d * d;
        }
    }
    // The RMS error of all n held-out predictions taken together.
    rmsecv = std::sqrt(ss / n);
    return {};
}

// Fits a single-response PLS model by NIPALS, deflating x and y after each factor. Both are
// centred first, and the means are kept for prediction.
TPlsModel FitPls(const std::vector<std::vector<double>>& xRows, const std::vector<double>& yv, int factors)
{
    TPlsModel model;
    Eigen::MatrixXd x = Rows(xRows);
    const Eigen::Index n = x.rows(), m = x.cols();
    model.Points = static_cast<int>(m);
    if (n == 0 || m == 0)
        return model;
    // yv must hold one value per row of xRows.
    Eigen::VectorXd y = Eigen::Map<const Eigen::VectorXd>(yv.data(), n);
    const Eigen::RowVectorXd meanX = x.colwise().mean();
    model.MeanY = y.mean();
    x.rowwise() -= meanX;
    y.array() -= model.MeanY;
    model.MeanX = ToVector(Eigen::VectorXd(meanX.transpose()));
    // The number of factors is bounded by the request, by n − 1 (one degree of freedom goes to
    // centring) and by the number of points.
    const Eigen::Index maxA = std::min<Eigen::Index>({factors, n - 1, m});
    Eigen::MatrixXd w(m, std::max<Eigen::Index>(maxA, 0)), p(m, std::max<Eigen::Index>(maxA, 0));
    std::vector<double> q, invTT;
    double firstNorm = 0;
    Eigen::Index a = 0;
    for (; a < maxA; ++a) {
        // The weight vector is the covariance direction Xᵀy of what remains after earlier factors,
        // normalised below.
        Eigen::VectorXd wa = x.transpose() * y;
        const double norm = wa.norm();
        if (a == 0)
            firstNorm = norm;
        // Nothing left in the spectra that relates to y: a further factor
        // would be rounding noise.
        if (!(norm > 1e-10 * firstNorm) || norm == 0)
            break;
        wa /= norm;
        const Eigen::VectorXd t = x * wa;
        const double tt = t.squaredNorm();
        if (!(tt > 0))
            break;
        // Regresses the x-loadings and the y-loading on the score t, then removes what t explains
        // from both, so the next factor sees only the remainder.
        const Eigen::VectorXd pa = x.transpose() * t / tt;
        const double qa = y.dot(t) / tt;
        x.noalias() -= t * pa.transpose();
        y -= qa * t;
        w.col(a) = wa;
        p.col(a) = pa;
        q.push_back(qa);
        // 1/tᵀt is kept per factor for leverages, h = 1/n + Σ t²/(tᵀt), in PredictQuant and
        // PlsOutliers.
        invTT.push_back(1.0 / tt);
    }
    model.Factors = static_cast<int>(a);
    if (a == 0)
        return model;
    // R = W (P'W)^-1: P'W is upper triangular in NIPALS, so the first k
    // columns of R are the rotations of the k-factor model.
    const Eigen::MatrixXd pw = p.leftCols(a).transpose() * w.leftCols(a);
    const Eigen::MatrixXd r =
        w.leftCols(a) * pw.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(a, a));
    // Stored row-major as factors × points, so row a belongs to factor a.
    model.Weights = ToVector(Eigen::MatrixXd(w.leftCols(a).transpose()));
    model.Rotations = ToVector(Eigen::MatrixXd(r.transpose()));
    model.YLoadings = q;
    model.ScoreInvNorm = invTT;
    return model;
}

namespace {

// The scores of one spectrum on the model's first `factors` factors.
Eigen::VectorXd PlsScores(const TPlsModel& model, const std::vector<double>& x, int factors)
{
    // The spectrum must have model.Points values. Rotations is read as a Factors × Points
    // row-major matrix, and its first `factors` rows give that many scores.
    const Eigen::Index m = model.Points;
    const Eigen::VectorXd d = Eigen::Map<const Eigen::VectorXd>(x.data(), m) -
                              Eigen::Map<const Eigen::VectorXd>(model.MeanX.data(), m);
    const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> r(
        model.Rotations.data(), model.Factors, m);
    return r.topRows(factors) * d;
}

}  // namespace

// The prediction is meanY + Σ t_a·q_a over the first k factors. A non-positive `factors` uses all
// of them, and a length mismatch gives NaN.
double PredictPls(const TPlsModel& model, const std::vector<double>& x, int factors)
{
    const int k = factors <= 0 ? model.Factors : std::min(factors, model.Factors);
    if (static_cast<int>(x.size()) != model.Points)
        return NaN;
    if (k == 0)
        return model.MeanY;
    const Eigen::VectorXd t = PlsScores(model, x, k);
    double y = model.MeanY;
    for (int a = 0; a < k; ++a)
        y += t(a) * model.YLoadings[static_cast<size_t>(a)];
    return y;
}

std::string CalibratePls(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                         int maxFactors, int folds, TPlsCalibration& out)
{
    const int n = static_cast<int>(y.size());
    if (static_cast<int>(x.size()) != n || n < 3)
        return "PLS 至少需要 3 个标准样品";
    if (maxFactors < 1)
        return "PLS 的最大因子数至少为 1";
    const int k = QuantFoldCount(n, folds);
    // Training sets have fewer standards than n: no more factors than the
    // smallest of them can carry.
    const int maxA = std::min(maxFactors, n - (n + k - 1) / k - 1);
    if (maxA < 1)
        return "标准样品太少，无法交叉验证 PLS";
    // Squared errors per factor and standard, for the RMSECV and its spread.
    std::vector<std::vector<double>> sq(static_cast<size_t>(maxA),
                                        std::vector<double>(static_cast<size_t>(n)));
    for (int f = 0; f < k; ++f) {
        std::vector<std::vector<double>> tx;
        std::vector<double> ty;
        for (int i = 0; i < n; ++i)
            if (i % k != f) {
                tx.push_back(x[static_cast<size_t>(i)]);
                ty.push_back(y[static_cast<size_t>(i)]);
            }
        // One fit per fold serves every factor count, because the first a rotations are exactly
        // the a-factor model.
        const TPlsModel model = FitPls(tx, ty, maxA);
        for (int i = f; i < n; i += k) {
            const int used = std::max(model.Factors, 0);
            const Eigen::VectorXd t =
                used > 0 ? PlsScores(model, x[static_cast<size_t>(i)], used) : Eigen::VectorXd();
            double pred = model.MeanY;
            // sq[a][i] is standard i's squared error with a + 1 factors. A fold that stopped early
            // repeats its last prediction for the higher counts.
            for (int a = 0; a < maxA; ++a) {
                // A fold whose model stopped early predicts with all it has.
                if (a < used)
                    pred += t(a) * model.YLoadings[static_cast<size_t>(a)];
                const double d = pred - y[static_cast<size_t>(i)];
                sq[static_cast<size_t>(a)][static_cast<size_t>(i)] = d * d;
            }
        }
    }
    out.RmsecvPerFactor.assign(static_cast<size_t>(maxA), 0.0);
    int best = 0;
    for (int a = 0; a < maxA; ++a) {
        out.RmsecvPerFactor[static_cast<size_t>(a)] = std::sqrt(Mean(sq[static_cast<size_t>(a)]));
        // Strict comparison: on ties, the fewer factors are kept.
        if (out.RmsecvPerFactor[static_cast<size_t>(a)] < out.RmsecvPerFactor[static_cast<size_t>(best)])
            best = a;
    }
    // One standard error of the RMSECV at the minimum, from the spread of
    // the squared errors there: SE(MSE) = sd(e²)/√n, SE(RMSE) ≈ SE(MSE)/(2·RMSE).
    const std::vector<double>& e2 = sq[static_cast<size_t>(best)];
    const double mse = Mean(e2);
    double var = 0;
    for (double v : e2)
        var += (v - mse) * (v - mse);
    var /= std::max(1, n - 1);
    const double rmseBest = out.RmsecvPerFactor[static_cast<size_t>(best)];
    // For example, RMSE 0.2 with sd(e²) 0.04 over n = 16 gives SE(MSE) 0.01 and SE 0.025.
    const double se = rmseBest > 0 ? std::sqrt(var / n) / (2.0 * rmseBest) : 0.0;
    int chosen = best;
    // Chooses the fewest factors whose RMSECV is within one standard error of the minimum,
    // preferring a smaller model that is about as good.
    for (int a = 0; a < best; ++a)
        if (out.RmsecvPerFactor[static_cast<size_t>(a)] <= rmseBest + se) {
            chosen = a;
            break;
        }
    // The final model is refitted on all standards and may stop with fewer factors than chosen.
    // The reported RMSECV is read at the count it actually has. The max() keeps the index valid at
    // 0 factors, which CalibrateQuantMethod refuses.
    out.Model = FitPls(x, y, chosen + 1);
    out.Factors = out.Model.Factors;
    out.Rmsecv = out.RmsecvPerFactor[static_cast<size_t>(std::max(out.Factors, 1) - 1)];
    double ssRes = 0, ssTot = 0;
    const double my = Mean(y);
    for (int i = 0; i < n; ++i) {
        const double d = PredictPls(out.Model, x[static_cast<size_t>(i)]) - y[static_cast<size_t>(i)];
        ssRes += d * d;
        ssTot += (y[static_cast<size_t>(i)] - my) * (y[static_cast<size_t>(i)] - my);
    }
    out.R2 = ssTot > 0 ? 1.0 - ssRes / ssTot : 1.0;
    // Residual degrees of freedom are n − A − 1, with one taken for the centred mean.
    out.Sec = std::sqrt(ssRes / std::max(1, n - out.Factors - 1));
    return {};
}

std::string CalibrateQuantMethod(TQuantMethod& method, const std::vector<TQuantStandard>& standards)
{
    if (std::string e = CheckQuantMethod(method); !e.empty())
        return e;
    if (standards.size() > static_cast<size_t>(QuantMaxStandards))
        return "标准样品太多";
    if (standards.empty())
        return "没有标准样品";
    // Works on a copy: the first failing analyte returns with `method` untouched, so a calibration
    // is replaced only when every analyte succeeds.
    TQuantMethod result = method;
    for (size_t ai = 0; ai < result.Analytes.size(); ++ai) {
        TQuantAnalyte& a = result.Analytes[ai];
        const std::string who = "组分“" + a.Name + "”：";
        std::vector<double> c;
        std::vector<std::vector<double>> measures;
        std::vector<double> grid;
        if (a.Measure == EQuantMeasure::Pls) {
            // The grid comes from the first standard's abscissa, and QuantMeasures interpolates
            // every standard onto it.
            grid = QuantPlsGrid(a, standards[0].X);
            if (grid.size() < 2)
                return who + "区间内的数据点太少";
            if (grid.size() > static_cast<size_t>(QuantMaxGrid))
                return who + "区间内的数据点太多（最多 " + std::to_string(QuantMaxGrid) + " 个）";
        }
        for (size_t si = 0; si < standards.size(); ++si) {
            const TQuantStandard& s = standards[si];
            // Each standard needs one concentration per analyte, and this analyte's value must be
            // finite.
            if (s.Concentrations.size() != result.Analytes.size() || !std::isfinite(s.Concentrations[ai]))
                return who + "标准样品 " + std::to_string(si + 1) + " 的浓度缺失或无效";
            std::vector<double> m;
            if (std::string e = QuantMeasures(a, s.X, s.Y, grid, m); !e.empty())
                return who + "标准样品 " + std::to_string(si + 1) + "：" + e;
            c.push_back(s.Concentrations[ai]);
            measures.push_back(std::move(m));
        }
        TQuantCalibration cal;
        cal.CMin = *std::min_element(c.begin(), c.end());
        cal.CMax = *std::max_element(c.begin(), c.end());
        cal.Concentrations = c;
        if (a.Measure == EQuantMeasure::Pls) {
            TPlsCalibration pls;
            if (std::string e =
                    CalibratePls(measures, c, std::min(a.MaxFactors, QuantMaxFactors), a.Folds, pls);
                !e.empty())
                return who + e;
            if (pls.Factors < 1)
                return who + "光谱与浓度无关，PLS 没有可用的因子";
            // The regression vector b = Rᵀq makes a prediction a single dot product: meanY + bᵀ(x
            // − mean). Coef holds meanY first, then b.
            const Eigen::Index m = static_cast<Eigen::Index>(grid.size());
            const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> r(
                pls.Model.Rotations.data(), pls.Factors, m);
            const Eigen::VectorXd b =
                r.transpose() * Eigen::Map<const Eigen::VectorXd>(pls.Model.YLoadings.data(), pls.Factors);
            cal.Coef.push_back(pls.Model.MeanY);
            cal.Coef.insert(cal.Coef.end(), b.data(), b.data() + b.size());
            // For PLS, Covariance holds the per-factor 1/tᵀt rather than a coefficient covariance,
            // and PredictQuant reads it that way.
            cal.Covariance = pls.Model.ScoreInvNorm;
            cal.Grid = grid;
            cal.MeanSpectrum = pls.Model.MeanX;
            cal.Rotations = pls.Model.Rotations;
            cal.R2 = pls.R2;
            cal.Sec = pls.Sec;
            cal.Rmsecv = pls.Rmsecv;
            cal.RmsecvPerFactor = pls.RmsecvPerFactor;
            cal.Factors = pls.Factors;
            cal.Dof = static_cast<int>(c.size()) - pls.Factors - 1;
            // PLS predicts concentration: its SEC is the limit's own scale.
            cal.Slope = 1.0;
            cal.Lod = 3.3 * pls.Sec;
            cal.Loq = 10.0 * pls.Sec;
            // The report shows the standards' concentrations; their spectra
            // would make the file as large as the set.
            cal.MeasureCount = 0;
        } else {
            TQuantFit fit;
            std::string e;
            if (a.Measure == EQuantMeasure::MultiBand) {
                e = FitMultiBand(measures, c, fit);
            } else {
                std::vector<double> m1;
                for (const auto& r : measures)
                    m1.push_back(r[0]);
                e = FitUnivariate(a.Fit, c, m1, fit);
            }
            // Lod is NaN only when FitUnivariate found a zero slope.
            if (e.empty() && !std::isfinite(fit.Lod))
                e = "校正曲线的斜率为零";
            if (!e.empty())
                return who + e;
            // Cross-validation refits on the same measures, using the analyte's fit kind and fold
            // count.
            if (std::string ecv = CrossValidate(a, c, measures, a.Folds, cal.Rmsecv); !ecv.empty())
                return who + ecv;
            cal.Coef = fit.Coef;
            cal.Covariance = fit.Covariance;
            cal.R2 = fit.R2;
            cal.Sec = fit.Sec;
            cal.Slope = fit.Slope;
            cal.Lod = fit.Lod;
            cal.Loq = fit.Loq;
            cal.Dof = fit.Dof;
            // Measures is flattened standard by standard, MeasureCount values each.
            // QuantStandardsTable slices it back to refit without the spectra.
            cal.MeasureCount = static_cast<int>(measures[0].size());
            for (const auto& r : measures)
                cal.Measures.insert(cal.Measures.end(), r.begin(), r.end());
        }
        cal.Done = true;
        a.Calibration = std::move(cal);
    }
    method = std::move(result);
    return {};
}

std::vector<TQuantPrediction> PredictQuant(const TQuantMethod& method, const std::vector<double>& x,
                                           const std::vector<double>& y)
{
    // One result per analyte. An error sets that analyte's Error and the rest go on.
    std::vector<TQuantPrediction> out(method.Analytes.size());
    for (size_t ai = 0; ai < method.Analytes.size(); ++ai) {
        const TQuantAnalyte& a = method.Analytes[ai];
        const TQuantCalibration& cal = a.Calibration;
        TQuantPrediction& p = out[ai];
        if (!cal.Done || cal.Dof < 1) {
            p.Error = "方法尚未校正";
            continue;
        }
        std::vector<double> m;
        if (std::string e = QuantMeasures(a, x, y, cal.Grid, m); !e.empty()) {
            p.Error = e;
            continue;
        }
        // The two-sided 95 % Student t factor on the calibration's degrees of freedom, about 2.306
        // for Dof = 8.
        const double t = StudentTQuantile(0.975, cal.Dof);
        double half = NaN;
        if (a.Measure == EQuantMeasure::Pls) {
            const Eigen::Index n = static_cast<Eigen::Index>(cal.Grid.size());
            const Eigen::VectorXd d = Eigen::Map<const Eigen::VectorXd>(m.data(), n) -
                                      Eigen::Map<const Eigen::VectorXd>(cal.MeanSpectrum.data(), n);
            p.Value = cal.Coef[0] + d.dot(Eigen::Map<const Eigen::VectorXd>(cal.Coef.data() + 1, n));
            const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> r(
                cal.Rotations.data(), cal.Factors, n);
            const Eigen::VectorXd scores = r * d;
            // The PLS leverage h = 1/n + Σ t_k²/(t_kᵀt_k). The half width t·RMSECV·√(1 + h) uses
            // the cross-validated error rather than Sec.
            double h = 1.0 / static_cast<double>(cal.Concentrations.size());
            for (int k = 0; k < cal.Factors; ++k)
                h += scores(k) * scores(k) * cal.Covariance[static_cast<size_t>(k)];
            half = t * cal.Rmsecv * std::sqrt(1.0 + h);
        } else if (a.Measure == EQuantMeasure::MultiBand) {
            const Eigen::Index pc = static_cast<Eigen::Index>(cal.Coef.size());
            Eigen::VectorXd g(pc);
            g(0) = 1.0;
            for (Eigen::Index j = 1; j < pc; ++j)
                g(j) = m[static_cast<size_t>(j - 1)];
            p.Value = g.dot(Eigen::Map<const Eigen::VectorXd>(cal.Coef.data(), pc));
            const Eigen::MatrixXd cov = FromRowMajor(cal.Covariance, pc, pc);
            // The multiband half width is t·s·√(1 + gᵀ(AᵀA)⁻¹g), already in concentration.
            half = t * cal.Sec * std::sqrt(1.0 + g.dot(cov * g));
        } else {
            // For a quadratic, the root nearest the calibrated range is returned, even if it lies
            // outside it.
            p.Value = InvertUnivariate(a.Fit, cal.Coef, m[0], cal.CMin, cal.CMax);
            if (!std::isfinite(p.Value)) {
                p.Error = "测量值超出校正曲线可求解的范围";
                continue;
            }
            const Eigen::VectorXd g = DesignRow(a.Fit, p.Value);
            const Eigen::Index pc = g.size();
            const Eigen::MatrixXd cov = FromRowMajor(cal.Covariance, pc, pc);
            const double slope = a.Fit == EQuantFit::Origin      ? cal.Coef[0]
                                 : a.Fit == EQuantFit::Quadratic ? cal.Coef[1] + 2.0 * cal.Coef[2] * p.Value
                                                                 : cal.Coef[1];
            // The response's own scatter at c0 is s²/w0: s² for an
            // unweighted fit, s²·c0² under 1/c² weights.
            const double own = a.Fit == EQuantFit::Weighted ? p.Value * p.Value : 1.0;
            // The measure's uncertainty, s·√(own + gᵀCg), is carried to concentration by dividing
            // by the local slope. A zero slope leaves the interval NaN.
            half = slope != 0 ? t * cal.Sec * std::sqrt(own + g.dot(cov * g)) / std::abs(slope) : NaN;
        }
        p.Low = p.Value - half;
        p.High = p.Value + half;
        // Values outside the calibrated range are flagged but still get a value and an interval.
        p.BelowRange = p.Value < cal.CMin;
        p.AboveRange = p.Value > cal.CMax;
    }
    return out;
}

std::string ValidateQuant(const TQuantMethod& method, int analyte, const std::vector<TQuantStandard>& samples,
                          TQuantValidation& out)
{
    if (analyte < 0 || analyte >= static_cast<int>(method.Analytes.size()))
        return "没有这个组分";
    if (samples.size() < 2)
        return "验证集至少需要 2 个样品";
    std::vector<double> e;
    for (size_t i = 0; i < samples.size(); ++i) {
        const TQuantStandard& s = samples[i];
        if (s.Concentrations.size() != method.Analytes.size())
            return "验证样品 " + std::to_string(i + 1) + " 的浓度缺失";
        // Every analyte is predicted for each sample, but only the requested one is used. Any
        // prediction error aborts the validation.
        const std::vector<TQuantPrediction> p = PredictQuant(method, s.X, s.Y);
        const TQuantPrediction& pa = p[static_cast<size_t>(analyte)];
        if (!pa.Error.empty())
            return "验证样品 " + std::to_string(i + 1) + "：" + pa.Error;
        e.push_back(pa.Value - s.Concentrations[static_cast<size_t>(analyte)]);
    }
    // Errors are predicted minus known. Bias is their mean, RMSEP is √mean(e²) and SEP is their
    // spread about the bias on n − 1 degrees of freedom. Errors 0.1, −0.1 and 0.3 give bias 0.1,
    // RMSEP ≈ 0.191 and SEP 0.2.
    const double n = static_cast<double>(e.size());
    out.Count = static_cast<int>(e.size());
    out.Bias = Mean(e);
    double ss = 0, ssb = 0;
    for (double v : e) {
        ss += v * v;
        ssb += (v - out.Bias) * (v - out.Bias);
    }
    out.Rmsep = std::sqrt(ss / n);
    out.Sep = std::sqrt(ssb / (n - 1));
    return {};
}

namespace {

// The χ² quantile by Wilson and Hilferty's cube-root normal approximation,
// good to a few per cent down to one degree of freedom: a limit to flag
// with, not a test statistic.
double ChiSquareQuantile(double z, double dof)
{
    // z is the standard normal quantile passed in.
    const double a = 2.0 / (9.0 * dof);
    const double c = 1.0 - a + z * std::sqrt(a);
    return dof * c * c * c;
}

void PlsOutliers(const TQuantAnalyte& a, const std::vector<TQuantStandard>& standards,
                 TQuantStandardsTable& out)
{
    // out.Rows must already hold one row per standard with Residual set, which QuantStandardsTable
    // does before calling. A standard whose measures fail becomes a row of NaN and propagates NaN
    // into its own figures.
    const TQuantCalibration& cal = a.Calibration;
    const Eigen::Index n = static_cast<Eigen::Index>(standards.size());
    const Eigen::Index m = static_cast<Eigen::Index>(cal.Grid.size());
    const Eigen::Index f = cal.Factors;
    Eigen::MatrixXd xc(n, m);
    for (Eigen::Index i = 0; i < n; ++i) {
        std::vector<double> row;
        const TQuantStandard& s = standards[static_cast<size_t>(i)];
        if (!QuantMeasures(a, s.X, s.Y, cal.Grid, row).empty())
            row.assign(static_cast<size_t>(m), NaN);
        for (Eigen::Index j = 0; j < m; ++j)
            xc(i, j) = row[static_cast<size_t>(j)] - cal.MeanSpectrum[static_cast<size_t>(j)];
    }
    const Eigen::MatrixXd r = FromRowMajor(cal.Rotations, f, m);
    // Scores of the centred spectra on the stored rotations.
    const Eigen::MatrixXd t = xc * r.transpose();
    // The x-loadings regress the spectra on their scores: what the factors
    // reproduce of each spectrum, and what is left is Q.
    const Eigen::MatrixXd tt = t.transpose() * t;
    // Loadings P = (TᵀT)⁻¹Tᵀxc. The residual E = xc − TP gives each standard's Q as the squared
    // norm of its row.
    const Eigen::MatrixXd p = tt.ldlt().solve(t.transpose() * xc);
    const Eigen::MatrixXd e = xc - t * p;
    const double nd = static_cast<double>(n);
    double sum = 0, sum2 = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        TQuantStandardRow& row = out.Rows[static_cast<size_t>(i)];
        double h = 1.0 / nd;
        for (Eigen::Index k = 0; k < f; ++k)
            h += t(i, k) * t(i, k) * cal.Covariance[static_cast<size_t>(k)];
        row.Leverage = h;
        row.Q = e.row(i).squaredNorm();
        // Residual is predicted minus known, so it is negated here to match the known-minus-fitted
        // sign of the multiband fit. h ≥ 1 or a zero Sec gives NaN.
        row.Studentised = h < 1 && cal.Sec > 0 ? -row.Residual / (cal.Sec * std::sqrt(1 - h)) : NaN;
        sum += row.Q;
        sum2 += row.Q * row.Q;
    }
    // Three times the mean leverage, counting f factors plus the mean.
    out.LeverageLimit = 3.0 * static_cast<double>(f + 1) / nd;
    const double mean = sum / nd;
    const double var = n > 1 ? (sum2 - nd * mean * mean) / (nd - 1) : 0;
    // Q is approximated as g·χ²(h), matching its mean and variance: g = var/(2·mean) and h =
    // 2·mean²/var. A zero mean or variance leaves no limit, and then no Q flag.
    out.QLimit =
        mean > 0 && var > 0 ? var / (2 * mean) * ChiSquareQuantile(2.326, 2 * mean * mean / var) : NaN;
    for (TQuantStandardRow& row : out.Rows) {
        row.ResidualOutlier = std::abs(row.Studentised) > 3;
        row.LeverageOutlier = row.Leverage > out.LeverageLimit;
        row.QOutlier = std::isfinite(out.QLimit) && row.Q > out.QLimit;
    }
}

}  // namespace

std::string QuantStandardsTable(const TQuantMethod& m, size_t analyte,
                                const std::vector<TQuantStandard>& standards, TQuantStandardsTable& out)
{
    // Clears the output first, so an early error leaves an empty table.
    out = {};
    if (analyte >= m.Analytes.size())
        return "没有这个组分";
    const TQuantAnalyte& a = m.Analytes[analyte];
    const TQuantCalibration& c = a.Calibration;
    if (!c.Done)
        return "方法尚未校正";
    // Only the count is compared with the calibration set. The standards must be passed in the
    // same order as when the method was calibrated.
    if (standards.size() != c.Concentrations.size())
        return "标准样品与校正时的不符";
    std::vector<double> conc;
    for (const TQuantStandard& s : standards) {
        if (s.Concentrations.size() != m.Analytes.size())
            return "标准样品的浓度缺失";
        conc.push_back(s.Concentrations[analyte]);
    }
    for (size_t i = 0; i < standards.size(); ++i) {
        TQuantStandardRow row;
        row.Known = conc[i];
        const std::vector<TQuantPrediction> p = PredictQuant(m, standards[i].X, standards[i].Y);
        row.Predicted = p.size() > analyte && p[analyte].Error.empty() ? p[analyte].Value : NaN;
        row.Residual = row.Predicted - row.Known;
        const bool single = a.Measure == EQuantMeasure::Height || a.Measure == EQuantMeasure::Area ||
                            a.Measure == EQuantMeasure::Ratio;
        // A single measure per standard is shown only for the one-value kinds; multiband and PLS
        // leave it NaN.
        row.Measure = single && i < c.Measures.size() ? c.Measures[i] : NaN;
        row.Studentised = row.Leverage = row.Q = NaN;
        out.Rows.push_back(row);
    }
    out.QLimit = NaN;
    if (a.Measure == EQuantMeasure::Pls) {
        PlsOutliers(a, standards, out);
        return {};
    }
    TQuantFit fit;
    std::string e;
    if (a.Measure == EQuantMeasure::MultiBand) {
        std::vector<std::vector<double>> rows;
        // Slices the flattened Measures back into MeasureCount heights per standard.
        for (size_t i = 0; i < conc.size(); ++i)
            rows.emplace_back(c.Measures.begin() + static_cast<long>(i) * c.MeasureCount,
                              c.Measures.begin() + static_cast<long>(i + 1) * c.MeasureCount);
        e = FitMultiBand(rows, conc, fit);
    } else {
        // A univariate refit uses the stored measures directly, one per standard, to recover
        // studentised residuals and leverages that the calibration did not keep.
        e = FitUnivariate(a.Fit, conc, c.Measures, fit);
    }
    if (!e.empty())
        return e;
    // The same limit, three times p over n, that LeastSquares applies to its own flags.
    out.LeverageLimit = 3.0 * static_cast<double>(fit.Coef.size()) / static_cast<double>(conc.size());
    for (size_t i = 0; i < out.Rows.size(); ++i) {
        TQuantStandardRow& row = out.Rows[i];
        row.Studentised = fit.Studentised[i];
        row.Leverage = fit.Leverage[i];
        row.ResidualOutlier = fit.ResidualOutlier[i];
        row.LeverageOutlier = fit.LeverageOutlier[i];
    }
    return {};
}
