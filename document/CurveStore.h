#pragma once
// What the undo of processing commands needs of a place that keeps curves in
// numbered slots: read a curve as data, write values, texts and record back
// into it, put a kept curve into an empty slot, remove one, the current
// slot and the ordinate view. The window's graph is one such place, a plain
// document another (TDocumentCurveStore).

#include <cstdint>

#include "document/SpectrumDocument.h"

class TCurveStore {
public:
    virtual int SlotCount() const = 0;
    // The curve of a slot as data (identity, record, descriptor, values);
    // false for an empty slot or one out of range.
    virtual bool Read(int slot, TDocCurve& out) const = 0;
    // The identity of the slot's curve, 0 when it is empty.
    virtual uint64_t IdentityAt(int slot) const = 0;
    virtual int CurrentSlot() const = 0;
    virtual void SetCurrentSlot(int slot) = 0;
    // Writes `c`'s values (as many as the curve holds), texts and record
    // into the curve of the slot.
    virtual void Rewrite(int slot, const TDocCurve& c) = 0;
    // Puts `c`, with its identity and record, into the empty slot; a curve
    // that moves to another slot than `homeSlot` takes that slot's colour.
    virtual bool PutBack(int slot, int homeSlot, const TDocCurve& c) = 0;
    virtual void Remove(int slot) = 0;
    virtual void YView(float& from, float& to) const = 0;
    virtual void SetYView(float from, float to) = 0;
    // After a restore: the records and the picture follow.
    virtual void Changed() = 0;

protected:
    ~TCurveStore() = default;
};

// A plain document as a curve store (the current slot is the store's own).
class TDocumentCurveStore final : public TCurveStore {
public:
    explicit TDocumentCurveStore(TSpectrumDocument& doc) : FDoc(doc) {}

    int SlotCount() const override { return TSpectrumDocument::SlotCount; }
    bool Read(int slot, TDocCurve& out) const override;
    uint64_t IdentityAt(int slot) const override;
    int CurrentSlot() const override { return FCurrent; }
    void SetCurrentSlot(int slot) override { FCurrent = slot; }
    void Rewrite(int slot, const TDocCurve& c) override;
    bool PutBack(int slot, int homeSlot, const TDocCurve& c) override;
    void Remove(int slot) override;
    void YView(float& from, float& to) const override;
    void SetYView(float from, float to) override;
    void Changed() override {}

private:
    TSpectrumDocument& FDoc;
    int FCurrent = -1;
};

// The texts a processing command may change (Name ... YUnit, the first 100
// bytes of the descriptor); the rest is geometry and view.
void AssignCurveTexts(TCurveInfo& dst, const TCurveInfo& src);
bool SameCurveTexts(const TCurveInfo& a, const TCurveInfo& b);
