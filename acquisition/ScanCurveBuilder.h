#pragma once
// The curve a scan fills: which slot of the graph receives the points, its
// record and descriptor when the scan starts, every point as the reading
// pipeline delivers it, and at its end the baseline it may become. While a
// scan runs, its points so far are written through to the recovery file
// (ScanRecovery.h), so that a crash costs at most a second of it.
//
// Threads. The builder runs on the worker thread; everything that touches
// the graph's slots or its drawing surface runs on the window thread through
// the sink's Invoke. The graph owns the curve and only the window thread
// changes its slot table: the worker uses the curve while holding the
// builder's lock, and the graph's deletion hook takes the same lock to make
// the builder let go before the curve is freed. Lock order: the builder's,
// then the curve's own.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/MessageSink.h"
#include "document/MeasureParams.h"
#include "link/FTime.h"

class TSpGraph735;
class TSpCurveZQ735;
class TInstrumentStatus;
class TReadingPipeline;
class TBaselines;
class TSlotRecords;

class TScanCurveBuilder {
public:
    TScanCurveBuilder(TMessageSink& sink, TSpGraph735& graph, TInstrumentStatus& status,
                      TReadingPipeline& pipeline, TBaselines& baselines, TSlotRecords& records,
                      std::string recoveryPath);
    ~TScanCurveBuilder();
    TScanCurveBuilder(const TScanCurveBuilder&) = delete;
    TScanCurveBuilder& operator=(const TScanCurveBuilder&) = delete;

    // Told on the window thread, with the slot, just before a scan clears a
    // curve that holds points to fill it again, so that the window can keep
    // what the scan replaces (to take the scan back).
    std::function<void(int slot)> ScanReplacesCurve;

    // --- worker thread ---------------------------------------------------------
    TSpCurveZQ735* StartNewCurve();
    void PrepareCurve(TSpCurveZQ735* curve);
    // A scan starts: the current curve, or a new one when the current one
    // holds points that must stay (a repeated scan, a baseline scan).
    void BeginCurve();
    void AddPoints(const float* values, int n);
    // The scan ended, however: a baseline scan that reached its end becomes
    // its baseline; the recovery file goes unless KeepRecovery.
    void EndCurve();
    // The reading shown between scans, divided by the baselines.
    void ShowReading(float v);

    TSpCurveZQ735* CurrentCurve() const { return FCurve.load(); }
    // The graph lost its curves (window thread).
    void Forget();

    // Whether the end of a scan removes its recovery file.
    void SetDiscardRecoveryAtEnd(bool on) { FDiscardRecoveryAtEnd = on; }
    const std::string& RecoveryPath() const { return FRecoveryPath; }
    void DiscardRecovery();

private:
    void Post(unsigned message, intptr_t wParam, intptr_t lParam) { FSink.Post(message, wParam, lParam); }
    // The points are copied under the curve's lock and written after every
    // lock the window may take is released, so neither thread waits on the
    // disk for the other.
    void AppendPoints(const float* values, int n, std::vector<uint8_t>& recovery);
    std::vector<uint8_t> TakeRecoverySnapshot(TSpCurveZQ735& curve);

    TMessageSink& FSink;
    TSpGraph735& FGraph;
    TInstrumentStatus& FStatus;
    TReadingPipeline& FPipeline;
    TBaselines& FBaselines;
    TSlotRecords& FRecords;
    const std::string FRecoveryPath;

    std::mutex FCurveLock;
    std::atomic<TSpCurveZQ735*> FCurve{nullptr};
    FTime FRedrawTimer;

    bool FRecoveryOn = false;
    std::atomic<bool> FDiscardRecoveryAtEnd{true};
    int32_t FRecoveryWritten = 0;
    FTime FRecoveryTimer;
    // Filled on the window thread inside the worker's Invoke.
    TMeasureParams FRecoveryParams;
    std::array<int16_t, 6> FRecoveryStarted = {-1, -1, -1, -1, -1, -1};
};
