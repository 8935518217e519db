/*
 * Carries out the header's processing on plain float arrays; the TDocCurve forms at the end only
 * hand a curve's Values and Count() to them. The unchecked array forms change the array in place.
 * The checked forms run the same change on a copy (ChangeChecked), let ResultInRange judge the
 * copy, and write it back only when it is accepted, so a refusal leaves the values as they were.
 * Arithmetic between two curves first compares the records (SameScanRange). It then lines the
 * second curve's values up with the first curve's abscissas (PartnerValues, resampling through
 * ResampleValues when SameAbscissas fails), and only then combines them.
 */
#include "document/ValueProcessing.h"

#include <algorithm>
#include <cmath>

#include "document/SpectralMath.h"
#include "text/GbkText.h"

void TransmittanceToAbsorbance(float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const double t = v[i];
        // Worked on the widened value: 10 %T gives 2 - 1 = 1.0, and 100 %T gives 0.0. A NaN input
        // fails the comparison and also becomes 4.0.
        v[i] = t > 1e-6 ? static_cast<float>(2.0 - std::log10(t)) : 4.0f;
    }
}

void AbsorbanceToTransmittance(float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(std::pow(10.0, 2.0 - static_cast<double>(v[i])));
}

void SmoothValues(float* v, int32_t n)
{
    if (n < 1)
        return;
    // The three left neighbours start as copies of the first value, so the first point is smoothed
    // as if the curve ran on flat to its left. Throughout the loop, p1 is the newest smoothed
    // value and p3 the oldest.
    long double p1 = v[0], p2 = v[0], p3 = v[0];
    const long double last = v[n - 1];
    for (int32_t i = 0; i < n; ++i) {
        const long double c = v[i];
        long double r1 = last, r2 = last, r3 = last;
        // For i > n - 5, the real right neighbours are not read even where they exist, and all
        // three take the last raw value. An array shorter than five points is therefore smoothed
        // against its last value only.
        if (i <= n - 5) {
            r1 = v[i + 1];
            r2 = v[i + 2];
            r3 = v[i + 3];
        }
        // The weights sum to 21 (-4 + 6 + 12 + 7), so a constant run c comes out as exactly c.
        // Because p1..p3 hold smoothed values, a spike keeps acting on the points to its right
        // through them.
        const long double s = (-2.0L * (r3 + p3) + 3.0L * (r2 + p2) + 6.0L * (r1 + p1) + 7.0L * c) / 21.0L;
        v[i] = static_cast<float>(s);
        // The history is shifted after v[i] is written. The next point then sees smoothed values
        // on its left while v[i+1..i+3] are still read raw.
        p3 = p2;
        p2 = p1;
        p1 = s;
    }
}

void DifferentiateValues(float* v, int32_t n)
{
    if (n < 1)
        return;
    if (n == 1) {
        v[0] = 0.0f;
        return;
    }
    // prev carries the raw value of the point before, because v[i-1] has already been overwritten
    // by its difference when point i is reached.
    long double prev = v[0];
    // For v = {1, 4, 9}: point 0 gets 4 - 1 = 3, point 1 gets 9 - 1 = 8, and point 2 gets 9 - 4 =
    // 5.
    for (int32_t i = 0; i < n; ++i) {
        const long double c = v[i];
        long double d;
        if (i == 0)
            d = static_cast<long double>(v[1]) - c;
        else if (i == n - 1)
            d = c - prev;
        else
            d = static_cast<long double>(v[i + 1]) - prev;
        v[i] = static_cast<float>(d);
        prev = c;
    }
}

namespace {

float Combine(float a, float b, TArithmeticOp op)
{
    switch (op) {
        case ArithAdd:
            return a + b;
        case ArithSub:
            return a - b;
        case ArithMul:
            return a * b;
        case ArithDiv:
            return a / b;
    }
    // Reached only for an op outside the four enumerators; the value then passes through
    // unchanged.
    return a;
}

}  // namespace

void CombineWithConstant(float* a, int32_t n, TArithmeticOp op, float k)
{
    for (int32_t i = 0; i < n; ++i)
        a[i] = Combine(a[i], k, op);
}

void CombineWithValues(float* a, int32_t na, const float* b, int32_t nb, TArithmeticOp op)
{
    // Only the overlap is combined: when nb is shorter than na, the tail of a keeps its values.
    const int32_t n = na < nb ? na : nb;
    for (int32_t i = 0; i < n; ++i) {
        float d = b[i];
        // A NaN partner marks a point outside the second curve's range (see PartnerValues), so
        // that point is skipped rather than turned into NaN.
        if (std::isnan(d))
            continue;
        // Dividing by 1 leaves the point as it was, so a near-zero divisor point is passed over
        // without a refusal.
        if (op == ArithDiv && std::fabs(d) < kArithmeticZero)
            d = 1.0f;
        a[i] = Combine(a[i], d, op);
    }
}

bool ConvertValuesTA(TMeasureParams& p, TCurveInfo& info, float* v, int32_t n)
{
    // Checked first, so a refused record leaves the values, the title and Mode all untouched.
    if (p.Mode > 1)
        return false;
    if (p.Mode == 0) {
        TransmittanceToAbsorbance(v, n);
        SetGbkField(info.YTitle, "吸光度");
    } else {
        AbsorbanceToTransmittance(v, n);
        SetGbkField(info.YTitle, "透过率");
    }
    // Mode is flipped only after the values and the title have changed, so on return all three
    // agree.
    p.Mode = p.Mode == 0 ? 1 : 0;
    return true;
}

bool ConvertCurveTA(TDocCurve& c)
{
    return ConvertValuesTA(c.Params, c.Info, c.Values.data(), c.Count());
}

TDocView ViewFittedToMode(TDocView view, const TMeasureParams& params)
{
    view.YFrom = params.Mode == 1 ? -2.0f : 0.0f;
    view.YTo = params.Mode == 1 ? 2.0f : 100.0f;
    return view;
}

namespace {

// Whether a result can be stored: no value that was finite has become
// infinite or NaN, and a scaling (`scales`) has not wiped the values out to
// zeros where some point and its factor were not zero (`factorNonZero(i)`).
template <class FactorNonZero>
bool ResultInRange(const float* before, const float* after, int32_t n, bool scales,
                   FactorNonZero factorNonZero)
{
    // Example: a single value 1e-30 multiplied by 1e-20 underflows to 0. The value was nonzero and
    // so is the factor, so couldStay is true while anyNonZero stays false, and the result is
    // refused. An array that was all zeros has couldStay false and is accepted.
    bool anyNonZero = false, couldStay = false;
    for (int32_t i = 0; i < n; ++i) {
        // Only a finite value turning non-finite causes a refusal; a value that was already NaN or
        // infinite may stay so.
        if (std::isfinite(before[i]) && !std::isfinite(after[i]))
            return false;
        anyNonZero = anyNonZero || after[i] != 0.0f;
        couldStay = couldStay || (before[i] != 0.0f && factorNonZero(i));
    }
    return !scales || anyNonZero || !couldStay;
}

bool Scales(TArithmeticOp op)
{
    return op == ArithMul || op == ArithDiv;
}

// Runs `fn` on a copy of the values; stores the copy only when
// `inRange(before, after, n)` accepts it.
template <class Fn, class InRange>
bool ChangeChecked(float* v, int32_t n, Fn fn, InRange inRange)
{
    // The copy is sized by max(n, 0), so a negative count gives an empty copy. The caller's array
    // is written only after the check passes.
    std::vector<float> result(v, v + std::max(n, 0));
    fn(result.data(), n);
    if (!inRange(v, result.data(), n))
        return false;
    std::copy(result.begin(), result.end(), v);
    return true;
}

}  // namespace

const char* CombineWithConstantChecked(float* a, int32_t n, TArithmeticOp op, float k)
{
    // The negated comparison also refuses a NaN k, because every comparison with NaN is false.
    if (op == ArithDiv && !(std::fabs(k) > kArithmeticZero))
        return kDivisorTooSmallText;
    const bool done = ChangeChecked(
        a, n, [&](float* r, int32_t m) { CombineWithConstant(r, m, op, k); },
        [&](const float* before, const float* after, int32_t m) {
            // Every point's factor is k itself, so couldStay depends only on k and the values.
            return ResultInRange(before, after, m, Scales(op), [&](int32_t) { return k != 0.0f; });
        });
    return done ? nullptr : kOutOfRangeText;
}

const char* ExpandValuesChecked(float* a, int32_t n, float k)
{
    // A near-zero k is not an error here: the values stay and null is returned.
    if (!(std::fabs(k) > 1e-6f))
        return nullptr;
    const bool done = ChangeChecked(
        a, n,
        [k](float* r, int32_t m) {
            for (int32_t i = 0; i < m; ++i)
                r[i] = r[i] / k;
        },
        [](const float* before, const float* after, int32_t m) {
            // k has passed the magnitude check above, so every point's factor counts as nonzero.
            return ResultInRange(before, after, m, true, [](int32_t) { return true; });
        });
    return done ? nullptr : kOutOfRangeText;
}

const char* CombineWithValuesChecked(float* a, int32_t na, const std::vector<float>& b, TArithmeticOp op)
{
    const auto nb = static_cast<int32_t>(b.size());
    const bool done = ChangeChecked(
        a, na, [&](float* r, int32_t m) { CombineWithValues(r, m, b.data(), nb, op); },
        [&](const float* before, const float* after, int32_t m) {
            // Only the points with a partner are combined.
            return ResultInRange(before, after, std::min(m, nb), Scales(op), [&](int32_t i) {
                // CombineWithValues replaces a divisor partner below kArithmeticZero by 1, so any
                // non-NaN partner of a division is a nonzero factor.
                const float d = b[static_cast<size_t>(i)];
                return !std::isnan(d) && (op == ArithDiv || d != 0.0f);
            });
        });
    return done ? nullptr : kOutOfRangeText;
}

bool SameScanRange(const TMeasureParams& a, const TMeasureParams& b)
{
    return a.XStart == b.XStart && a.XEnd == b.XEnd && a.Speed == b.Speed;
}

bool SameAbscissas(const std::vector<double>& xa, const std::vector<double>& xb)
{
    // Only the points both arrays hold are compared. An empty array on either side counts as a
    // match.
    const size_t n = std::min(xa.size(), xb.size());
    if (n < 1)
        return true;
    // This start value survives only when a single point is shared. Otherwise the loop replaces it
    // with the first spacing and then keeps the smallest spacing.
    double step = 1e-3 * std::max(1.0, std::fabs(xa[0]));
    for (size_t i = 1; i < n; ++i) {
        const double d = std::fabs(xa[i] - xa[i - 1]);
        if (i == 1 || d < step)
            step = d;
    }
    // For xa = {4000, 3998, 3996}, the smallest spacing is 2 and the tolerance 0.2. A NaN
    // difference fails the <= test, so the abscissas count as different.
    const double tolerance = step / 10.0;
    for (size_t i = 0; i < n; ++i)
        if (!(std::fabs(xa[i] - xb[i]) <= tolerance))
            return false;
    return true;
}

const char* ArithmeticWithConstant(TDocCurve& first, TArithmeticOp op, float k)
{
    return CombineWithConstantChecked(first.Values.data(), first.Count(), op, k);
}

const char* ExpandAbsorption(TDocCurve& curve, float k)
{
    return ExpandValuesChecked(curve.Values.data(), curve.Count(), k);
}

std::vector<float> PartnerValues(const std::vector<double>& xa, const std::vector<double>& xb,
                                 const std::vector<float>& b)
{
    // When the abscissas agree, b is handed back whole even if it is longer or shorter than xa;
    // CombineWithValues then pairs only the overlap.
    if (SameAbscissas(xa, xb))
        return b;
    if (xa.empty() || xb.size() < 2)
        return {};
    // The covered range comes from the second curve's first and last abscissas, whichever way they
    // run.
    const double lo = std::min(xb.front(), xb.back()), hi = std::max(xb.front(), xb.back());
    const std::vector<double> yb(b.begin(), b.end());
    const std::vector<double> at = ResampleValues(xb, yb, xa);
    // Points of xa outside [lo, hi] keep NaN, which CombineWithValues skips.
    std::vector<float> partner(xa.size(), std::nanf(""));
    bool any = false;
    for (size_t i = 0; i < xa.size(); ++i)
        if (xa[i] >= lo && xa[i] <= hi) {
            partner[i] = static_cast<float>(at[i]);
            any = true;
        }
    // The result is also empty when every point of xa lies outside the second curve's range;
    // ArithmeticWithCurve reports that as kNoCommonRangeText.
    return any ? partner : std::vector<float>{};
}

namespace {

std::vector<double> Abscissas(const TDocCurve& c)
{
    std::vector<double> x(static_cast<size_t>(std::max(c.Count(), 0)));
    for (int32_t i = 0; i < c.Count(); ++i)
        x[static_cast<size_t>(i)] = c.ExactAbscissaAt(i);
    return x;
}

}  // namespace

const char* ArithmeticWithCurve(TDocCurve& first, const TDocCurve& second, TArithmeticOp op)
{
    if (!SameScanRange(first.Params, second.Params))
        return kRangesDifferText;
    // The copy is taken before first changes, so a curve combined with itself reads its unchanged
    // values.
    std::vector<float> b = second.Values;
    // A curve against itself needs no resampling, since its abscissas agree with themselves.
    if (&first != &second) {
        b = PartnerValues(Abscissas(first), Abscissas(second), b);
        if (b.empty())
            return kNoCommonRangeText;
    }
    return CombineWithValuesChecked(first.Values.data(), first.Count(), b, op);
}

void Smooth(TDocCurve& curve)
{
    SmoothValues(curve.Values.data(), curve.Count());
}

void Differentiate(TDocCurve& curve)
{
    DifferentiateValues(curve.Values.data(), curve.Count());
}
