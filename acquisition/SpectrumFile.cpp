// The model's spectrum files and 100 % baseline file: the graph's curves go
// through the document's file codec, which checks a file whole before
// anything here changes, so a damaged file leaves the graph as it was.

#include "document/SpectrumFile.h"

#include <unistd.h>

#include <mutex>
#include <vector>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/ReadingConversion.h"
#include "fileio/AtomicFile.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"

std::vector<TDocCurve> TApparaZQ735::SnapshotCurves(int onlySlot)
{
    std::vector<TDocCurve> curves;
    for (int slot = 0; slot < TSpGraph735::SlotCount; ++slot) {
        TSpCurveZQ735* c = FGraph.CurveAt(slot);
        if (c != nullptr && (onlySlot < 0 || slot == onlySlot))
            curves.push_back(c->Snapshot(FSlotParams[slot]));
    }
    return curves;
}

TDocView TApparaZQ735::GraphView() const
{
    const TGraphView g = FGraph.GetViewRange();
    return {g.XFrom, g.XTo, g.YFrom, g.YTo};
}

int TApparaZQ735::SaveSpectrumFile(const std::string& path, TScanDateTime& date)
{
    const std::vector<TDocCurve> curves = SnapshotCurves();
    std::vector<const TDocCurve*> order;
    for (const TDocCurve& c : curves)
        order.push_back(&c);
    if (WriteSpectrumFile(path, GraphView(), order, date) != 0)
        return -1;
    // What a crash would have cost is now in the operator's own file.
    DiscardRecovery();
    return 0;
}

int TApparaZQ735::OpenSpectrumFile(const std::string& path, TScanDateTime& date)
{
    TSpectrumFileContents file;
    if (const int r = ReadSpectrumFile(path, file); r != OpenOk)
        return r;
    LoadCurves(file.View, file.Curves);
    date = file.Date;
    return OpenOk;
}

void TApparaZQ735::LoadCurves(const TDocView& v, const std::vector<TDocCurve>& curves)
{
    {
        // One repaint for the whole file, when the last curve is in.
        TGraphUpdateHold hold(FGraph);
        ClearAll();
        const float view[4] = {v.XFrom, v.XTo, v.YFrom, v.YTo};
        FGraph.SetViewRect(view);
        // The abscissa changes scale at 2000 cm-1 in a wavenumber scan and
        // nowhere on a time axis, whatever the graph showed before: the
        // curves take the split from the graph.
        const bool timeDrive = !curves.empty() && curves.front().Params.ScanMode == 2;
        FGraph.SetViewRange(v.XFrom, v.XTo, v.YFrom, v.YTo, timeDrive ? 0.0f : 2000.0f, FGraph.Seg1Count,
                            FGraph.Seg2Count);
        for (const TDocCurve& c : curves) {
            TSpCurveZQ735* curve = StartNewCurve();
            const int slot = FGraph.IndexOfCurve(curve);
            if (curve == nullptr || slot < 0)
                break;
            FSlotParams[slot] = c.Params;
            TCurveInfo info = c.Info;
            info.PointCount = c.Count();
            curve->Load(info, c.Values.data());
            Post(UM_CURVE_LIST, 1, slot);
        }
    }
    {
        std::lock_guard g(FCurveLock);
        FCurve = nullptr;
    }
    SlotParamsChanged();
}

std::string TApparaZQ735::HundredLinePath() const
{
    return FDataDir + "/BK100.dat";
}

TSpCurveZQ735* TApparaZQ735::LoadHundredLine()
{
    FHundredNotice.clear();
    std::vector<uint8_t> bytes;
    bool opened = false;
    const int err = ReadSpectrumBytes(HundredLinePath(), bytes, opened);
    // No file at all is a program that has not measured one yet.
    if (!opened && ::access(HundredLinePath().c_str(), F_OK) != 0)
        return FHundred.get();
    const std::string damaged = "100%基线文件 " + HundredLinePath() + " 已损坏，未使用。";
    TDocCurve c;
    if (err != 0 || !ParseHundredLineFile(bytes, c)) {
        FHundredNotice = damaged;
        return FHundred.get();
    }
    // Every reading is divided by these: an infinite one would read 0 %T,
    // a negative one a negative transmittance, a zero or NaN one no
    // correction at all, each without a word.
    if (!HundredValuesUsable(c.Values.data(), c.Count())) {
        FHundredNotice =
            "100%基线文件 " + HundredLinePath() + " 含有无效数值（无穷大、非数或不大于零），未使用。";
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

int TApparaZQ735::SaveHundredLine()
{
    if (!FHundred)
        return 0;
    // A file that cannot be written leaves the one before whole, so the next
    // start divides by the previous baseline, not by half of one.
    return WriteFileAtomic(HundredLinePath(), SerializeHundredLineFile(FHundred->Snapshot(FHundredParams)));
}
