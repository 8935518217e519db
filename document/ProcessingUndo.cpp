/*
 * Keeps an undo stack of curve snapshots over a curve store and writes them back. Before a command
 * the caller takes Snapshot or SnapshotAll, then passes the entry to Commit, which drops it when
 * SameAsNow finds nothing changed and files it as a replacement when a different curve now sits in
 * the snapshotted slot; RecordDeletion files deletions. Undo pops the newest entry and dispatches
 * on its kind to Restore, RestoreDeletion or RestoreReplaced. Every lookup goes from identity to
 * slot through SlotOf, and Push holds the deque to Depth entries by dropping the oldest.
 */
#include "document/ProcessingUndo.h"

#include <cstring>

namespace {

// Values and history are moved out of the curve just read, since nothing else uses it; identity,
// descriptor and record are copied.
TProcessingUndo::TCurveState StateOf(int slot, TDocCurve&& c)
{
    TProcessingUndo::TCurveState s;
    s.Identity = c.Identity;
    s.Slot = slot;
    s.Info = c.Info;
    s.Values = std::move(c.Values);
    s.Params = c.Params;
    s.History = std::move(c.History);
    return s;
}

// PointCount is set from the stored values so the descriptor agrees with them: 1800 saved values
// give PointCount 1800, whatever the copied Info said.
TDocCurve CurveOf(const TProcessingUndo::TCurveState& s)
{
    TDocCurve c;
    c.Identity = s.Identity;
    c.Params = s.Params;
    c.Info = s.Info;
    c.Info.PointCount = static_cast<int32_t>(s.Values.size());
    c.Values = s.Values;
    c.History = s.History;
    return c;
}

}  // namespace

int TProcessingUndo::SlotOf(uint64_t identity) const
{
    // Identity 0 is what an empty slot reports (SnapshotAll skips such slots), so it never names a
    // curve.
    if (identity == 0)
        return -1;
    for (int i = 0; i < FStore.SlotCount(); ++i)
        if (FStore.IdentityAt(i) == identity)
            return i;
    return -1;
}

TProcessingUndo::TEntry TProcessingUndo::Snapshot(const std::vector<int>& which, bool withView) const
{
    TEntry e;
    for (int slot : which) {
        TDocCurve c;
        // A slot that cannot be read is skipped, so the entry may hold fewer curves than asked
        // for, or none.
        if (FStore.Read(slot, c))
            e.Curves.push_back(StateOf(slot, std::move(c)));
    }
    if (withView) {
        e.HasView = true;
        FStore.YView(e.YFrom, e.YTo);
    }
    return e;
}

TProcessingUndo::TEntry TProcessingUndo::SnapshotAll(bool withView) const
{
    std::vector<int> which;
    for (int i = 0; i < FStore.SlotCount(); ++i)
        if (FStore.IdentityAt(i) != 0)
            which.push_back(i);
    return Snapshot(which, withView);
}

bool TProcessingUndo::SameAsNow(const TEntry& e) const
{
    for (const TCurveState& s : e.Curves) {
        TDocCurve c;
        // SlotOf gives -1 for an identity that left the store, and a read that fails counts as a
        // change.
        if (!FStore.Read(SlotOf(s.Identity), c))
            return false;
        // Records and values are compared byte for byte, so a NaN matches an identical NaN while
        // -0 and +0 differ; texts go through SameCurveTexts.
        if (std::memcmp(&c.Params, &s.Params, sizeof s.Params) != 0)
            return false;
        if (c.Values.size() != s.Values.size() || !SameCurveTexts(c.Info, s.Info))
            return false;
        if (!s.Values.empty() &&
            std::memcmp(c.Values.data(), s.Values.data(), s.Values.size() * sizeof(float)) != 0)
            return false;
    }
    return true;
}

void TProcessingUndo::Push(TEntry e)
{
    FEntries.push_back(std::move(e));
    // With Depth 20, the 21st push drops the oldest entry.
    while (static_cast<int>(FEntries.size()) > Depth)
        FEntries.pop_front();
}

bool TProcessingUndo::Commit(TEntry before)
{
    // Nothing readable was snapshotted, or nothing changed: no entry, so a refused command leaves
    // no undo step.
    if (before.Curves.empty() || SameAsNow(before))
        return false;
    // A step that put the curve's points on another grid made a new spectrum
    // of it, in the same slot: taken back as a replacement.
    if (const TCurveState& s = before.Curves.front();
        before.Curves.size() == 1 && SlotOf(s.Identity) < 0 && FStore.IdentityAt(s.Slot) != 0)
        return RecordReplacement(std::move(before));
    // An in-place change keeps the default Change kind.
    Push(std::move(before));
    return true;
}

void TProcessingUndo::RecordDeletion(int slot)
{
    TEntry e = Snapshot({slot});
    if (e.Curves.empty())
        return;
    e.Kind = TKind::Deletion;
    // Recorded so undo makes the restored curve current again only if it was current when deleted.
    e.WasCurrent = FStore.CurrentSlot() == slot;
    Push(std::move(e));
}

bool TProcessingUndo::RecordReplacement(TEntry before)
{
    if (before.Curves.size() != 1)
        return false;
    const uint64_t now = FStore.IdentityAt(before.Curves.front().Slot);
    // An empty slot, or the same curve still there, means no replacement happened.
    if (now == 0 || now == before.Curves.front().Identity)
        return false;
    before.Kind = TKind::Replacement;
    before.ReplacedBy = now;
    Push(std::move(before));
    return true;
}

TProcessingUndo::TResult TProcessingUndo::Undo()
{
    if (FEntries.empty())
        return TResult::Nothing;
    // The entry leaves the stack before it is tried, so one that cannot be restored is dropped,
    // not retried.
    const TEntry e = std::move(FEntries.back());
    FEntries.pop_back();
    switch (e.Kind) {
        case TKind::Deletion:
            return RestoreDeletion(e);
        case TKind::Replacement:
            return RestoreReplaced(e);
        case TKind::Change:
            break;
    }
    // Change entries are written back in place.
    return Restore(e);
}

TProcessingUndo::TResult TProcessingUndo::Restore(const TEntry& e)
{
    // Every curve must still be there, the same spectrum, or none is touched.
    std::vector<int> where;
    for (const TCurveState& s : e.Curves) {
        const int slot = SlotOf(s.Identity);
        TDocCurve c;
        // Same identity but a different point count counts as gone; every curve is checked before
        // any is rewritten, so a failure touches nothing.
        if (!FStore.Read(slot, c) || c.Values.size() != s.Values.size())
            return TResult::CurveGone;
        where.push_back(slot);
    }
    for (size_t i = 0; i < e.Curves.size(); ++i)
        FStore.Rewrite(where[i], CurveOf(e.Curves[i]));
    if (e.HasView)
        FStore.SetYView(e.YFrom, e.YTo);
    FStore.Changed();
    return TResult::Done;
}

TProcessingUndo::TResult TProcessingUndo::RestoreDeletion(const TEntry& e)
{
    const TCurveState& s = e.Curves.front();
    // Never over another curve: its own slot when that is free, else the first free one.
    int slot = FStore.IdentityAt(s.Slot) == 0 ? s.Slot : -1;
    for (int i = 0; slot < 0 && i < FStore.SlotCount(); ++i)
        if (FStore.IdentityAt(i) == 0)
            slot = i;
    // PutBack also receives the curve's original slot, which may differ from the free one found.
    if (slot < 0 || !FStore.PutBack(slot, s.Slot, CurveOf(s)))
        return TResult::NoFreeSlot;
    if (e.WasCurrent)
        FStore.SetCurrentSlot(slot);
    FStore.Changed();
    return TResult::Done;
}

TProcessingUndo::TResult TProcessingUndo::RestoreReplaced(const TEntry& e)
{
    const TCurveState& s = e.Curves.front();
    const int slot = SlotOf(e.ReplacedBy);
    if (slot < 0)
        return TResult::CurveGone;
    // The scan's curve gives way to the one it replaced, in the same slot.
    const bool wasCurrent = FStore.CurrentSlot() == slot;
    // The slot must be emptied first for PutBack to fill it.
    FStore.Remove(slot);
    if (!FStore.PutBack(slot, s.Slot, CurveOf(s)))
        return TResult::NoFreeSlot;
    if (wasCurrent)
        FStore.SetCurrentSlot(slot);
    FStore.Changed();
    return TResult::Done;
}
