/*
 * Reads a band height off a spectrum: the band and its two baseline wavenumbers are each
 * interpolated on the points, converted from %T to absorbance when the ordinate is transmittance,
 * and the height is the band's value minus the straight line through the two base values, taken at
 * the band's wavenumber. NDCurveSamples copies a graph curve's points and ordinate kind under the
 * curve's lock for this use, and NDBandMessage turns a result code into the window's text.
 */
#include "quant/NDBandHeight.h"

#include <cmath>
#include <mutex>

#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"

namespace {

// Linear interpolation at wavenumber w; false outside the points.
bool ValueAt(const std::vector<float>& x, const std::vector<float>& y, float w, double& v)
{
    // The shorter of x and y bounds the search, and the first segment that contains w wins, so a
    // wavenumber on a shared end point takes the earlier segment.
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i + 1 < n; ++i) {
        const double x0 = x[i], x1 = x[i + 1];
        const bool inside = (x0 <= w && w <= x1) || (x1 <= w && w <= x0);
        if (!inside)
            continue;
        // A zero-width segment takes its left value rather than dividing by zero.
        if (x1 == x0) {
            v = y[i];
        } else {
            v = y[i] + (static_cast<double>(y[i + 1]) - y[i]) * (w - x0) / (x1 - x0);
        }
        return true;
    }
    // A lone point has no segment and matches only its exact wavenumber.
    if (n == 1 && x[0] == w) {
        v = y[0];
        return true;
    }
    return false;
}

}  // namespace

const char* NDBandMessage(int result)
{
    switch (result) {
        case NDBandOk:
            return "";
        case NDBandOutside:
            return "谱图不包含所需的波数";
        case NDBandBadSpec:
            return "基线的两个波数不能相同";
        // Any code other than the two named ones, NDBandNoLight included, gets this message.
        default:
            return "透过率为零，无法计算吸光度";
    }
}

int NDBandHeight(const std::vector<float>& x, const std::vector<float>& y, bool absorbance,
                 const TNDBandPlaces& places, float& height)
{
    // The negated test also rejects NaN wavenumbers, which fail every comparison.
    if (!(std::fabs(places.Base1 - places.Base2) > 1e-3f))
        return NDBandBadSpec;
    const float at[3] = {places.Band, places.Base1, places.Base2};
    double a[3];
    for (int i = 0; i < 3; ++i) {
        double v;
        if (!ValueAt(x, y, at[i], v))
            return NDBandOutside;
        if (!absorbance) {
            // %T at or below 1e-6 has no logarithm.
            if (v <= 1e-6)
                return NDBandNoLight;
            // For example, 50 %T gives −log10(0.5) ≈ 0.301 Abs.
            v = -std::log10(v / 100.0);
        }
        a[i] = v;
    }
    // With the defaults, the band at 798 lies (798 − 820)/(760 − 820) = 22/60 ≈ 0.367 of the way
    // from the 820 value to the 760 value.
    const double base = a[1] + (a[2] - a[1]) * (static_cast<double>(places.Band) - places.Base1) /
                                   (static_cast<double>(places.Base2) - places.Base1);
    height = static_cast<float>(a[0] - base);
    return NDBandOk;
}

bool NDCurveSamples(TSpCurveZQ735& curve, std::vector<float>& x, std::vector<float>& y, bool& absorbance)
{
    // The worker may be appending to the curve: one lock for the whole copy.
    std::lock_guard<TSpMutex> lock(curve.Mutex);
    const std::string title = GbkFieldToUtf8(curve.Info.YTitle);
    // rfind with position 0 is a prefix test: the first prefix marks absorbance, the second
    // transmittance.
    if (title.rfind("吸光度", 0) == 0)
        absorbance = true;
    else if (title.rfind("透过率", 0) == 0)
        absorbance = false;
    else
        return false;
    const int32_t n = curve.GetCount();
    if (n < 2)
        return false;
    x.resize(static_cast<size_t>(n));
    y.resize(static_cast<size_t>(n));
    const float* values = curve.GetData();
    for (int32_t i = 0; i < n; ++i) {
        x[static_cast<size_t>(i)] = curve.XAtIndex(i);
        y[static_cast<size_t>(i)] = values[i];
    }
    return true;
}
