/*
 * Holds up to SlotCount curves in optional slots, together with a view and a list of listeners.
 * Changes go through PutAt, Take, Clear, Changed and SetView, and each one ends by calling Notify,
 * which tells every subscribed listener on the calling thread. Identities come from one atomic
 * counter. ExactAbscissaAt maps a value's index to its abscissa through the curve's two segments.
 */
#include "document/SpectrumDocument.h"

#include <algorithm>
#include <atomic>

#include "document/CurveSplit.h"

uint64_t NewCurveIdentity()
{
    // Curves are made on both threads (the worker's baselines).
    static std::atomic<uint64_t> last{0};
    // Pre-increment from 0 makes the first identity 1, so 0 can mean "no identity yet" to PutAt.
    return ++last;
}

float TDocCurve::AbscissaAt(int32_t i) const
{
    return static_cast<float>(ExactAbscissaAt(i));
}

double TDocCurve::ExactAbscissaAt(int32_t i) const
{
    const TCurveInfo& c = Info;
    const int32_t capacity = std::max(c.Capacity, 0);
    const int32_t c1 = ClampTo(c.Seg1Count, 0, capacity);
    const int32_t split = CurveSplitIndex(c1);
    const TDataSplit s = SplitDataRange(c.XDataFrom, c.XDataTo, c.SplitX);
    // The segment that holds i: its data range and its capacity.
    double from, to;
    int32_t cap, k;
    // Indices up to split belong to segment 1 when it has points. Any other index is counted from
    // split within segment 2, with its count clamped to the capacity that remains.
    if (c1 > 0 && i <= split) {
        from = s.Seg1From, to = s.Seg1To, cap = c1, k = i;
    } else {
        from = s.Seg2From, to = s.Seg2To, cap = ClampTo(c.Seg2Count, 0, std::max(capacity - split, 0)),
        k = i - split;
    }
    if (cap <= 1)
        return from;
    // Evenly spaced over the segment. With from 4000, to 2000 and cap 3, k = 1 gives 3000.
    return from + k * (to - from) / (cap - 1);
}

int TSpectrumDocument::Subscribe(TListener listener)
{
    FListeners.emplace_back(FNextHandle, std::move(listener));
    // Handles start at 1 and only grow, so Unsubscribe with a stale handle removes nothing.
    return FNextHandle++;
}

void TSpectrumDocument::Unsubscribe(int handle)
{
    std::erase_if(FListeners, [handle](const auto& l) { return l.first == handle; });
}

void TSpectrumDocument::Notify(TDocChange change, int slot)
{
    // A listener may unsubscribe while being told.
    const auto listeners = FListeners;
    for (const auto& l : listeners)
        l.second(change, slot);
}

const TDocCurve* TSpectrumDocument::At(int slot) const
{
    return slot >= 0 && slot < SlotCount && FSlots[static_cast<size_t>(slot)]
               ? &*FSlots[static_cast<size_t>(slot)]
               : nullptr;
}

TDocCurve* TSpectrumDocument::At(int slot)
{
    // Forwards to the const overload so both share the same checks.
    return const_cast<TDocCurve*>(static_cast<const TSpectrumDocument*>(this)->At(slot));
}

int TSpectrumDocument::SlotOf(uint64_t identity) const
{
    for (int i = 0; i < SlotCount; ++i)
        if (const TDocCurve* c = At(i); c != nullptr && c->Identity == identity)
            return i;
    return -1;
}

int TSpectrumDocument::Count() const
{
    return static_cast<int>(
        std::count_if(FSlots.begin(), FSlots.end(), [](const auto& s) { return s.has_value(); }));
}

int TSpectrumDocument::FreeSlot() const
{
    for (int i = 0; i < SlotCount; ++i)
        if (!FSlots[static_cast<size_t>(i)])
            return i;
    return -1;
}

int TSpectrumDocument::NthSlot(int n) const
{
    int k = 0;
    for (int i = 0; i < SlotCount; ++i)
        if (FSlots[static_cast<size_t>(i)] && ++k == n)
            return i;
    return -1;
}

int TSpectrumDocument::Put(TDocCurve curve)
{
    const int slot = FreeSlot();
    return slot < 0 ? -1 : PutAt(slot, std::move(curve));
}

int TSpectrumDocument::PutAt(int slot, TDocCurve curve)
{
    // An occupied or out-of-range slot is refused before anything changes or is announced.
    if (slot < 0 || slot >= SlotCount || FSlots[static_cast<size_t>(slot)])
        return -1;
    // A curve returned by Take keeps its identity when it is put back.
    if (curve.Identity == 0)
        curve.Identity = NewCurveIdentity();
    curve.Info.PointCount = curve.Count();
    FSlots[static_cast<size_t>(slot)] = std::move(curve);
    Notify(TDocChange::Added, slot);
    return slot;
}

std::optional<TDocCurve> TSpectrumDocument::Take(int slot)
{
    if (At(slot) == nullptr)
        return std::nullopt;
    std::optional<TDocCurve> c = std::move(FSlots[static_cast<size_t>(slot)]);
    // Moving out of an optional leaves it holding a moved-from value, so the slot is emptied
    // explicitly.
    FSlots[static_cast<size_t>(slot)].reset();
    Notify(TDocChange::Removed, slot);
    return c;
}

void TSpectrumDocument::Clear()
{
    for (auto& s : FSlots)
        s.reset();
    // One Reset with slot -1 is sent, even when the slots were already empty.
    Notify(TDocChange::Reset, -1);
}

void TSpectrumDocument::Changed(TDocChange change, int slot)
{
    // For slot -1 or an empty slot, At returns null, and only the notification goes out.
    if (TDocCurve* c = At(slot))
        c->Info.PointCount = c->Count();
    Notify(change, slot);
}

void TSpectrumDocument::SetView(const TDocView& view)
{
    FView = view;
    Notify(TDocChange::View, -1);
}
