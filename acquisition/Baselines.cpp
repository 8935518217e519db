#include "acquisition/Baselines.h"

#include <unistd.h>

#include "acquisition/ReadingConversion.h"
#include "document/SpectrumFile.h"
#include "fileio/AtomicFile.h"
#include "spectra/SpCurveZQ735.h"

TBaselines::TBaselines(std::string hundredPath) : FHundredPath(std::move(hundredPath)) {}

TBaselines::~TBaselines() = default;

TSpCurveZQ735* TBaselines::LoadHundredLine()
{
    FNotice.clear();
    std::vector<uint8_t> bytes;
    bool opened = false;
    const int err = ReadSpectrumBytes(FHundredPath, bytes, opened);
    // No file at all is a program that has not measured one yet.
    if (!opened && ::access(FHundredPath.c_str(), F_OK) != 0)
        return FHundred.get();
    TDocCurve c;
    if (err != 0 || !ParseHundredLineFile(bytes, c)) {
        FNotice = "100%基线文件 " + FHundredPath + " 已损坏，未使用。";
        return FHundred.get();
    }
    // Every reading is divided by these: an infinite one would read 0 %T,
    // a negative one a negative transmittance, a zero or NaN one no
    // correction at all, each without a word.
    if (!HundredValuesUsable(c.Values.data(), c.Count())) {
        FNotice = "100%基线文件 " + FHundredPath + " 含有无效数值（无穷大、非数或不大于零），未使用。";
        return FHundred.get();
    }
    // Only a whole file replaces the record: a damaged one keeps the baseline
    // and its record together.
    FHundredParams = c.Params;
    if (!FHundred)
        FHundred = std::make_unique<TSpCurveZQ735>(nullptr, c.Info);
    FHundred->Load(c.Info, c.Values.data());
    return FHundred.get();
}

int TBaselines::SaveHundredLine()
{
    if (!FHundred)
        return 0;
    // A file that cannot be written leaves the one before whole, so the next
    // start divides by the previous baseline, not by half of one.
    return WriteFileAtomic(FHundredPath, SerializeHundredLineFile(FHundred->Snapshot(FHundredParams)));
}

bool TBaselines::SetCorrection(bool on, bool allowed)
{
    const bool v = on && FBackground != nullptr && allowed;
    FCorrection = v;
    return v;
}

TBaselines::TFinished TBaselines::FinishScan(TSpCurveZQ735& curve, const TMeasureParams& params,
                                             bool reachedEnd)
{
    TFinished done;
    auto copyInto = [&](std::unique_ptr<TSpCurveZQ735>& line, TMeasureParams& lineParams) {
        lineParams = params;
        TCurveInfo info{};
        curve.GetInfo(info);
        if (!line)
            line = std::make_unique<TSpCurveZQ735>(nullptr, info);
        line->Load(info, curve.GetData());
    };
    if (FHundredPending && reachedEnd) {
        // Every later reading is divided by this line: a point at or below
        // zero (a blocked beam, a fault) would turn them into nonsense
        // without a word.
        if (!HundredValuesUsable(curve.GetData(), curve.GetCount())) {
            FNotice = "100%基线含有不大于零或无效的数值，未存储，仍使用原来的基线。";
        } else {
            copyInto(FHundred, FHundredParams);
            ++FHundredStored;
            // The new line is measured and in force; only the next start
            // would not have it.
            if (SaveHundredLine() != 0)
                FNotice = "无法存储文件 " + FHundredPath + "，新的100%基线只在本次运行中使用。";
            else
                done.HundredStored = true;
        }
        done.Notice = FNotice;
    }
    if (FBackPending && reachedEnd) {
        copyInto(FBackground, FBackParams);
        ++FBackStored;
        done.BackgroundStored = true;
    }
    // A baseline scan ends here either way: a stopped one leaves the stored
    // line as it was and is an ordinary curve from now on.
    EndPending();
    return done;
}

float TBaselines::Correct(float y, int index, float hundredX, uint8_t mode) const
{
    // The lines are wavenumber curves: they are read on their own wavenumber
    // axis even while slot 0 holds a time drive, whose time axis the
    // curves' ordinary mappings would follow.
    if (FHundred && mode != 2 && !FHundredPending) {
        float r = 100.0f;
        FHundred->ValueAtWavenumber(hundredX, r);
        y = CorrectByBaseline(y, r, mode);
    }
    if (FCorrection && FBackground && !FBackPending && !FHundredPending) {
        float r = 100.0f;
        FBackground->ValueAtWavenumber(FBackground->WavenumberAtIndex(index), r);
        y = CorrectByBaseline(y, r, mode);
    }
    return y;
}
