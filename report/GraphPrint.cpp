#include "report/GraphPrint.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"

namespace {

// What the screen shows on a curve besides its data: the marks of the last
// peak search and the read cursor's point labels.
struct TCurveMarks {
    bool ShowPeaks = false, ShowValleys = false;
    uint8_t LabelMode = 0;
    std::vector<int32_t> Peaks, Valleys;
    std::vector<TSpCurveZQ735::TPointLabel> PointLabels;
};

TCurveMarks MarksOf(TSpCurveZQ735& c)
{
    std::lock_guard<TSpMutex> lock(c.Mutex);
    return {c.ShowPeakMarks, c.ShowValleyMarks, c.PeakLabelMode, c.PeakList, c.ValleyList, c.PointLabels};
}

// The print graph's view of a curve of the document: its values and
// descriptor, drawn in the print graph's rectangles, with the screen's marks.
std::unique_ptr<TSpCurveZQ735> PrintViewOf(const TDocCurve& data, TCurveMarks marks, TSpGraph735& owner)
{
    TCurveInfo info = data.Info;
    // The segments take their frame from the descriptor when they are made
    // and keep it: it must be the print graph's, not the screen's.
    info.FrameLeft = owner.FrameLeft;
    info.FrameRight = owner.FrameRight;
    info.FrameTop = owner.FrameTop;
    info.FrameBottom = owner.FrameBottom;
    info.PlotLeft = owner.PlotLeft;
    info.PlotRight = owner.PlotRight;
    info.PlotTop = owner.PlotTop;
    info.PlotBottom = owner.PlotBottom;
    info.SplitPixel = owner.SplitPixel();
    auto view =
        std::make_unique<TSpCurveZQ735>(&owner, info, data.Values.empty() ? nullptr : data.Values.data());
    view->ShowPeakMarks = marks.ShowPeaks;
    view->ShowValleyMarks = marks.ShowValleys;
    view->PeakLabelMode = marks.LabelMode;
    view->PeakList = std::move(marks.Peaks);
    view->ValleyList = std::move(marks.Valleys);
    view->PointLabels = std::move(marks.PointLabels);
    return view;
}

QFont PrintFont(double dpi)
{
    QFont f = SpDefaultFont();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(12.0 * dpi / 96.0))));
    return f;
}

float DevicePixels(float mm, double dpi)
{
    return static_cast<float>(mm * dpi / 25.4);
}

}  // namespace

QFont GraphPrintFont(double dpi)
{
    return PrintFont(dpi);
}

TGraphLayout GraphPrintLayout(int w, int h, double dpi)
{
    // Measured as the graph measures its sample label: on an image painter.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter p(&scratch);
    p.setFont(PrintFont(dpi));
    const QFontMetrics fm = p.fontMetrics();
    return ComputeGraphLayout(w, h, fm.horizontalAdvance(QStringLiteral("000000.00")), fm.height());
}

TPrintLineWidths ClampPrintLineWidths(const TPrintLineWidths& widths)
{
    const TPrintLineWidths defaults;
    auto clamp = [](float mm, float fallback) {
        return std::isfinite(mm) ? std::clamp(mm, kPrintLineMinMm, kPrintLineMaxMm) : fallback;
    };
    return {clamp(widths.CurveMm, defaults.CurveMm), clamp(widths.GridMm, defaults.GridMm)};
}

std::vector<TLabelBox> DrawGraphForPrint(TSpGraph735& screen, QPainter& painter, const QRect& target,
                                         double dpi, const TPrintLineWidths& widths)
{
    if (target.width() <= 0 || target.height() <= 0)
        return {};
    const TPrintLineWidths mm = ClampPrintLineWidths(widths);
    const QFont font = PrintFont(dpi);

    // Set up unseen: the graph draws on every construction and range change,
    // and none of those intermediate pictures may reach the page.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter scratchPainter(&scratch);
    TSpImage surface(screen.OwnerHandle, &scratchPainter, 0, 0, target.width(), target.height());
    surface.GetCanvas()->setFont(font);

    TSpGraph735 graph(screen.OwnerHandle, &surface);
    // A painter that scales down (the print window's small picture of the
    // page) would thin a wide line below one pixel of its image, into a pale
    // grey: there a line keeps at least that pixel.
    const double shrink = std::hypot(painter.deviceTransform().m11(), painter.deviceTransform().m12());
    auto width = [&](float lineMm) {
        const float w = DevicePixels(lineMm, dpi);
        return w * shrink < 1.0 ? 1.0f : w;
    };
    graph.CurveLineWidth = width(mm.CurveMm);
    graph.GridLineWidth = width(mm.GridMm);
    graph.PointLabelStyle = screen.PointLabelStyle;
    graph.BackColor = screen.BackColor;
    graph.FrameColor = screen.FrameColor;
    graph.GridColor = screen.GridColor;
    graph.TextColor = screen.TextColor;
    graph.SetCurveColors(screen.SlotColors.data(), screen.MaxCurves);
    graph.SetShowGrid(screen.ShowGrid);
    graph.SetWavelengthMode(screen.WavelengthMode);
    graph.SetAxisLimits(screen.XLimitMin, screen.XLimitMax, screen.YLimitMin, screen.YLimitMax,
                        screen.SplitX);
    graph.SetViewRange(screen.XViewFrom, screen.XViewTo, screen.YViewFrom, screen.YViewTo, screen.SplitX,
                       screen.Seg1Count, screen.Seg2Count);
    int current = -1;
    for (int slot = 0; slot < TSpGraph735::SlotCount; ++slot) {
        TSpCurveZQ735* c = screen.CurveAt(slot);
        if (c == nullptr)
            continue;
        std::unique_ptr<TSpCurveZQ735> view = PrintViewOf(c->Snapshot(TMeasureParams{}), MarksOf(*c), graph);
        const int s = graph.AddCurve(view.get());
        if (s < 0)
            continue;
        view.release();
        if (slot == screen.CurrentIndex())
            current = s;
    }
    graph.SetCurrent(current);

    painter.save();
    painter.translate(target.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), target.size()), Qt::IntersectClip);
    surface.SetCanvas(&painter);
    painter.setFont(font);
    graph.CurveChanged();
    // The graph and its curves go with the scratch painter, never the page's.
    surface.SetCanvas(&scratchPainter);
    painter.restore();
    std::vector<TLabelBox> boxes;
    for (const TSpCurveOwner::TOwnedLabel& l : graph.LabelBoxes)
        boxes.push_back({l.Box.Left + target.left(), l.Box.Top + target.top(), l.Box.Right + target.left(),
                         l.Box.Bottom + target.top()});
    return boxes;
}
