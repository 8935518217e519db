#include "spectra/Processing.h"

#include <cmath>
#include <mutex>

#include "spectra/SpCurveOwner.h"
#include "spectra/SpCurveZQ735.h"

namespace {

// Runs `fn` on the curve's values under its lock; tells the owner afterwards,
// outside the lock, when there was anything to change.
template <class Fn>
void ChangeValues(TSpCurveZQ735& curve, Fn fn)
{
    {
        std::lock_guard lock(curve.Mutex);
        const int32_t n = curve.Info.PointCount;
        if (n < 1 || !fn(curve.GetData(), n))
            return;
    }
    if (curve.Owner != nullptr)
        curve.Owner->CurveChanged();
}

}  // namespace

void ScaleAbsorption(TSpCurveZQ735& curve, float k)
{
    if (!(std::fabs(k) > 1e-6f))
        return;
    ChangeValues(curve, [k](float* v, int32_t n) {
        for (int32_t i = 0; i < n; ++i)
            v[i] = v[i] / k;
        return true;
    });
}

void Smooth(TSpCurveZQ735& curve)
{
    ChangeValues(curve, [](float* v, int32_t n) {
        SmoothValues(v, n);
        return true;
    });
}

void Differentiate(TSpCurveZQ735& curve)
{
    ChangeValues(curve, [](float* v, int32_t n) {
        DifferentiateValues(v, n);
        return true;
    });
}
