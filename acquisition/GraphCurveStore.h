#pragma once
// The window's graph and the model's slot records as a curve store, so that
// the undo of processing commands (document/ProcessingUndo.h) works on the
// curves the window shows. Window thread: it takes each curve's own lock
// while it reads or writes the curve, as a running scan may append to it.

#include "document/CurveStore.h"

class TApparaZQ735;

class TGraphCurveStore final : public TCurveStore {
public:
    explicit TGraphCurveStore(TApparaZQ735& model) : FModel(model) {}

    int SlotCount() const override;
    bool Read(int slot, TDocCurve& out) const override;
    uint64_t IdentityAt(int slot) const override;
    int CurrentSlot() const override;
    void SetCurrentSlot(int slot) override;
    void Rewrite(int slot, const TDocCurve& c) override;
    bool PutBack(int slot, int homeSlot, const TDocCurve& c) override;
    void Remove(int slot) override;
    void YView(float& from, float& to) const override;
    void SetYView(float from, float to) override;
    void Changed() override;

private:
    TApparaZQ735& FModel;
};
