#include "acquisition/ApparaZQ735.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "acquisition/RememberedParams.h"
#include "fileio/AtomicFile.h"
#include "fileio/RegularFile.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"

namespace {

// Exact float comparison, as the background baseline must match the scan's settings.
bool SameSettings(const TMeasureParams& a, const TMeasureParams& b)
{
    return a.Speed == b.Speed && a.Slit == b.Slit && a.XStart == b.XStart && a.XEnd == b.XEnd;
}

}  // namespace

TApparaZQ735::TApparaZQ735(TMessageSink& sink, TSpGraph735& graph, std::string dataDir)
    : FSink(sink),
      FGraph(graph),
      FDataDir(std::move(dataDir)),
      FBaselines(FDataDir + "/BK100.dat"),
      FPipeline(FStatus),
      FRecords(FStatus.CurrentParams()),
      FBuilder(sink, graph, FStatus, FPipeline, FBaselines, FRecords, FDataDir + "/" + kRecoveryFileName)
{
    SetParams(CurrentParams());
    LoadHundredLine();
}

TApparaZQ735::~TApparaZQ735() = default;

// --- parameters ----------------------------------------------------------------

void TApparaZQ735::SetParams(const TMeasureParams& p)
{
    FStatus.SetParams(p);
    ApplyViewAndBaseline();
    KeepRememberedParams();
}

std::string TApparaZQ735::RememberedParamsPath() const
{
    return FDataDir + "/" + kRememberedParamsFileName;
}

bool TApparaZQ735::RememberParams()
{
    bool restored = false;
    std::vector<uint8_t> bytes;
    // One byte over the size tells a longer file from a whole one.
    if (ReadRegularFile(RememberedParamsPath(), kRememberedParamsFileSize + 1, bytes) == 0) {
        if (std::optional<TMeasureParams> p = ParseRememberedParams(bytes)) {
            p->CurrentX = CurrentParams().CurrentX;
            SetParams(*p);
            FRememberedBytes = std::move(bytes);
            restored = true;
        }
    }
    FRemembering = true;
    KeepRememberedParams();
    return restored;
}

void TApparaZQ735::KeepRememberedParams()
{
    if (!FRemembering || FOperatorParams)
        return;
    TMeasureParams p = CurrentParams();
    // Where the grating stood is no setting (and changes with every move).
    p.CurrentX = 0.0f;
    std::vector<uint8_t> bytes = SerializeRememberedParams(p);
    if (bytes == FRememberedBytes)
        return;
    // A folder that cannot take the file costs only the memory of them.
    if (WriteFileAtomic(RememberedParamsPath(), bytes) == 0)
        FRememberedBytes = std::move(bytes);
}

void TApparaZQ735::ApplyViewAndBaseline()
{
    const TMeasureParams p = CurrentParams();
    if (p.ScanMode == 2) {
        FGraph.SetViewRange(p.XStart, p.XEnd, p.YStart, p.YEnd, 0.0f, 0, static_cast<int>(p.XEnd));
    } else {
        const TPointCounts c = PointsBetween(p.XStart, p.XEnd);
        FGraph.SetViewRange(p.XStart, p.XEnd, p.YStart, p.YEnd, 2000.0f, c.Upper, c.Lower);
    }
    FGraph.CurveChanged();

    if (FBaselines.Background() != nullptr) {
        if (p.Mode != 2 && p.ScanMode != 2 && SameSettings(FBaselines.BackgroundParams(), p)) {
            Post(UM_BASELINE, 1, 1);
        } else {
            SetBaselineCorrection(false);
            Post(UM_BASELINE, 1, 0);
        }
    }
}

void TApparaZQ735::SetRanges(float x1, float x2, float y1, float y2)
{
    FStatus.SetRanges(x1, x2, y1, y2);
    ApplyViewAndBaseline();
    KeepRememberedParams();
}

void TApparaZQ735::ArmHundredScan()
{
    TMeasureParams p = CurrentParams();
    p.Mode = 0;
    // Later scans are divided by this line point for point over wavenumber,
    // so it is always a wavenumber scan, whatever the current method.
    p.ScanMode = 0;
    p.Speed = 0;
    p.Slit = 2;
    p.Response = 2;
    p.XStart = 4000.0f;
    p.XEnd = 400.0f;
    p.YStart = 0.0f;
    p.YEnd = 102.0f;
    // The baseline's settings are the instrument's, not the operator's: the
    // operator's come back when the scan command is over, however it ended,
    // so that the next sample scan does not silently run at the baseline's
    // speed and slit. A second start while one is pending keeps the first.
    if (!FOperatorParams)
        FOperatorParams = CurrentParams();
    SetParams(p);
    FBaselines.ClearNotice();
    FBaselines.ArmHundred();
}

void TApparaZQ735::ArmBackgroundScan()
{
    TMeasureParams p = CurrentParams();
    p.Mode = 0;
    p.ScanMode = 0;
    SetParams(p);
    FBaselines.ArmBackground();
}

bool TApparaZQ735::SetBaselineCorrection(bool on)
{
    return FBaselines.SetCorrection(on, CurrentParams().Mode != 2);
}

void TApparaZQ735::ClearAll()
{
    FGraph.DeleteAllCurves();
    FBuilder.Forget();
    Post(UM_CURVE_LIST, 3, 0);
}

// --- state and motors ----------------------------------------------------------

void TApparaZQ735::SetInstrumentState(int status)
{
    const int shown = FStatus.TakeStatus(status);
    Post(UM_STATE, 0, static_cast<int8_t>(shown));
}

void TApparaZQ735::NotifyTaskStart(int command)
{
    switch (command) {
        case 1:
            Post(UM_STATUS_TEXT, 0, 1);
            break;
        case 2:
            Post(UM_STATUS_TEXT, 0, 3);
            break;
        case 4:
            Post(UM_STATUS_TEXT, 0, 2);
            break;
        case 6:
            Post(UM_STATE, 0, 1);
            break;
        default:
            break;
    }
    Post(UM_BUSY, 0, 0);
}

void TApparaZQ735::NotifyTaskEnd(int /*command*/, int result)
{
    if (result >= 0) {
        Post(UM_BUSY, 0, 1);
        Post(UM_STATUS_TEXT, 0, 0);
    }
}

void TApparaZQ735::ReportReset(int type, int kind, int value)
{
    if (type == 2) {
        // The reset's motor numbers (1 grating, 2 filter, 3 slit, 4 shutter)
        // are not the command set's.
        static constexpr int motorOf[5] = {-1, MotorGrating, MotorFilter, MotorSlit, MotorShutter};
        if (kind >= 1 && kind <= 4) {
            const int motor = motorOf[kind];
            // The grating's steps of the reference run were not shown as wavenumbers.
            Post(UM_POSITION, motor, FStatus.ReferenceFound(motor));
        }
    } else if (type == 3) {
        // Failed (negative, 210) or stopped (211): the motors are not at their
        // references, and the instrument still needs a reset.
        FStatus.ResetEnded(value);
        Post(UM_POSITION, 0, 40000);
    }
    Post(UM_RESET_PROGRESS, (static_cast<intptr_t>(kind) << 16) | type, value);
}

void TApparaZQ735::NotifyParams(int phase)
{
    Post(UM_PARAMS, reinterpret_cast<intptr_t>(FStatus.ParamsAddress()), phase);
}

void TApparaZQ735::PostStatusText(int n)
{
    Post(UM_STATUS_TEXT, 0, n);
}

void TApparaZQ735::PostWait(int phase, int value)
{
    Post(UM_WAIT, phase, value);
}

void TApparaZQ735::AddMotorSteps(int motor, int steps, bool post)
{
    const std::optional<intptr_t> shown = FStatus.AddMotorSteps(motor, steps);
    if (post && shown)
        Post(UM_POSITION, motor, *shown);
}

void TApparaZQ735::CaptureScanView()
{
    FSink.Invoke([this] { FStatus.SetScanView(FGraph.XViewFrom, FGraph.XViewTo); });
}

// --- the end of a scan command ---------------------------------------------------------

bool TApparaZQ735::ScanCommandEnded()
{
    FBaselines.EndPending();
    bool restored = false;
    FSink.Invoke([&] {
        if (!FOperatorParams)
            return;
        TMeasureParams p = *FOperatorParams;
        FOperatorParams.reset();
        // Where the grating stands is the instrument's, not a setting.
        p.CurrentX = CurrentParams().CurrentX;
        SetParams(p);
        restored = true;
    });
    return restored;
}

// --- scan recovery ------------------------------------------------------------------------

std::optional<TScanRecovery> TApparaZQ735::PendingRecovery(std::string* setAside)
{
    if (setAside != nullptr)
        setAside->clear();
    const std::string path = RecoveryPath();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    // The largest file a storable curve gives.
    constexpr size_t MaxBytes = RecoveryValuesOffset + 4 * size_t{kMaxCurvePoints};
    std::vector<uint8_t> bytes;
    std::optional<TScanRecovery> r;
    if (ReadRegularFile(path, MaxBytes, bytes) == 0)
        r = ParseScanRecovery(bytes);
    if (!r) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
        std::string aside = path + ".damaged-" + stamp;
        for (int n = 2; ::access(aside.c_str(), F_OK) == 0 && n < 100; ++n)
            aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            if (setAside != nullptr)
                *setAside = aside;
        } else {
            // Left where it is, it would be offered (and refused) at every start.
            DiscardRecovery();
        }
    }
    return r;
}

int TApparaZQ735::RestoreRecovery(const TScanRecovery& r)
{
    SetParams(r.Params);
    const int slot = FGraph.NewCurve();
    TSpCurveZQ735* curve = FGraph.CurveAt(slot);
    if (slot < 0 || curve == nullptr)
        return -1;
    FGraph.SetCurrent(slot);
    *FRecords.At(slot) = r.Params;
    curve->Load(r.Info, r.Values.data());
    SlotParamsChanged();
    FGraph.CurveChanged();
    Post(UM_CURVE_LIST, 1, slot);
    return slot;
}
