#include "acquisition/SlotRecords.h"

#include <cmath>

TSlotRecords::TSlotRecords(const TMeasureParams& initial)
{
    for (TMeasureParams& p : FRecords)
        p = initial;
    Changed();
    SpSetTimeDriveSource(this);
}

TSlotRecords::~TSlotRecords()
{
    if (SpTimeDriveSource() == this)
        SpSetTimeDriveSource(nullptr);
}

void TSlotRecords::Changed()
{
    const TMeasureParams& p = FRecords[0];
    std::lock_guard g(FAxisLock);
    FAxisOn = p.ScanMode == 2;
    FAxis.Start = p.XStart;
    FAxis.End = p.XEnd;
    // The record may come from a file; a duration no time drive can have
    // gives no axis points rather than an overflowing count.
    FAxis.Points =
        std::isfinite(p.ScanTime) && p.ScanTime >= 0.0f && p.ScanTime <= static_cast<float>(kMaxCurvePoints)
            ? static_cast<int32_t>(p.ScanTime)
            : 0;
}

bool TSlotRecords::TimeDriveAxis(TSpTimeAxis& axis) const
{
    std::lock_guard g(FAxisLock);
    if (FAxisOn)
        axis = FAxis;
    return FAxisOn;
}
