/*
 * Presents the window's graph and the model's per-slot records as a curve store. Reads copy a
 * slot's curve and record out. Rewrite overwrites an existing curve in place, while PutBack builds
 * a new curve into a slot. Each write then announces itself through the model.
 */
#include "acquisition/GraphCurveStore.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "acquisition/ApparaZQ735.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"

int TGraphCurveStore::SlotCount() const
{
    return TSpGraph735::SlotCount;
}

bool TGraphCurveStore::Read(int slot, TDocCurve& out) const
{
    TSpCurveZQ735* c = FModel.Graph().CurveAt(slot);
    const TMeasureParams* p = FModel.ParamsOfSlot(slot);
    // A slot holds a curve only when both the graph's curve and the model's record exist;
    // otherwise the result is false and `out` is left untouched.
    if (c == nullptr || p == nullptr)
        return false;
    out.Params = *p;
    std::lock_guard lock(c->Mutex);
    out.Identity = c->Identity;
    out.Info = c->Info;
    const float* v = c->GetData();
    // Taken under the same lock as Info, so the copied values match the point count copied with
    // them.
    out.Values.assign(v, v + c->Info.PointCount);
    out.History = c->History;
    return true;
}

uint64_t TGraphCurveStore::IdentityAt(int slot) const
{
    const TSpCurveZQ735* c = FModel.Graph().CurveAt(slot);
    return c != nullptr ? c->Identity : 0;
}

int TGraphCurveStore::CurrentSlot() const
{
    return FModel.Graph().CurrentIndex();
}

void TGraphCurveStore::SetCurrentSlot(int slot)
{
    FModel.Graph().SetCurrent(slot);
}

void TGraphCurveStore::Rewrite(int slot, const TDocCurve& c)
{
    TSpCurveZQ735* now = FModel.Graph().CurveAt(slot);
    TMeasureParams* p = FModel.ParamsOfSlot(slot);
    if (now == nullptr || p == nullptr)
        return;
    {
        std::lock_guard lock(now->Mutex);
        // Overwrites without resizing, copying at most as many values as the curve already holds
        // (a negative PointCount counts as 0). A longer saved curve is cut, and a shorter one
        // leaves the tail as it was.
        const size_t n = std::min(c.Values.size(), static_cast<size_t>(std::max(now->Info.PointCount, 0)));
        std::copy_n(c.Values.begin(), n, now->GetData());
        AssignCurveTexts(now->Info, c.Info);
        now->History = c.History;
    }
    *p = c.Params;
    FModel.SlotParamsChanged();
}

bool TGraphCurveStore::PutBack(int slot, int homeSlot, const TDocCurve& c)
{
    TSpGraph735& g = FModel.Graph();
    TMeasureParams* p = FModel.ParamsOfSlot(slot);
    if (p == nullptr)
        return false;
    TCurveInfo info = c.Info;
    // A curve that moved to another slot takes that slot's colour, so that no
    // two curves share one.
    if (slot != homeSlot)
        info.Color = g.SlotColors[static_cast<size_t>(slot)];
    auto curve = std::make_unique<TSpCurveZQ735>(&g, info, c.Values.data());
    curve->Identity = c.Identity;
    curve->History = c.History;
    // If AddCurveAt refuses the slot, the unique_ptr frees the new curve and the slot's record
    // stays unchanged; once it is accepted, the curve is released and no longer freed here.
    if (g.AddCurveAt(slot, curve.get()) < 0)
        return false;
    curve.release();
    *p = c.Params;
    FModel.SlotParamsChanged();
    return true;
}

void TGraphCurveStore::Remove(int slot)
{
    FModel.Graph().DeleteCurve(slot);
}

void TGraphCurveStore::YView(float& from, float& to) const
{
    from = FModel.Graph().YViewFrom;
    to = FModel.Graph().YViewTo;
}

void TGraphCurveStore::SetYView(float from, float to)
{
    FModel.Graph().SetYRange(from, to);
}

void TGraphCurveStore::Changed()
{
    FModel.SlotParamsChanged();
    FModel.Graph().CurveChanged();
}
