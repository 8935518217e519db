/*
 * Builds the graph curve of a running scan. BeginCurve picks or creates a slot and PrepareCurve
 * fills its record and titles, both on the window thread through Invoke. AddPoints then smooths,
 * baseline-corrects and appends points on the worker thread under FCurveLock, posting a redraw
 * every 1.5 s and rewriting the recovery file at most once a second. EndCurve settles the
 * baselines and sends the final curve message. FCurve is shared with the graph's deletion hook,
 * which clears it, so points are never appended to a curve the window has deleted.
 */
#include "acquisition/ScanCurveBuilder.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "acquisition/Baselines.h"
#include "acquisition/InstrumentStatus.h"
#include "acquisition/ReadingPipeline.h"
#include "acquisition/SlotRecords.h"
#include "document/ScanRecovery.h"
#include "fileio/AtomicFile.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"

namespace {

constexpr double RedrawIntervalMs = 1500.0;
// A crash costs at most this much of a running scan.
constexpr double RecoveryIntervalMs = 1000.0;

}  // namespace

TScanCurveBuilder::TScanCurveBuilder(TMessageSink& sink, TSpGraph735& graph, TInstrumentStatus& status,
                                     TReadingPipeline& pipeline, TBaselines& baselines, TSlotRecords& records,
                                     std::string recoveryPath)
    : FSink(sink),
      FGraph(graph),
      FStatus(status),
      FPipeline(pipeline),
      FBaselines(baselines),
      FRecords(records),
      FRecoveryPath(std::move(recoveryPath))
{
    // FCurveLock makes the hook wait for an AppendPoints in progress. Only the curve being built
    // is forgotten.
    FGraph.CurveDeleting = [this](TSpCurveZQ735* curve) {
        std::lock_guard g(FCurveLock);
        if (FCurve.load() == curve)
            FCurve = nullptr;
    };
}

TScanCurveBuilder::~TScanCurveBuilder()
{
    // This unhooks the builder so the graph cannot call into a destroyed builder.
    FGraph.CurveDeleting = nullptr;
}

void TScanCurveBuilder::Forget()
{
    std::lock_guard g(FCurveLock);
    FCurve = nullptr;
}

void TScanCurveBuilder::DiscardRecovery()
{
    // std::remove of a file that is not there simply fails, and its result is ignored.
    std::remove(FRecoveryPath.c_str());
}

TSpCurveZQ735* TScanCurveBuilder::StartNewCurve()
{
    TSpCurveZQ735* curve = nullptr;
    FSink.Invoke([&] {
        const int i = FGraph.NewCurve();
        if (i >= 0)
            FGraph.SetCurrent(i);
        Post(UM_CURVE_LIST, 0, i);
        curve = FGraph.CurrentCurve();
    });
    return curve;
}

void TScanCurveBuilder::PrepareCurve(TSpCurveZQ735* curve)
{
    FSink.Invoke([&] {
        const int i = FGraph.IndexOfCurve(curve);
        if (i < 0)
            return;
        TMeasureParams& slot = *FRecords.At(i);
        slot = FStatus.CurrentParams();
        TCurveInfo& info = curve->Info;
        static const char* const yTitles[3] = {"透过率", "吸光度", "能量"};
        // A Mode above 2 falls back to the first title.
        SetGbkField(info.YTitle, yTitles[slot.Mode <= 2 ? slot.Mode : 0]);
        // A time drive takes its abscissa from the graph's view and gives all ScanTime points to
        // the lower part. A wavenumber scan starts at the grating's current wavenumber, ends at
        // the view's end, and is split at 2000 with the status's point counts above and below.
        if (slot.ScanMode == 2) {
            SetGbkField(info.XTitle, "时间");
            SetGbkField(info.XUnit, "秒");
            slot.XStart = FGraph.XViewFrom;
            slot.XEnd = FGraph.XViewTo;
            curve->SetScanRange(slot.XStart, slot.XEnd, FGraph.YViewFrom, FGraph.YViewTo, 0.0f, 0,
                                static_cast<int>(slot.ScanTime));
        } else {
            SetGbkField(info.XTitle, "波数");
            SetGbkField(info.XUnit, "cm-1");
            slot.XStart = FStatus.CurrentWavenumber();
            slot.XEnd = FGraph.XViewTo;
            const TPointCounts c = FStatus.PointsBetween(slot.XStart, slot.XEnd);
            curve->SetScanRange(slot.XStart, slot.XEnd, FGraph.YViewFrom, FGraph.YViewTo, 2000.0f, c.Upper,
                                c.Lower);
        }
        FRecords.Changed();
        // This is a copy, so recovery snapshots taken later on the worker thread do not read the
        // slot record.
        FRecoveryParams = slot;
        Post(UM_CURVE_LIST, 1, i);
    });
}

void TScanCurveBuilder::BeginCurve()
{
    TSpCurveZQ735* curve = nullptr;
    FSink.Invoke([&] { curve = FGraph.CurrentCurve(); });
    if (curve == nullptr)
        curve = StartNewCurve();
    const TMeasureParams p = FStatus.CurrentParams();
    // The current curve is reused, unless it already has points and either ScanMode is 1 or a
    // baseline scan is pending. Then a new slot is taken so the existing points stay.
    if (curve != nullptr && curve->GetCount() > 0 &&
        (p.ScanMode == 1 || FBaselines.BackgroundPending() || FBaselines.HundredPending()))
        curve = StartNewCurve();
    {
        std::lock_guard g(FCurveLock);
        FCurve = curve;
    }
    if (curve != nullptr) {
        FSink.Invoke([&] {
            const int slot = FGraph.IndexOfCurve(curve);
            if (slot < 0)
                return;
            // A reused curve that still holds points is reported to ScanReplacesCurve before Clear
            // empties it.
            if (ScanReplacesCurve && curve->GetCount() > 0)
                ScanReplacesCurve(slot);
            curve->Clear();
        });
        Post(UM_GRAPH_REDRAW, 0, 0);
        PrepareCurve(curve);
    }
    // Resetting the smoother keeps the previous scan's last inputs out of this scan's first
    // outputs.
    FPipeline.ResetSmoothing();
    FRedrawTimer.Start();

    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r is the POSIX thread-safe form, filling this tm rather than a shared one.
    localtime_r(&now, &tm);
    FRecoveryStarted = {static_cast<int16_t>(tm.tm_year + 1900), static_cast<int16_t>(tm.tm_mon + 1),
                        static_cast<int16_t>(tm.tm_mday),        static_cast<int16_t>(tm.tm_hour),
                        static_cast<int16_t>(tm.tm_min),         static_cast<int16_t>(tm.tm_sec)};
    // Resetting the written count lets the first snapshot of this scan always be written.
    FRecoveryWritten = 0;
    FRecoveryOn = curve != nullptr;
    FRecoveryTimer.Start();
}

void TScanCurveBuilder::EndCurve()
{
    TSpCurveZQ735* curve = FCurve.load();
    std::string notice;
    std::vector<uint8_t> finalRecovery;
    bool sampleMeasured = false;
    FSink.Invoke([&] {
        // The curve may have been deleted since BeginCurve, so its slot is looked up again.
        if (curve == nullptr || FGraph.IndexOfCurve(curve) < 0)
            return;
        const int slot = FGraph.IndexOfCurve(curve);
        const bool reached = FStatus.ReachedScanEnd(curve->GetInfo());
        const bool baseline = FBaselines.HundredPending() || FBaselines.BackgroundPending();
        // Only a scan that reached its end and is not a baseline scan counts as a measured sample.
        sampleMeasured = reached && !baseline;
        const TBaselines::TFinished done = FBaselines.FinishScan(*curve, *FRecords.At(slot), reached);
        if (done.HundredStored)
            Post(UM_BASELINE, BaselineHundredStored, 1);
        if (done.BackgroundStored)
            Post(UM_BASELINE, 1, 1);
        notice = done.Notice;
    });
    // This is posted even when the curve is gone, with its address as lParam.
    Post(UM_CURVE_DATA, sampleMeasured ? CurveDataSampleMeasured : 0, reinterpret_cast<intptr_t>(curve));
    // The scan is over however it ended, and its points are in the graph:
    // there is nothing left to recover, unless the caller saves them itself;
    // then the file takes the last points too, until that save succeeded.
    if (FRecoveryOn) {
        FRecoveryOn = false;
        if (FDiscardRecoveryAtEnd) {
            DiscardRecovery();
        } else if (curve != nullptr) {
            std::lock_guard g(FCurveLock);
            // The final snapshot is taken only if the curve was not deleted meanwhile. Zeroing the
            // written count forces a write even when no points came since the last snapshot.
            if (FCurve.load() == curve) {
                FRecoveryWritten = 0;
                finalRecovery = TakeRecoverySnapshot(*curve);
            }
        }
        if (!finalRecovery.empty())
            WriteFileAtomic(FRecoveryPath, finalRecovery);
    }
    if (!notice.empty())
        FSink.ShowError(notice);
}

void TScanCurveBuilder::AddPoints(const float* values, int n)
{
    std::vector<uint8_t> recovery;
    AppendPoints(values, n, recovery);
    if (!recovery.empty())
        WriteFileAtomic(FRecoveryPath, recovery);
}

void TScanCurveBuilder::AppendPoints(const float* values, int n, std::vector<uint8_t>& recovery)
{
    std::lock_guard g(FCurveLock);
    TSpCurveZQ735* curve = FCurve.load();
    // With no curve, the values are dropped and never reach the smoother.
    if (n < 1 || curve == nullptr)
        return;
    const TMeasureParams p = FStatus.CurrentParams();
    const uint8_t mode = p.Mode;
    // A time drive stands at one wavenumber: its every point is corrected by
    // the baseline there, not by the baseline at its elapsed seconds.
    const bool timeDrive = p.ScanMode == 2;
    float y = 0.0f;
    for (int k = 0; k < n; ++k) {
        if (!FPipeline.Smooth(values[k], y))
            continue;
        const int i = curve->GetCount();
        // A scan point is corrected by the baseline at its wavenumber rounded to a whole number:
        // 1234.6 becomes 1235.
        const float x =
            timeDrive ? FStatus.CurrentWavenumber() : std::trunc(curve->WavenumberAtIndex(i) + 0.5f);
        y = FBaselines.Correct(y, i, x, mode);
        curve->AppendData(&y, 1);
    }
    // UM_READING carries fixed-point integers, the wavenumber × 100 and the reading × 10000. For
    // example, 1650.25 and 45.5 become 165025 and 455000. A smoother count above 2 means it has
    // produced at least one output.
    if (FRedrawTimer.ElapsedMs() >= RedrawIntervalMs) {
        FRedrawTimer.Start();
        if (FPipeline.Smoothed() > 2)
            Post(UM_READING, static_cast<intptr_t>(FStatus.CurrentWavenumber() * 100.0f),
                 static_cast<intptr_t>(y * 10000.0f));
        Post(UM_CURVE_DATA, 0, reinterpret_cast<intptr_t>(curve));
    }
    if (FRecoveryOn && FRecoveryTimer.ElapsedMs() >= RecoveryIntervalMs)
        recovery = TakeRecoverySnapshot(*curve);
}

std::vector<uint8_t> TScanCurveBuilder::TakeRecoverySnapshot(TSpCurveZQ735& curve)
{
    FRecoveryTimer.Start();
    TScanRecovery r;
    {
        std::lock_guard g(curve.Mutex);
        const int32_t count = curve.GetCount();
        // An empty curve, or one with no new points since the last write, gives an empty result,
        // and nothing is written.
        if (count < 1 || count == FRecoveryWritten)
            return {};
        // Counting the points here, under the curve's own lock, matches them to the values copied
        // below.
        FRecoveryWritten = count;
        curve.GetInfo(r.Info);
        r.Values.assign(curve.GetData(), curve.GetData() + count);
    }
    r.Started = FRecoveryStarted;
    r.Params = FRecoveryParams;
    return SerializeScanRecovery(r);
}

void TScanCurveBuilder::ShowReading(float v)
{
    int i = 0;
    {
        std::lock_guard g(FCurveLock);
        // A single reading is corrected with the baseline at the index the next point would take,
        // or index 0 when no curve is being built.
        if (TSpCurveZQ735* curve = FCurve.load())
            i = curve->GetCount();
    }
    const float x = FStatus.CurrentWavenumber();
    v = FBaselines.Correct(v, i, x, FStatus.CurrentParams().Mode);
    Post(UM_READING, static_cast<intptr_t>(x * 100.0f), static_cast<intptr_t>(v * 10000.0f));
}
