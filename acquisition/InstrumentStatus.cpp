/*
 * Tracks the instrument's state. Parameters and the system block sit behind one lock and are
 * copied whole; motor positions, wavenumber, state and scan view are atomics. Geometry methods
 * copy the block and parameters, then call InstrumentGeometry's free functions with this
 * instrument's constants, motor-type rows and current positions.
 */
#include "acquisition/InstrumentStatus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acquisition/ReadingConversion.h"

TInstrumentStatus::TInstrumentStatus()
{
    // The rows follow the default block's MotorType; SetSystemBlock does not choose them again.
    FRowsType = FSystem.MotorType == 0 ? 0 : 1;
    FWavenumber = static_cast<float>(FSystem.MaxWavenumber);
}

TMeasureParams TInstrumentStatus::CurrentParams() const
{
    std::lock_guard g(FLock);
    return FParams;
}

void TInstrumentStatus::SetParams(const TMeasureParams& p)
{
    std::lock_guard g(FLock);
    FParams = p;
}

void TInstrumentStatus::SetRanges(float x1, float x2, float y1, float y2)
{
    std::lock_guard g(FLock);
    // x1 = 400, x2 = 4000 stores XStart 4000, XEnd 400.
    FParams.XStart = std::max(x1, x2);
    FParams.XEnd = std::min(x1, x2);
    FParams.YStart = std::min(y1, y2);
    FParams.YEnd = std::max(y1, y2);
}

TSystemBlock TInstrumentStatus::SystemBlock() const
{
    std::lock_guard g(FLock);
    return FSystem;
}

void TInstrumentStatus::GetSystemBlock(void* dst) const
{
    if (dst == nullptr)
        return;
    std::lock_guard g(FLock);
    // Raw copies of the whole 48-byte block; a null pointer does nothing.
    std::memcpy(dst, &FSystem, sizeof FSystem);
}

void TInstrumentStatus::SetSystemBlock(const void* src)
{
    if (src == nullptr)
        return;
    std::lock_guard g(FLock);
    std::memcpy(&FSystem, src, sizeof FSystem);
}

void TInstrumentStatus::StoreReference(uint8_t kind, float value)
{
    std::lock_guard g(FLock);
    if (kind == KindZeroReference)
        FSystem.ZeroCoef = value;
    else if (kind == KindFullReference)
        FSystem.FullCoef = value;
}

// --- state and motors ----------------------------------------------------------

int TInstrumentStatus::TakeStatus(int status)
{
    // A connect answer only raises None or Checking to Present.
    if (status == 0xE0) {
        const int s = FState.load();
        if (s == StateNone || s == StateChecking)
            FState = StatePresent;
        return FState.load();
    }
    // Other statuses replace the state unless it is Ready, but the status itself is returned: with
    // Ready, status 3 keeps 5 and returns 3.
    if (FState.load() != StateReady)
        FState = status;
    return status;
}

intptr_t TInstrumentStatus::ReferenceFound(int motor)
{
    switch (motor) {
        case MotorGrating:
            FGrating = 0;
            // Grating step 0 is 4000 cm-1, returned as 40000 in AddMotorSteps' wavenumber x 10
            // form.
            FWavenumber = 4000.0f;
            {
                std::lock_guard g(FLock);
                FParams.CurrentX = 4000.0f;
            }
            return 40000;
        case MotorFilter:
            FFilter = 0;
            return 0;
        case MotorSlit:
            FSlit = 0;
            return 0;
        case MotorShutter:
            FShutter = 0;
            return 0;
        default:
            return 0;
    }
}

void TInstrumentStatus::ResetEnded(int result)
{
    // Results below 0, 210 and 211 leave it Present; any other makes it Ready.
    FState = (result < 0 || result == 210 || result == 211) ? StatePresent : StateReady;
    FWavenumber = 4000.0f;
}

std::optional<intptr_t> TInstrumentStatus::AddMotorSteps(int motor, int steps)
{
    switch (motor) {
        case MotorGrating: {
            // SystemBlock releases the lock before FParams is locked below, so the mutex is never
            // taken twice.
            const TSystemBlock sb = SystemBlock();
            const int position = FGrating.fetch_add(steps) + steps;
            const float x = WavenumberAtSteps(position, sb.StepsAbove, sb.StepsBelow);
            FWavenumber = x;
            {
                std::lock_guard g(FLock);
                FParams.CurrentX = x;
            }
            // Truncated before scaling: 3998.7 cm-1 shows as 39980.
            return static_cast<intptr_t>(static_cast<int>(x)) * 10;
        }
        case MotorSlit:
            return FSlit.fetch_add(steps) + steps;
        case MotorFilter:
            return FFilter.fetch_add(steps) + steps;
        case MotorShutter:
            return FShutter.fetch_add(steps) + steps;
        default:
            return std::nullopt;
    }
}

// --- geometry ---------------------------------------------------------------------

TPointCounts TInstrumentStatus::PointsBetween(float from, float to) const
{
    const TSystemBlock sb = SystemBlock();
    return ::PointsBetween(from, to, sb.StepsAbove, sb.StepsBelow, StepsPerPoint(CurrentParams().Speed));
}

float TInstrumentStatus::SegmentEnd(float x) const
{
    return ::SegmentEnd(x, ScanViewTo(), SlitProgram());
}

float TInstrumentStatus::NextPointX(float x) const
{
    const TSystemBlock sb = SystemBlock();
    return ::NextPointX(x, sb.StepsAbove, sb.StepsBelow, StepsPerPoint(CurrentParams().Speed), ScanViewTo());
}

int TInstrumentStatus::FilterStepsTo(float x) const
{
    return Rows().Filter[FilterBand(x)] - FFilter.load();
}

int TInstrumentStatus::SlitStepsTo(float x) const
{
    const TMeasureParams p = CurrentParams();
    // A slit outside 1 ... 5 counts as 3; the target is capped at MaxSlit before the current
    // position is subtracted.
    const int slit = (p.Slit >= 1 && p.Slit <= 5) ? p.Slit : 3;
    int c = SlitIndex(x, SlitProgram()) + Rows().Slit[slit];
    c = std::min(c, Rows().MaxSlit);
    return c - FSlit.load();
}

int TInstrumentStatus::GratingStepsTo(float x) const
{
    const TSystemBlock sb = SystemBlock();
    return ::GratingStepsTo(x, FGrating.load(), sb.StepsAbove, sb.StepsBelow, sb.MaxWavenumber);
}

bool TInstrumentStatus::ReachedScanEnd(const TCurveInfo& info) const
{
    // The scan's last point lies up to one point step before a range end
    // that is not on the step grid (700 -> 650.2 at 1 cm-1 ends at 651), so
    // the point count decides; the grating standing at the end counts too.
    if (info.Capacity > 0 && info.PointCount >= info.Capacity)
        return true;
    const TMeasureParams p = CurrentParams();
    // Scan mode 2 ends only by its point count.
    if (p.ScanMode == 2)
        return false;
    const TSystemBlock sb = SystemBlock();
    const float end = p.XEnd;
    const int perCm = end >= 2000.0f ? sb.StepsAbove : sb.StepsBelow;
    // Example: Speed 2 is 10 steps per point, which at 10 steps per cm-1 is 1 cm-1, so within 0.5
    // of XEnd counts. Without steps per cm-1, only an exact match counts.
    const float step =
        perCm > 0 ? static_cast<float>(StepsPerPoint(p.Speed)) / static_cast<float>(perCm) : 0.0f;
    return std::fabs(FWavenumber.load() - end) <= 0.5f * step;
}
