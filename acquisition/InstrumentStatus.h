#pragma once
// What the program knows of the instrument itself: the current measurement
// parameters, the system block of instrument constants, where the four
// motors stand, the instrument's state, and the wavenumber range the running
// scan goes by; and the geometry that plans moves and scans with these
// constants. Plain values only: it posts nothing and draws nothing, so it is
// tested on its own.
//
// Threads. The worker moves the motors and reads everything; the window
// changes parameters and the system block. Single values are atomics; the
// parameters and the system block sit behind one small lock, copied out and
// never held across a call.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "acquisition/InstrumentGeometry.h"
#include "acquisition/SpCmd735.h"
#include "document/CurveInfo.h"
#include "document/MeasureParams.h"

// Instrument constants, 48 bytes as exchanged with GetSystemBlock and
// SetSystemBlock. The row references of the motor type are kept as the motor
// type they were chosen for, so the block stays a plain value of fixed size.
struct TSystemBlock {
    int32_t StepsAbove = 5;   // grating steps per cm-1 at and above 2000 cm-1
    int32_t StepsBelow = 10;  // below 2000 cm-1
    int32_t MotorType = 1;    // 0 imported ("进口"), 1 domestic ("国产")
    int32_t MaxWavenumber = 4000;
    int32_t MinWavenumber = 400;
    float ZeroCoef = 1.0f;     // K
    float FullCoef = 100.0f;   // D
    uint32_t FilterRowOf = 1;  // motor type whose rows are in use
    uint32_t SlitRowOf = 1;
    uint32_t ShutterRowOf = 1;
    uint32_t SlitProgramOf = 1;
    uint8_t StrayLightCorr = 1;
    uint8_t Pad[3] = {0, 0, 0};
};
static_assert(sizeof(TSystemBlock) == 48);

enum TInstrumentState : int { StateNone = 0, StateChecking = 1, StatePresent = 2, StateReady = 5 };

// The motors as the command set numbers them.
enum TMotor : int {
    MotorGrating = TSpCmd735::kMotorGrating,
    MotorSlit = TSpCmd735::kMotorSlit,
    MotorFilter = TSpCmd735::kMotorFilter,
    MotorShutter = TSpCmd735::kMotorZero,
};

class TInstrumentStatus {
public:
    TInstrumentStatus();
    TInstrumentStatus(const TInstrumentStatus&) = delete;
    TInstrumentStatus& operator=(const TInstrumentStatus&) = delete;

    // --- parameters and constants ---------------------------------------------
    TMeasureParams CurrentParams() const;
    void SetParams(const TMeasureParams& p);
    // The view of the parameters: abscissa from high to low, ordinate from low to high.
    void SetRanges(float x1, float x2, float y1, float y2);
    // Where the record of the current parameters lives, for a message that
    // hands it to the window as it stands.
    const TMeasureParams* ParamsAddress() const { return &FParams; }
    TSystemBlock SystemBlock() const;
    void GetSystemBlock(void* dst) const;
    void SetSystemBlock(const void* src);
    // A calibration's reference reading becomes K (zero) or D (full scale).
    void StoreReference(uint8_t kind, float value);

    // --- state and motors ----------------------------------------------------------
    float CurrentWavenumber() const { return FWavenumber.load(); }
    int GratingPosition() const { return FGrating.load(); }
    int FilterPosition() const { return FFilter.load(); }
    int SlitPosition() const { return FSlit.load(); }
    int ShutterPosition() const { return FShutter.load(); }
    int State() const { return FState.load(); }
    // The status byte of a connect (0xE0: the instrument answered) or a state
    // of its own; a reset instrument stays ready. Returns the state to show.
    int TakeStatus(int status);
    void SetState(int state) { FState = state; }
    // A motor found its reference: it stands at step 0 (the grating at the
    // range's top). The position to show, as AddMotorSteps gives it.
    intptr_t ReferenceFound(int motor);
    // A reset ended with `result`: failed or stopped leaves the instrument
    // present but not ready.
    void ResetEnded(int result);
    // Moves a motor's tracked position; the position to show (the grating's
    // as wavenumber x 10), or nothing for a motor that is not tracked.
    std::optional<intptr_t> AddMotorSteps(int motor, int steps);

    // --- geometry with this instrument's constants ----------------------------------
    TPointCounts PointsBetween(float from, float to) const;
    float SegmentEnd(float x) const;
    float NextPointX(float x) const;
    int FilterStepsTo(float x) const;
    int SlitStepsTo(float x) const;
    int GratingStepsTo(float x) const;
    const TMotorRows& Rows() const { return MotorRowsOf(FRowsType); }
    const int32_t* SlitProgram() const { return SlitProgramOf(FRowsType); }
    // The view the running scan goes by, taken when it starts.
    void SetScanView(float from, float to)
    {
        FScanFrom = from;
        FScanTo = to;
    }
    float ScanViewFrom() const { return FScanFrom.load(); }
    float ScanViewTo() const { return FScanTo.load(); }
    // The scan that filled a curve with this descriptor has come to its end:
    // all its points are there, or the grating stands within half a point
    // step of the end of the current parameters' range.
    bool ReachedScanEnd(const TCurveInfo& info) const;

private:
    mutable std::mutex FLock;  // FSystem, FParams
    TSystemBlock FSystem;
    TMeasureParams FParams;
    int FRowsType = 1;  // motor type whose rows were chosen at construction

    std::atomic<float> FWavenumber{4000.0f};
    std::atomic<int> FGrating{0}, FFilter{0}, FSlit{0}, FShutter{0};
    std::atomic<int> FState{StateNone};
    std::atomic<float> FScanFrom{4000.0f}, FScanTo{400.0f};
};
