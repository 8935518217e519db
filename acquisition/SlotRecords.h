#pragma once
// The measurement record of each of the graph's 20 slots. The curves map
// time-drive abscissas with the record of slot 0, and both threads ask for
// it, so a copy of that axis is kept behind a lock of its own; the records
// themselves are written on the window thread only.

#include <mutex>

#include "document/MeasureParams.h"
#include "spectra/SpTimeDrive.h"

class TSlotRecords final : private TSpTimeDriveSource {
public:
    static constexpr int SlotCount = 20;

    // Every record starts as `initial`; registers itself as the curves' time axis.
    explicit TSlotRecords(const TMeasureParams& initial);
    ~TSlotRecords();
    TSlotRecords(const TSlotRecords&) = delete;
    TSlotRecords& operator=(const TSlotRecords&) = delete;

    // The slot's record for 0 <= i < 20, else null.
    TMeasureParams* At(int i) { return (i >= 0 && i < SlotCount) ? &FRecords[i] : nullptr; }
    // After a record changed: the time axis follows the record of slot 0.
    void Changed();

private:
    bool TimeDriveAxis(TSpTimeAxis& axis) const override;

    TMeasureParams FRecords[SlotCount];
    mutable std::mutex FAxisLock;  // FAxis, FAxisOn
    TSpTimeAxis FAxis;
    bool FAxisOn = false;
};
