/*
 * Parses command-line processing steps into TProcessStep values, describes them back in the same
 * syntax, and applies them to curves. ApplyProcessStepToSlot reads a curve out of a TCurveStore,
 * snapshots it for undo and runs ApplyStep on a copy. It then writes the result back in place, or
 * replaces the curve when the step gave it a new grid and identity. The undo entry is committed
 * only after success, and each applied step appends its description to the curve's History. Steps
 * that change the grid (resample, trim, a partial average) go through SetGrid, which rebuilds the
 * two-segment layout around 2000 cm-1.
 */
#include "document/ProcessingSteps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "document/CurveStore.h"
#include "document/ProcessingUndo.h"
#include "document/SpectralMath.h"
#include "document/ValueProcessing.h"
#include "text/GbkText.h"

namespace {

// The abscissa of the scale change: every wavenumber grid built or accepted here must either have
// a point on it or lie wholly on one side of it.
constexpr double kSplitX = 2000.0;

const char* const kNeedsAbsorbanceText = "请先将谱线转换为吸光度再归一化";
const char* const kEnergyText = "单光束谱线不能进行此项处理";
const char* const kTimeDriveText = "时间扫描的谱线不能进行此项处理";
const char* const kNoOverlapText = "两条谱线的波数范围不重叠，无法进行运算";
const char* const kTooFewText = "谱线的数据点太少";

// The whole string must be read as a finite double, so "12abc", "", "inf" and "nan" are refused;
// from_chars takes no leading '+' or whitespace.
bool Number(const std::string& s, double& d)
{
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, d);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(d);
}

// Same whole-string rule for an int, then inclusive bounds: "7" passes, "7.0" fails because ".0"
// is left over.
bool Integer(const std::string& s, int lo, int hi, int& v)
{
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && v >= lo && v <= hi;
}

// "A-B": two positive numbers.
bool Range(const std::string& s, double& a, double& b)
{
    // Searching from index 1 skips a sign in front of A, which the positivity test refuses anyway;
    // "4000-400" gives a = 4000, b = 400, either order is kept, and equal ends are refused.
    const size_t dash = s.find('-', 1);
    return dash != std::string::npos && Number(s.substr(0, dash), a) && Number(s.substr(dash + 1), b) &&
           a > 0 && b > 0 && a != b;
}

// to_chars without a format writes the shortest text that reads back to the same double, so a
// described step parses back to the same numbers.
std::string Text(double d)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Inclusive, whichever way [a, b] runs, since wavenumber ranges usually fall.
bool InRange(double v, double a, double b)
{
    return v >= std::min(a, b) && v <= std::max(a, b);
}

// %T <-> Abs in double precision, as the instrument's conversion does.
double ToAbsorbance(double t)
{
    // t is in percent: 10 %T gives 2 - 1 = 1 Abs; at or below 1e-6 the result is capped at 4 Abs
    // instead of taking the log.
    return t > 1e-6 ? 2.0 - std::log10(t) : 4.0;
}
double ToTransmittance(double a)
{
    // Inverse of ToAbsorbance: 1 Abs gives 10 %T, 0 Abs gives 100 %T.
    return std::pow(10.0, 2.0 - a);
}

// The grid fields of a curve whose points now stand at x (falling
// wavenumbers that meet 2000 cm-1 at a point when they cross it, or rising
// times), with those values.
std::string SetGrid(TDocCurve& c, const std::vector<double>& x, const std::vector<double>& y)
{
    const auto n = static_cast<int32_t>(x.size());
    // At least two points and at most kMaxCurvePoints; a refusal here leaves the curve untouched,
    // because nothing is written before these checks.
    if (n < 2)
        return kTooFewText;
    if (n > kMaxCurvePoints)
        return "数据点超过 " + std::to_string(kMaxCurvePoints) + " 个，谱线存不下";
    TCurveInfo& i = c.Info;
    // A time drive has no scale change: every point goes to the second segment, and SplitX, XStart
    // and XEnd are left as they were.
    if (c.Params.ScanMode == 2) {
        i.Seg1Count = 0;
        i.Seg2Count = n;
    } else {
        // eps is 0.002 cm-1; only interior points (j from 1 to n - 2) are searched, and the loop
        // stops at the first one on 2000.
        const double eps = 1e-6 * kSplitX;
        int32_t k = -1;
        for (int32_t j = 1; j + 1 < n && k < 0; ++j)
            if (std::fabs(x[static_cast<size_t>(j)] - kSplitX) < eps)
                k = j;
        // Falling x = 2100, 2050, 2000, 1950, 1900 gives k = 2, Seg1Count 3 and Seg2Count 3, both
        // counting the point at 2000, so CurveCapacity(3, 3) = 5 = n.
        if (k > 0) {
            i.Seg1Count = k + 1;
            i.Seg2Count = n - k;
        } else if (x.back() >= kSplitX - eps) {
            i.Seg1Count = n;
            i.Seg2Count = 0;
        } else if (x.front() <= kSplitX + eps) {
            i.Seg1Count = 0;
            i.Seg2Count = n;
        } else {
            return "新的数据点不在 2000 cm-1 处相接，谱线存不下";
        }
        i.SplitX = static_cast<float>(kSplitX);
        c.Params.XStart = static_cast<float>(x.front());
        c.Params.XEnd = static_cast<float>(x.back());
    }
    i.XDataFrom = static_cast<float>(x.front());
    i.XDataTo = static_cast<float>(x.back());
    // Capacity and PointCount both become n, and assign resizes Values to n, so the record and the
    // array agree.
    i.Capacity = n;
    i.PointCount = n;
    c.Values.assign(y.begin(), y.end());
    // Points on another grid are another spectrum: what referred to the old
    // one (an undo entry) must not take this one for it.
    c.Identity = NewCurveIdentity();
    return {};
}

// Stores values that a float holds, or says why not.
std::string StoreValues(TDocCurve& c, const std::vector<double>& y)
{
    // Every value is checked before any is written, so a refusal for NaN, infinity or a magnitude
    // beyond float leaves the curve's values as they were.
    for (double v : y)
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
            return kOutOfRangeText;
    // Writes y.size() values from index 0, so y must not be longer than c.Values; the callers pass
    // one value per point of the curve.
    for (size_t k = 0; k < y.size(); ++k)
        c.Values[k] = static_cast<float>(y[k]);
    return {};
}

// The points of x inside [lo, hi] (either order), as a first index and a count.
std::pair<size_t, size_t> PointsWithin(const std::vector<double>& x, double lo, double hi)
{
    // With no point inside, first stays x.size() and count 0. Callers slice [first, first +
    // count), which relies on the inside points being consecutive, as they are on a monotonic
    // grid.
    size_t first = x.size(), count = 0;
    for (size_t k = 0; k < x.size(); ++k)
        if (InRange(x[k], lo, hi)) {
            first = std::min(first, k);
            ++count;
        }
    return {first, count};
}

std::string DerivativeTitle(const TDocCurve& c, int order)
{
    static const char* const names[3] = {"%T", "Abs", "SB"};
    // A Mode outside 0..2 falls back to "%T". Order 2 on absorbance gives "d2(Abs)/dν2"; order 1
    // leaves out the power: "d(Abs)/dν".
    const std::string name = names[c.Params.Mode <= 2 ? c.Params.Mode : 0];
    const std::string power = order > 1 ? std::to_string(order) : std::string();
    return "d" + power + "(" + name + ")/dν" + power;
}

// The operand's values on the curve's abscissas, with whether each lies
// within the operand's own range (outside it nothing is taken).
std::vector<double> OperandOn(const TDocCurve& operand, const std::vector<double>& x,
                              std::vector<bool>& inside)
{
    // The resampled value is produced for every point of x, but only the inside flags say which
    // are backed by operand data; callers use a value only where its flag is set or their grid
    // lies within the operand's span.
    const std::vector<double> ox = CurveAbscissas(operand), oy = CurveValues(operand);
    inside.assign(x.size(), false);
    for (size_t k = 0; k < x.size(); ++k)
        inside[k] = InRange(x[k], ox.front(), ox.back());
    return ResampleValues(ox, oy, x);
}

}  // namespace

bool IsProcessStepName(const std::string& w)
{
    // Average stops collecting file operands at any of these words, so its list ends where the
    // next step begins.
    static const char* const names[] = {"baseline", "sg",      "normalize", "offset", "resample",
                                        "subtract", "average", "trim",      "km",     "atr"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return w == n; });
}

// On entry i is at the step name; on success it is left on the last argument the step consumed
// (the name itself for km and baseline's "rubber" is at i + 1). On failure error is set and i may
// already have moved.
bool ParseProcessStep(const std::vector<std::string>& args, size_t& i, TProcessStep& step, std::string& error)
{
    using K = TProcessStep::TKind;
    const std::string& name = args[i];
    const auto has = [&](size_t k) { return i + k < args.size(); };
    const auto arg = [&](size_t k) { return has(k) ? args[i + k] : std::string(); };
    // Starting from a default step means anything a step does not set (Degree, Deriv, the atr
    // indices) keeps TProcessStep's default.
    step = TProcessStep{};
    if (name == "baseline") {
        if (arg(1) == "rubber") {
            step.Kind = K::BaselineRubber;
            i += 1;
            return true;
        }
        if (arg(1) != "points" || !has(2)) {
            error = "baseline needs 'rubber' or 'points X1,X2,...'";
            return false;
        }
        step.Kind = K::BaselinePoints;
        const std::string list = arg(2);
        size_t from = 0;
        // Each comma-separated piece must be a positive number; an empty piece from a leading,
        // trailing or doubled comma, or an empty list, fails Number. After the last piece from is
        // size + 1 and the loop ends; "1800,2600,3800" gives three anchors.
        while (from <= list.size()) {
            const size_t comma = std::min(list.find(',', from), list.size());
            double d = 0;
            if (!Number(list.substr(from, comma - from), d) || d <= 0) {
                error = "bad baseline point in '" + list + "' (wavenumbers separated by commas)";
                return false;
            }
            step.Anchors.push_back(d);
            from = comma + 1;
        }
        i += 2;
        // After i += 2, arg(1) is the token after the list; --degree is optional and takes 1 to 5.
        if (arg(1) == "--degree") {
            if (!Integer(arg(2), 1, 5, step.Degree)) {
                error = "bad degree '" + arg(2) + "' (--degree 1-5)";
                return false;
            }
            i += 2;
        }
        return true;
    }
    if (name == "sg") {
        step.Kind = K::SavitzkyGolay;
        // The window must be odd and 5..25, the order 2..4: "sg 9 3" is accepted, "sg 8 3" is
        // refused.
        if (!Integer(arg(1), 5, 25, step.Window) || step.Window % 2 == 0 ||
            !Integer(arg(2), 2, 4, step.Order)) {
            error = "sg needs W P [D]: an odd window of 5-25 points, a polynomial order of 2-4";
            return false;
        }
        i += 2;
        // D is optional: only a following integer 0..4 is taken as D, and anything else is left
        // for the next step; a D above the order is refused.
        if (has(1) && Integer(arg(1), 0, 4, step.Deriv)) {
            if (step.Deriv > step.Order) {
                error = "the derivative order of sg cannot exceed its polynomial order";
                return false;
            }
            i += 1;
        }
        return true;
    }
    if (name == "normalize") {
        step.Kind = K::Normalize;
        const std::string how = arg(1);
        if (how == "max" || how == "area" || how == "vector") {
            step.Norm = how == "max"
                            ? TProcessStep::TNorm::Max
                            : (how == "area" ? TProcessStep::TNorm::Area : TProcessStep::TNorm::Vector);
            i += 1;
            return true;
        }
        // band also needs a positive wavenumber as the next argument.
        if (how == "band" && Number(arg(2), step.Band) && step.Band > 0) {
            step.Norm = TProcessStep::TNorm::Band;
            i += 2;
            return true;
        }
        error = "normalize needs max, band X, area or vector";
        return false;
    }
    if (name == "offset") {
        step.Kind = K::Offset;
        if (!Number(arg(1), step.Value)) {
            error = "offset needs a constant";
            return false;
        }
        i += 1;
        return true;
    }
    if (name == "resample") {
        step.Kind = K::Resample;
        // An argument starting with '-' is read as an option, so a negative spacing is refused
        // here. A number must lie in 0.01..100, and anything that is not a number is kept as an
        // operand file, with Value 0 marking that form.
        if (!has(1) || arg(1).rfind("-", 0) == 0) {
            error = "resample needs a spacing in cm-1 or FILE2.ir[:N]";
            return false;
        }
        if (Number(arg(1), step.Value)) {
            if (!(step.Value >= 0.01 && step.Value <= 100)) {
                error = "the spacing of resample is 0.01 to 100 cm-1";
                return false;
            }
        } else {
            step.Value = 0;
            step.Operands.push_back(arg(1));
        }
        i += 1;
        return true;
    }
    if (name == "subtract") {
        step.Kind = K::Subtract;
        if (!has(1) || arg(1).rfind("-", 0) == 0) {
            error = "subtract needs FILE2.ir[:N] --factor F|--auto A-B";
            return false;
        }
        step.Operands.push_back(arg(1));
        // The factor may be any finite number, negative included; --auto instead takes a positive
        // range A-B for the fitted factor.
        if (arg(2) == "--factor" && Number(arg(3), step.Value)) {
            i += 3;
            return true;
        }
        if (arg(2) == "--auto" && Range(arg(3), step.From, step.To)) {
            step.Auto = true;
            i += 3;
            return true;
        }
        error = "subtract needs --factor F or --auto A-B after its file";
        return false;
    }
    if (name == "average") {
        step.Kind = K::Average;
        // Takes arguments until one starts with '-', names another step, or the list ends; i ends
        // on the last file.
        while (has(1) && arg(1).rfind("-", 0) != 0 && !IsProcessStepName(arg(1))) {
            step.Operands.push_back(arg(1));
            ++i;
        }
        if (step.Operands.empty()) {
            error = "average needs one or more files: average FILE2.ir[:N] ...";
            return false;
        }
        return true;
    }
    if (name == "trim") {
        step.Kind = K::Trim;
        if (!Range(arg(1), step.From, step.To)) {
            error = "trim needs a range A-B";
            return false;
        }
        i += 1;
        return true;
    }
    if (name == "km") {
        step.Kind = K::KubelkaMunk;
        return true;
    }
    if (name == "atr") {
        step.Kind = K::Atr;
        // Options may come in any order, each with a positive value; an unknown "--" word ends the
        // loop and is left to the caller.
        while (has(2) && arg(1).rfind("--", 0) == 0) {
            double* target = arg(1) == "--crystal"        ? &step.CrystalIndex
                             : arg(1) == "--sample-index" ? &step.SampleIndex
                             : arg(1) == "--angle"        ? &step.AngleDeg
                             : arg(1) == "--at"           ? &step.ReferenceWavenumber
                                                          : nullptr;
            if (target == nullptr)
                break;
            if (!Number(arg(2), *target) || *target <= 0) {
                error = "bad value '" + arg(2) + "' for atr " + arg(1);
                return false;
            }
            i += 2;
        }
        // Checked while parsing, with the defaults for any option not given, so a geometry without
        // total reflection is refused before any curve is touched.
        if (PenetrationDepth(step.ReferenceWavenumber, step.CrystalIndex, step.SampleIndex, step.AngleDeg) <=
            0) {
            error = "atr: no total reflection at that angle for these refractive indices";
            return false;
        }
        return true;
    }
    error = "unknown step '" + name + "'";
    return false;
}

// Writes the step in the syntax ParseProcessStep accepts, and this text is what ApplyProcessStep
// stores in History. sg always writes D; baseline points writes --degree only when Degree is above
// 0.
std::string DescribeProcessStep(const TProcessStep& s)
{
    using K = TProcessStep::TKind;
    switch (s.Kind) {
        case K::BaselineRubber:
            return "baseline rubber";
        case K::BaselinePoints: {
            std::string t = "baseline points ";
            for (size_t k = 0; k < s.Anchors.size(); ++k)
                t += (k ? "," : "") + Text(s.Anchors[k]);
            return s.Degree > 0 ? t + " --degree " + std::to_string(s.Degree) : t;
        }
        case K::SavitzkyGolay:
            return "sg " + std::to_string(s.Window) + " " + std::to_string(s.Order) + " " +
                   std::to_string(s.Deriv);
        case K::Normalize:
            switch (s.Norm) {
                case TProcessStep::TNorm::Max:
                    return "normalize max";
                case TProcessStep::TNorm::Band:
                    return "normalize band " + Text(s.Band);
                case TProcessStep::TNorm::Area:
                    return "normalize area";
                case TProcessStep::TNorm::Vector:
                    return "normalize vector";
            }
            // A Norm outside the four cases leaves the inner switch and the function returns an
            // empty text.
            break;
        case K::Offset:
            return "offset " + Text(s.Value);
        case K::Resample:
            // An operand file is described by the argument as given, otherwise the spacing is
            // written.
            return "resample " + (s.Operands.empty() ? Text(s.Value) : s.Operands.front());
        case K::Subtract:
            return "subtract " + (s.Operands.empty() ? std::string("?") : s.Operands.front()) +
                   (s.Auto ? " --auto " + Text(s.From) + "-" + Text(s.To) : " --factor " + Text(s.Value));
        case K::Average: {
            std::string t = "average";
            for (const std::string& o : s.Operands)
                t += " " + o;
            return t;
        }
        case K::Trim:
            return "trim " + Text(s.From) + "-" + Text(s.To);
        case K::KubelkaMunk:
            return "km";
        case K::Atr:
            return "atr --crystal " + Text(s.CrystalIndex) + " --sample-index " + Text(s.SampleIndex) +
                   " --angle " + Text(s.AngleDeg) + " --at " + Text(s.ReferenceWavenumber);
    }
    return {};
}

std::vector<double> CurveAbscissas(const TDocCurve& curve)
{
    // One exact abscissa per stored value, computed by the curve; all processing works in double
    // on these and on CurveValues.
    std::vector<double> x(static_cast<size_t>(curve.Count()));
    for (int32_t k = 0; k < curve.Count(); ++k)
        x[static_cast<size_t>(k)] = curve.ExactAbscissaAt(k);
    return x;
}

std::vector<double> CurveValues(const TDocCurve& curve)
{
    return {curve.Values.begin(), curve.Values.end()};
}

std::vector<double> StepBaseline(const TDocCurve& curve, const TProcessStep& step, std::string& error)
{
    if (curve.Count() < 2) {
        error = kTooFewText;
        return {};
    }
    // Returns the baseline on the curve's own points, or an empty vector with error set when there
    // are too few points or the anchor fit fails.
    const std::vector<double> x = CurveAbscissas(curve), y = CurveValues(curve);
    if (step.Kind == TProcessStep::TKind::BaselineRubber)
        return RubberBandBaseline(x, y, curve.Params.Mode == 0);
    std::vector<double> base;
    if (step.Kind != TProcessStep::TKind::BaselinePoints ||
        !AnchorBaseline(x, y, step.Anchors, step.Degree, base, error))
        return {};
    return base;
}

namespace {

std::string ApplyStep(TDocCurve& curve, const TProcessStep& step,
                      const std::vector<const TDocCurve*>& operands)
{
    using K = TProcessStep::TKind;
    // Checked before anything is computed: the curve and each operand need two points, and the
    // operand pointers must match the step's file list one for one.
    if (curve.Count() < 2)
        return kTooFewText;
    if (operands.size() != step.Operands.size() ||
        std::any_of(operands.begin(), operands.end(),
                    [](const TDocCurve* o) { return !o || o->Count() < 2; }))
        return kTooFewText;
    const bool transmittance = curve.Params.Mode == 0;
    const bool timeDrive = curve.Params.ScanMode == 2;
    const std::vector<double> x = CurveAbscissas(curve);
    std::vector<double> y = CurveValues(curve);
    // Work is done on a copy, and curve is assigned only at a successful end, so a refusal leaves
    // it exactly as it came.
    TDocCurve out = curve;
    std::string error;

    switch (step.Kind) {
        case K::BaselineRubber:
        case K::BaselinePoints: {
            // Worked example: 45 %T over a baseline of 90 gives 100 * 45 / 90 = 50; where the
            // baseline is at or below 1e-6 it is subtracted instead.
            const std::vector<double> base = StepBaseline(curve, step, error);
            if (base.empty())
                return error;
            // Transmittance is divided by its baseline (a background is a
            // factor); absorbance has it taken off.
            for (size_t k = 0; k < y.size(); ++k)
                y[k] = transmittance && base[k] > 1e-6 ? 100.0 * y[k] / base[k] : y[k] - base[k];
            break;
        }
        case K::SavitzkyGolay: {
            std::vector<double> r;
            if (!SavitzkyGolay(x, y, step.Window, step.Order, step.Deriv, r, error))
                return error;
            y = std::move(r);
            // A derivative is no longer in the curve's ordinate unit, so the title becomes e.g.
            // d(Abs)/dν and the unit is cleared.
            if (step.Deriv > 0) {
                SetGbkField(out.Info.YTitle, DerivativeTitle(curve, step.Deriv));
                SetGbkField(out.Info.YUnit, "");
            }
            break;
        }
        case K::Normalize: {
            // %T curves are refused.
            if (transmittance)
                return kNeedsAbsorbanceText;
            double d = 0;
            // Max divides by the largest value, Band by the value interpolated at that wavenumber,
            // Area by AbsoluteArea, and Vector by the Euclidean norm: values 3 and 4 have norm 5
            // and become 0.6 and 0.8.
            switch (step.Norm) {
                case TProcessStep::TNorm::Max:
                    d = *std::max_element(y.begin(), y.end());
                    break;
                case TProcessStep::TNorm::Band:
                    if (!InRange(step.Band, x.front(), x.back()))
                        return "归一化的谱带 " + Text(step.Band) + " 不在谱线的范围内";
                    d = LinearAt(x, y, step.Band);
                    break;
                case TProcessStep::TNorm::Area:
                    d = AbsoluteArea(x, y);
                    break;
                case TProcessStep::TNorm::Vector:
                    for (double v : y)
                        d += v * v;
                    d = std::sqrt(d);
                    break;
            }
            // Written as a negation so that a NaN divisor is refused too; a divisor at or below
            // 1e-30 is refused.
            if (!(d > 1e-30))
                return "无法归一化：作为除数的值为零或负值";
            for (double& v : y)
                v /= d;
            break;
        }
        case K::Offset:
            for (double& v : y)
                v += step.Value;
            break;
        case K::Resample: {
            if (timeDrive)
                return kTimeDriveText;
            std::vector<double> at;
            const double hi = std::max(x.front(), x.back()), lo = std::min(x.front(), x.back());
            if (operands.empty()) {
                // A grid of the spacing that meets 2000 cm-1 at a point, as
                // every curve of this instrument does.
                const double first = kSplitX + std::floor((hi - kSplitX) / step.Value + 1e-9) * step.Value;
                const double count = std::floor((first - lo) / step.Value + 1e-9) + 1;
                // Checked before any point is pushed, so a tiny spacing over a wide range never
                // builds an oversized vector.
                if (count > kMaxCurvePoints)
                    return "数据点超过 " + std::to_string(kMaxCurvePoints) + " 个，谱线存不下";
                for (int k = 0; k < static_cast<int>(count); ++k)
                    at.push_back(first - k * step.Value);
            } else {
                // The operand's own abscissas within this curve's span form the new grid; SetGrid
                // then refuses them if they cross 2000 without a point on it.
                for (double v : CurveAbscissas(*operands[0]))
                    if (v >= lo && v <= hi)
                        at.push_back(v);
                if (at.size() < 2)
                    return kNoOverlapText;
            }
            // The grid changes, so SetGrid gives the copy a new identity and the early return
            // skips the value-only store at the end.
            if (const std::string e = SetGrid(out, at, ResampleValues(x, y, at)); !e.empty())
                return e;
            curve = std::move(out);
            return {};
        }
        case K::Subtract: {
            const TDocCurve& ref = *operands[0];
            if (curve.Params.Mode == 2 || ref.Params.Mode == 2)
                return kEnergyText;
            if (timeDrive || ref.Params.ScanMode == 2)
                return kTimeDriveText;
            std::vector<bool> inside;
            // The parser gives subtract exactly one file, so operands[0] is its reference.
            std::vector<double> r = OperandOn(ref, x, inside);
            if (std::none_of(inside.begin(), inside.end(), [](bool b) { return b; }))
                return kNoOverlapText;
            // In absorbance, where a mixture's spectrum is the sum of its parts.
            if (transmittance)
                for (double& v : y)
                    v = ToAbsorbance(v);
            if (ref.Params.Mode == 0)
                for (double& v : r)
                    v = ToAbsorbance(v);
            // A fixed factor unless --auto; the fit sees only points inside the reference's span
            // and is given the From-To window.
            double f = step.Value;
            if (step.Auto) {
                std::vector<double> xs, ys, rs;
                for (size_t k = 0; k < x.size(); ++k)
                    if (inside[k])
                        xs.push_back(x[k]), ys.push_back(y[k]), rs.push_back(r[k]);
                if (!LeastSquaresFactor(xs, ys, rs, step.From, step.To, f, error))
                    return error;
            }
            // Points outside the reference's span keep their value; inside, 1.2 Abs minus 0.5 ×
            // 0.8 gives 0.8.
            for (size_t k = 0; k < y.size(); ++k)
                if (inside[k])
                    y[k] -= f * r[k];
            if (transmittance)
                for (double& v : y)
                    v = ToTransmittance(v);
            break;
        }
        case K::Average: {
            // Averaging is limited to where every curve has data: 4000..400 with an operand over
            // 3800..600 gives 3800..600.
            double lo = std::min(x.front(), x.back()), hi = std::max(x.front(), x.back());
            for (const TDocCurve* o : operands) {
                if (o->Params.Mode != curve.Params.Mode)
                    return "谱线的纵坐标方式不同，无法平均";
                const std::vector<double> ox = CurveAbscissas(*o);
                lo = std::max(lo, std::min(ox.front(), ox.back()));
                hi = std::min(hi, std::max(ox.front(), ox.back()));
            }
            // Only this curve's own points in that overlap are used, and the operands are
            // resampled onto them.
            const auto [first, count] = PointsWithin(x, lo, hi);
            if (count < 2)
                return kNoOverlapText;
            std::vector<double> at(x.begin() + static_cast<std::ptrdiff_t>(first),
                                   x.begin() + static_cast<std::ptrdiff_t>(first + count));
            std::vector<double> sum(y.begin() + static_cast<std::ptrdiff_t>(first),
                                    y.begin() + static_cast<std::ptrdiff_t>(first + count));
            for (const TDocCurve* o : operands) {
                std::vector<bool> inside;
                const std::vector<double> v = OperandOn(*o, at, inside);
                for (size_t k = 0; k < sum.size(); ++k)
                    sum[k] += v[k];
            }
            // The curve itself is one of the averaged spectra: with two operands each sum is
            // divided by 3.
            for (double& v : sum)
                v /= static_cast<double>(operands.size() + 1);
            // When every point lies in the overlap, the grid and identity stay and only values are
            // written; otherwise the curve gets the shorter grid.
            if (count == x.size())
                return StoreValues(curve, sum);
            if (const std::string e = SetGrid(out, at, sum); !e.empty())
                return e;
            curve = std::move(out);
            return {};
        }
        case K::Trim: {
            // Keeps the curve's points inside From..To, in either order; two are needed.
            const auto [first, count] = PointsWithin(x, step.From, step.To);
            if (count < 2)
                return "截取的范围内没有足够的数据点";
            const auto b = static_cast<std::ptrdiff_t>(first), e = static_cast<std::ptrdiff_t>(first + count);
            if (const std::string err = SetGrid(out, std::vector<double>(x.begin() + b, x.begin() + e),
                                                std::vector<double>(y.begin() + b, y.begin() + e));
                !err.empty())
                return err;
            curve = std::move(out);
            return {};
        }
        case K::KubelkaMunk:
            if (!transmittance)
                return "Kubelka-Munk 变换需要反射率（%T 方式）的谱线";
            for (double& v : y) {
                // 50 %T gives r = 0.5 and (0.5)² / 1 = 0.25; reflectance is floored at 1e-6 so the
                // division never meets zero.
                const double r = std::max(v / 100.0, 1e-6);
                v = (1.0 - r) * (1.0 - r) / (2.0 * r);
            }
            // The result is then treated as Mode 1, so normalize accepts it and a second km is
            // refused.
            out.Params.Mode = 1;
            SetGbkField(out.Info.YTitle, "K-M");
            SetGbkField(out.Info.YUnit, "");
            break;
        case K::Atr: {
            if (curve.Params.Mode == 2)
                return kEnergyText;
            if (timeDrive)
                return kTimeDriveText;
            // Each point is scaled by the depth at the reference wavenumber over its own depth, so
            // values at the reference stay as they are; %T goes through absorbance and back, and a
            // point whose depth is not positive keeps its value.
            const double ref = PenetrationDepth(step.ReferenceWavenumber, step.CrystalIndex, step.SampleIndex,
                                                step.AngleDeg);
            if (!(ref > 0))
                return "入射角太小，晶体中不发生全反射";
            for (size_t k = 0; k < y.size(); ++k) {
                const double a = transmittance ? ToAbsorbance(y[k]) : y[k];
                const double dp = PenetrationDepth(x[k], step.CrystalIndex, step.SampleIndex, step.AngleDeg);
                const double c = dp > 0 ? a * ref / dp : a;
                y[k] = transmittance ? ToTransmittance(c) : c;
            }
            break;
        }
    }
    // Value-only steps end here; StoreValues can still refuse values a float cannot hold, leaving
    // curve untouched.
    if (const std::string e = StoreValues(out, y); !e.empty())
        return e;
    curve = std::move(out);
    return {};
}

}  // namespace

std::string ApplyProcessStep(TDocCurve& curve, const TProcessStep& step,
                             const std::vector<const TDocCurve*>& operands)
{
    // History grows only when the step was applied.
    std::string refused = ApplyStep(curve, step, operands);
    if (refused.empty())
        curve.History.push_back(DescribeProcessStep(step));
    return refused;
}

std::string ApplyProcessStepToSlot(TCurveStore& store, TProcessingUndo& undo, int slot,
                                   const TProcessStep& step, const std::vector<const TDocCurve*>& operands)
{
    TDocCurve curve;
    if (!store.Read(slot, curve))
        return "没有当前谱线";
    // The snapshot is taken before the change and is simply dropped on any refusal, so undo holds
    // only applied steps.
    TProcessingUndo::TEntry before = undo.Snapshot({slot});
    const TDocCurve original = curve;
    if (std::string refused = ApplyProcessStep(curve, step, operands); !refused.empty())
        return refused;
    // A new identity means SetGrid gave the curve a new grid. Rewrite copies only as many values
    // as the stored curve holds, plus texts, record and history, so a regridded curve replaces the
    // old one through Remove and PutBack.
    if (curve.Identity != original.Identity) {
        store.Remove(slot);
        // The slot is also passed as the home slot, so the curve never takes another slot's
        // colour.
        if (!store.PutBack(slot, slot, curve)) {
            // Never lose the spectrum: the one it was goes back.
            store.PutBack(slot, slot, original);
            store.Changed();
            return "无法放回处理后的谱线";
        }
    } else {
        store.Rewrite(slot, curve);
    }
    // The store is refreshed before the undo entry is committed; neither happens on a refused
    // step.
    store.Changed();
    undo.Commit(std::move(before));
    return {};
}
