// The model's spectrum files: the graph's curves go through the document's
// file codec, which checks a file whole before anything here changes, so a
// damaged file leaves the graph as it was.

#include "document/SpectrumFile.h"

#include <mutex>
#include <vector>

#include "acquisition/ApparaZQ735.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"

std::vector<TDocCurve> TApparaZQ735::SnapshotCurves(int onlySlot)
{
    std::vector<TDocCurve> curves;
    for (int slot = 0; slot < TSpGraph735::SlotCount; ++slot) {
        TSpCurveZQ735* c = FGraph.CurveAt(slot);
        if (c != nullptr && (onlySlot < 0 || slot == onlySlot))
            curves.push_back(c->Snapshot(*FRecords.At(slot)));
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
            *FRecords.At(slot) = c.Params;
            TCurveInfo info = c.Info;
            info.PointCount = c.Count();
            curve->Load(info, c.Values.data());
            {
                std::lock_guard lock(curve->Mutex);
                curve->History = c.History;
            }
            Post(UM_CURVE_LIST, 1, slot);
        }
    }
    FBuilder.Forget();
    SlotParamsChanged();
}
