/*
 * Adapts a TSpectrumDocument to the TCurveStore interface that processing undo uses. Reads hand
 * out copies of the document's curves, and writes go through the document's At, PutAt, Take and
 * SetView. The document's view holds the ordinate range. Rewrite reports a value change to the
 * document. The two text helpers cover the five 20-byte strings at the front of the descriptor.
 */
#include "document/CurveStore.h"

#include <algorithm>
#include <cstring>

void AssignCurveTexts(TCurveInfo& dst, const TCurveInfo& src)
{
    std::memcpy(dst.Name, src.Name, sizeof dst.Name);
    std::memcpy(dst.XTitle, src.XTitle, sizeof dst.XTitle);
    std::memcpy(dst.YTitle, src.YTitle, sizeof dst.YTitle);
    std::memcpy(dst.XUnit, src.XUnit, sizeof dst.XUnit);
    std::memcpy(dst.YUnit, src.YUnit, sizeof dst.YUnit);
}

bool SameCurveTexts(const TCurveInfo& a, const TCurveInfo& b)
{
    // Name through YUnit are five adjacent 20-byte arrays from offset 0, so 100 bytes cover all
    // five; bytes after each NUL are compared as well.
    return std::memcmp(a.Name, b.Name, 100) == 0;
}

bool TDocumentCurveStore::Read(int slot, TDocCurve& out) const
{
    const TDocCurve* c = FDoc.At(slot);
    if (c == nullptr)
        return false;
    out = *c;
    return true;
}

uint64_t TDocumentCurveStore::IdentityAt(int slot) const
{
    const TDocCurve* c = FDoc.At(slot);
    return c != nullptr ? c->Identity : 0;
}

void TDocumentCurveStore::Rewrite(int slot, const TDocCurve& c)
{
    TDocCurve* now = FDoc.At(slot);
    if (now == nullptr)
        return;
    // Copies only as many values as both curves hold, so the stored grid, count and geometry never
    // change here.
    std::copy_n(c.Values.begin(), std::min(c.Values.size(), now->Values.size()), now->Values.begin());
    AssignCurveTexts(now->Info, c.Info);
    now->Params = c.Params;
    now->History = c.History;
    FDoc.Changed(TDocChange::Values, slot);
}

bool TDocumentCurveStore::PutBack(int slot, int /*homeSlot*/, const TDocCurve& c)
{
    // A document has no slot colours: the curve keeps its own.
    return FDoc.PutAt(slot, c) == slot;
}

void TDocumentCurveStore::Remove(int slot)
{
    FDoc.Take(slot);
}

void TDocumentCurveStore::YView(float& from, float& to) const
{
    from = FDoc.View().YFrom;
    to = FDoc.View().YTo;
}

void TDocumentCurveStore::SetYView(float from, float to)
{
    TDocView v = FDoc.View();
    v.YFrom = from;
    v.YTo = to;
    FDoc.SetView(v);
}
