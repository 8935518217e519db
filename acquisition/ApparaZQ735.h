#pragma once
// The program's model of the instrument and of the measurement, as one
// façade over its parts: what is known of the instrument (parameters,
// system block, motors, state, geometry: TInstrumentStatus), the baselines
// (TBaselines), the reading pipeline (TReadingPipeline), the curve a scan
// fills (TScanCurveBuilder) and the records of the graph's slots
// (TSlotRecords). It keeps what ties them to the window: the view and
// baseline that follow the parameters, remembered parameters, spectrum
// files and scan recovery. It is the only sender of window messages on the
// acquisition side. It never calls the task engine: the engine asks it.
//
// Threads. The worker thread runs the acquisition operations; the window
// thread changes parameters, ranges and files. Everything that touches the
// graph's slots or its drawing surface runs on the window thread through the
// sink's Invoke, so the graph itself needs no lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/Baselines.h"
#include "acquisition/InstrumentStatus.h"
#include "acquisition/MessageSink.h"
#include "acquisition/ReadingPipeline.h"
#include "acquisition/ScanCurveBuilder.h"
#include "acquisition/SlotRecords.h"
#include "document/MeasureParams.h"
#include "document/ScanDate.h"
#include "document/ScanRecovery.h"
#include "document/SpectrumFile.h"

class TSpGraph735;
class TSpCurveZQ735;

class TApparaZQ735 final {
public:
    // `dataDir` is where "BK100.dat" lives. The sink and the graph are not owned.
    TApparaZQ735(TMessageSink& sink, TSpGraph735& graph, std::string dataDir);
    ~TApparaZQ735();
    TApparaZQ735(const TApparaZQ735&) = delete;
    TApparaZQ735& operator=(const TApparaZQ735&) = delete;

    // The parts, for the task engine and for tests.
    TInstrumentStatus& Status() { return FStatus; }
    TReadingPipeline& Pipeline() { return FPipeline; }
    TScanCurveBuilder& ScanCurve() { return FBuilder; }
    TBaselines& Baselines() { return FBaselines; }
    TMessageSink& Sink() { return FSink; }
    TSpGraph735& Graph() { return FGraph; }

    // --- parameters (window thread) ---------------------------------------
    void SetParams(const TMeasureParams& p);
    void SetRanges(float x1, float x2, float y1, float y2);
    // The next scan becomes the 100 % baseline (measured with the
    // instrument's settings; the operator's come back when the scan command
    // ends) or the background baseline. The caller then asks the task
    // engine for the scan (TZQ735Task::RequestHundredScan does both).
    void ArmHundredScan();
    void ArmBackgroundScan();
    bool SetBaselineCorrection(bool on);
    bool BaselineCorrection() const { return FBaselines.Correction(); }
    // The slot's record for 0 <= i < 20, else null. Window thread.
    TMeasureParams* ParamsOfSlot(int i) { return FRecords.At(i); }
    TMeasureParams CurrentParams() const { return FStatus.CurrentParams(); }
    // From now on the current parameters, whenever SetParams or SetRanges
    // change them, are kept in the data folder's ZQ735.par (not those a
    // 100 % baseline scan runs with); the record found there, when it is
    // usable, becomes the current one now (true then). The window calls it
    // once at start; the command-line front end does not remember.
    bool RememberParams();
    std::string RememberedParamsPath() const;
    void GetSystemBlock(void* dst) const { FStatus.GetSystemBlock(dst); }
    void SetSystemBlock(const void* src) { FStatus.SetSystemBlock(src); }
    TSystemBlock SystemBlock() const { return FStatus.SystemBlock(); }
    void ClearAll();

    // --- state and motors (worker thread writes, anyone reads) -------------
    float CurrentWavenumber() const { return FStatus.CurrentWavenumber(); }
    int GratingPosition() const { return FStatus.GratingPosition(); }
    int FilterPosition() const { return FStatus.FilterPosition(); }
    int SlitPosition() const { return FStatus.SlitPosition(); }
    int ShutterPosition() const { return FStatus.ShutterPosition(); }
    int InstrumentState() const { return FStatus.State(); }

    void SetInstrumentState(int status);
    void NotifyTaskStart(int command);
    void NotifyTaskEnd(int command, int result);
    void ReportReset(int type, int kind, int value);
    void NotifyParams(int phase);
    void PostStatusText(int n);
    void PostWait(int phase, int value);
    void AddMotorSteps(int motor, int steps, bool post);

    // --- geometry with this instrument's constants --------------------------
    TPointCounts PointsBetween(float from, float to) const { return FStatus.PointsBetween(from, to); }
    float SegmentEnd(float x) const { return FStatus.SegmentEnd(x); }
    float NextPointX(float x) const { return FStatus.NextPointX(x); }
    int FilterStepsTo(float x) const { return FStatus.FilterStepsTo(x); }
    int SlitStepsTo(float x) const { return FStatus.SlitStepsTo(x); }
    int GratingStepsTo(float x) const { return FStatus.GratingStepsTo(x); }
    const TMotorRows& Rows() const { return FStatus.Rows(); }
    // The view the running scan goes by, taken from the graph when it starts.
    void CaptureScanView();
    float ScanViewFrom() const { return FStatus.ScanViewFrom(); }
    float ScanViewTo() const { return FStatus.ScanViewTo(); }

    // --- curves of a scan (worker thread; the graph work runs on the window thread)
    TSpCurveZQ735* StartNewCurve() { return FBuilder.StartNewCurve(); }
    void PrepareCurve(TSpCurveZQ735* curve) { FBuilder.PrepareCurve(curve); }
    void BeginCurve() { FBuilder.BeginCurve(); }
    void EndCurve() { FBuilder.EndCurve(); }
    TSpCurveZQ735* CurrentCurve() const { return FBuilder.CurrentCurve(); }
    // How often a finished scan has become the 100 % baseline or the
    // background baseline since construction: a caller that started such a
    // scan compares before and after to learn whether it was stored.
    int HundredLinesStored() const { return FBaselines.HundredStored(); }
    int BackgroundLinesStored() const { return FBaselines.BackgroundStored(); }
    bool HundredScanPending() const { return FBaselines.HundredPending(); }
    bool BackgroundScanPending() const { return FBaselines.BackgroundPending(); }
    // The end of a scan command, however it ended: a 100 % or background scan
    // that did not reach its end is no longer pending, so that no later
    // sample scan silently becomes the baseline; the parameters the operator
    // had before a 100 % baseline scan are the current ones again (true when
    // they were given back: the instrument still holds the baseline's).
    bool ScanCommandEnded();

    // --- reading pipeline (worker thread) ------------------------------------
    float ConvertReading(int32_t a, int32_t b, uint8_t kind) { return FPipeline.Convert(a, b, kind); }
    void StoreReference(int32_t a, int32_t b, uint8_t kind)
    {
        FStatus.StoreReference(kind, FPipeline.Convert(a, b, kind));
    }
    void AddScanPoints(const float* values, int n) { FBuilder.AddPoints(values, n); }
    void ShowReading(float v) { FBuilder.ShowReading(v); }

    // --- files (window thread) -----------------------------------------------
    int SaveSpectrumFile(const std::string& path, TScanDateTime& date);
    // A TOpenResult; the graph is untouched unless it is OpenOk.
    int OpenSpectrumFile(const std::string& path, TScanDateTime& date);
    // Replaces every curve of the graph with these (slot order) and the view
    // with this one, as opening a file does.
    void LoadCurves(const TDocView& view, const std::vector<TDocCurve>& curves);
    // The graph's curves (every one, or only the slot's) as document data,
    // with their slots' records; and the graph's view.
    std::vector<TDocCurve> SnapshotCurves(int onlySlot = -1);
    TDocView GraphView() const;
    // Takes BK100.dat as the 100 % baseline when the file is whole and every
    // value is a finite transmittance above zero (a reading is divided by
    // it); otherwise the baseline before stays and HundredLineNotice says why.
    TSpCurveZQ735* LoadHundredLine() { return FBaselines.LoadHundredLine(); }
    // Writes BK100.dat; 0, or the errno of the write (the file before stays whole).
    int SaveHundredLine() { return FBaselines.SaveHundredLine(); }
    // Why the last BK100.dat read, or the last 100 % baseline scan that came
    // to its end, was not taken or not stored; empty when it was. Window thread.
    const std::string& HundredLineNotice() const { return FBaselines.Notice(); }
    std::string HundredLinePath() const { return FBaselines.HundredPath(); }
    TSpCurveZQ735* HundredLine() const { return FBaselines.Hundred(); }
    TSpCurveZQ735* BackgroundLine() const { return FBaselines.Background(); }

    // --- scan recovery --------------------------------------------------------------
    // While a scan runs the worker writes its points so far through to this
    // file (ScanRecovery.h); the end of the scan command removes it.
    std::string RecoveryPath() const { return FBuilder.RecoveryPath(); }
    // The record of a scan that did not end, when the data folder holds a
    // usable one. A file that is not one is kept aside under a new name (its
    // name in `setAside`, else that stays empty): it may still hold points
    // someone can get back by hand. Window thread, at start.
    std::optional<TScanRecovery> PendingRecovery(std::string* setAside = nullptr);
    // Takes the recovered scan's parameters as the current ones (the view
    // follows them) and puts its points into the graph as a new curve with
    // the scan's record; its slot, or -1 when every slot is taken. The file
    // stays until the spectrum is saved. Window thread.
    int RestoreRecovery(const TScanRecovery& r);
    void DiscardRecovery() { FBuilder.DiscardRecovery(); }
    // Whether the end of a scan removes its recovery file (the window: its
    // points are in the graph). A caller that saves the scan itself turns
    // this off, so that the points stay on the disk until its save succeeded
    // (SaveSpectrumFile removes the file then).
    void SetDiscardRecoveryAtScanEnd(bool on) { FBuilder.SetDiscardRecoveryAtEnd(on); }

    // After a slot's record changed on the window thread (the attribute and
    // file commands write through ParamsOfSlot): the curves' time axis
    // follows the record of slot 0.
    void SlotParamsChanged() { FRecords.Changed(); }

private:
    void Post(unsigned message, intptr_t wParam, intptr_t lParam) { FSink.Post(message, wParam, lParam); }
    // SetParams steps 2 and 3 with the current parameters.
    void ApplyViewAndBaseline();
    void KeepRememberedParams();

    TMessageSink& FSink;
    TSpGraph735& FGraph;
    std::string FDataDir;

    TInstrumentStatus FStatus;
    TBaselines FBaselines;
    TReadingPipeline FPipeline;
    TSlotRecords FRecords;
    TScanCurveBuilder FBuilder;

    // The operator's parameters while a 100 % baseline scan runs with its
    // own. Window thread.
    std::optional<TMeasureParams> FOperatorParams;
    // What ZQ735.par holds, while the parameters are remembered. Window thread.
    bool FRemembering = false;
    std::vector<uint8_t> FRememberedBytes;
};
