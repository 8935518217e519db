#include "acquisition/CurveProcessing.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "acquisition/ApparaZQ735.h"
#include "document/ProcessingSteps.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"

bool ConvertSlotTA(TApparaZQ735& model, int slot)
{
    TSpCurveZQ735* curve = model.Graph().CurveAt(slot);
    TMeasureParams* p = model.ParamsOfSlot(slot);
    if (curve == nullptr || p == nullptr || p->Mode > 1)
        return false;
    std::lock_guard lock(curve->Mutex);
    if (!ConvertValuesTA(*p, curve->Info, curve->GetData(), curve->Info.PointCount))
        return false;
    curve->History.push_back("convert");
    return true;
}

void FitViewToCurrentMode(TApparaZQ735& model)
{
    TSpGraph735& g = model.Graph();
    const TMeasureParams* p = model.ParamsOfSlot(g.CurrentIndex());
    if (g.CurrentCurve() == nullptr || p == nullptr)
        return;
    const TDocView v = ViewFittedToMode(model.GraphView(), *p);
    g.SetYRange(v.YFrom, v.YTo);
}

bool ConvertAllTA(TApparaZQ735& model)
{
    TSpGraph735& g = model.Graph();
    if (g.CurveCount == 0)
        return false;
    for (int slot = 0; slot < TSpGraph735::SlotCount; ++slot) {
        if (g.CurveAt(slot) != nullptr && !ConvertSlotTA(model, slot))
            return false;
    }
    FitViewToCurrentMode(model);
    g.CurveChanged();
    model.Sink().Post(UM_CURVE_LIST, 1, g.CurrentIndex());
    return true;
}

bool SameGrid(TSpCurveZQ735& a, TSpCurveZQ735& b)
{
    const int32_t n = std::min(a.GetCount(), b.GetCount());
    if (&a == &b || n < 1)
        return true;
    std::vector<double> xa(static_cast<size_t>(n)), xb(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        xa[static_cast<size_t>(i)] = a.WavenumberAtIndex(i);
        xb[static_cast<size_t>(i)] = b.WavenumberAtIndex(i);
    }
    return SameAbscissas(xa, xb);
}

const char* ArithmeticWithConstant(TSpCurveZQ735& first, TArithmeticOp op, float k)
{
    std::lock_guard lock(first.Mutex);
    return CombineWithConstantChecked(first.GetData(), first.Info.PointCount, op, k);
}

const char* ExpandAbsorption(TSpCurveZQ735& curve, float k)
{
    {
        std::lock_guard lock(curve.Mutex);
        // Checked on a copy: the curve form below does the change, so that
        // the owner is told as for every change.
        std::vector<float> copy(curve.GetData(), curve.GetData() + std::max(curve.Info.PointCount, 0));
        if (const char* refused = ExpandValuesChecked(copy.data(), static_cast<int32_t>(copy.size()), k))
            return refused;
    }
    ScaleAbsorption(curve, k);
    return nullptr;
}

const char* ArithmeticWithCurve(TSpCurveZQ735& first, const TMeasureParams& firstParams,
                                TSpCurveZQ735& second, const TMeasureParams& secondParams, TArithmeticOp op)
{
    if (!SameScanRange(firstParams, secondParams))
        return kRangesDifferText;
    // A copy of the second curve's values, so that no two curve locks are
    // ever held together (and a curve combined with itself reads its own
    // values as they were).
    std::vector<float> b;
    if (SameGrid(first, second)) {
        std::lock_guard lock(second.Mutex);
        const float* v = second.GetData();
        b.assign(v, v + second.Info.PointCount);
    } else {
        // Points at other abscissas (a spectrum imported at its own
        // spacing): the second curve is read at the first's points.
        const TDocCurve a = first.Snapshot(firstParams), c = second.Snapshot(secondParams);
        b = PartnerValues(CurveAbscissas(a), CurveAbscissas(c), c.Values);
        if (b.empty())
            return kNoCommonRangeText;
    }
    std::lock_guard lock(first.Mutex);
    return CombineWithValuesChecked(first.GetData(), first.Info.PointCount, b, op);
}
