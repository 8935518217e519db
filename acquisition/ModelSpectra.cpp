/*
 * Loads spectra read from open-format files into the graph's free slots. It first counts the empty
 * slots, so that CurvesOfSpectra can refuse a set that would not fit. Each resulting curve then
 * gets a new slot, that slot's measurement record, and its titles, range and points. The window
 * hears of each added slot through UM_CURVE_LIST, and the graph is told once, at the end, that its
 * curves changed. The function runs on the window thread, so it touches the graph and records
 * directly instead of going through Invoke.
 */
#include "acquisition/ModelSpectra.h"

#include <mutex>

#include "acquisition/ApparaZQ735.h"
#include "formats/SpectrumCurves.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"

bool AddSpectraToModel(TApparaZQ735& model, const std::vector<TSpectrum>& spectra, std::string& error,
                       std::vector<int>* addedSlots)
{
    TSpGraph735& g = model.Graph();
    int free = 0;
    for (int i = 0; i < TSpGraph735::SlotCount; ++i)
        free += g.CurveAt(i) == nullptr ? 1 : 0;
    std::vector<TDocCurve> curves;
    if (!CurvesOfSpectra(spectra, free, curves, error))
        return false;
    for (const TDocCurve& c : curves) {
        const TCurveInfo& i = c.Info;
        const TMeasureParams& p = c.Params;
        // Only the first curve added to an empty graph sets the view. Later curves, and curves
        // added to a graph that already holds one, keep the view as it is.
        if (g.FirstCurve() == nullptr) {
            // A time drive has no split abscissa: split 0, no upper points, and all Seg2Count
            // points in the lower part. A wavenumber scan asks the model how many points fall
            // above and below the split between its two ends.
            if (p.ScanMode == 2) {
                g.SetViewRange(i.XDataFrom, i.XDataTo, p.YStart, p.YEnd, 0.0f, 0, i.Seg2Count);
            } else {
                const TPointCounts n = model.PointsBetween(i.XDataFrom, i.XDataTo);
                g.SetViewRange(i.XDataFrom, i.XDataTo, p.YStart, p.YEnd, i.SplitX, n.Upper, n.Lower);
            }
        }
        const int slot = g.NewCurve();
        TSpCurveZQ735* curve = g.CurveAt(slot);
        if (curve == nullptr) {
            error = "no free curve slot";
            return false;
        }
        *model.ParamsOfSlot(slot) = p;
        {
            // The graph's own record of a new curve (its colour, rectangles
            // and limits), sized for this spectrum.
            std::lock_guard lock(curve->Mutex);
            std::copy(std::begin(i.Name), std::end(i.Name), curve->Info.Name);
            std::copy(std::begin(i.XTitle), std::end(i.XTitle), curve->Info.XTitle);
            std::copy(std::begin(i.XUnit), std::end(i.XUnit), curve->Info.XUnit);
            std::copy(std::begin(i.YTitle), std::end(i.YTitle), curve->Info.YTitle);
            std::copy(std::begin(i.YUnit), std::end(i.YUnit), curve->Info.YUnit);
            curve->SetScanRange(i.XDataFrom, i.XDataTo, p.YStart, p.YEnd, i.SplitX, i.Seg1Count, i.Seg2Count);
            curve->AppendData(c.Values.data(), c.Count());
            curve->History = c.History;
        }
        // Each added curve becomes current in turn, so the last one added is current when the loop
        // ends.
        g.SetCurrent(slot);
        model.SlotParamsChanged();
        model.Sink().Post(UM_CURVE_LIST, 1, slot);
        if (addedSlots != nullptr)
            addedSlots->push_back(slot);
    }
    g.CurveChanged();
    return true;
}
