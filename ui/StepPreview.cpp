/*
 * Draws a step's preview as an overlay on the plot. Start installs a painter, and each field
 * change, or a mouse edit through SendAnchors, runs Update. Update copies the slot's curve through
 * the snapshot callback and fills FLineX/FLineY with either the baseline or the step's result.
 * Paint maps those abscissas and values into pixels through the graph's curve on every repaint.
 * FSlot >= 0 marks the preview as active, and Stop and the destructor take the overlay off the
 * plot again.
 */
#include "ui/StepPreview.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "document/ProcessingSteps.h"
#include "plot/SpGraph735.h"
#include "spectra/SpCurveZQ735.h"
#include "ui/DlgProcessStep.h"
#include "ui/PlotWidget.h"

namespace {

// A picked point is under the mouse this many pixels either side of it.
constexpr int PickReach = 5;
const QColor BaselineColor(200, 0, 200);
const QColor ResultColor(230, 120, 0);

}  // namespace

TStepPreview::TStepPreview(TDlgProcessStep& dialog, TGraph graph, TPlotWidget& plot, TSnapshot snapshot,
                           QObject* parent)
    : QObject(parent), FDialog(dialog), FGraph(std::move(graph)), FPlot(plot), FSnapshot(std::move(snapshot))
{
    // Changed also fires while no preview runs; the check keeps a stopped preview from
    // recomputing.
    connect(&FDialog, &TDlgProcessStep::Changed, this, [this] {
        if (Active())
            Update();
    });
}

TStepPreview::~TStepPreview()
{
    // The overlay lambda captures this, so it has to leave the plot before the object does.
    if (Active())
        FPlot.SetOverlay({});
}

void TStepPreview::Start(int slot, bool pick)
{
    // The dialog announces its fields once they are built; the line comes then.
    FSlot = slot;
    FPick = pick;
    // A new run starts with no points, no line and no copied curve, so Paint draws nothing until
    // the dialog's first Changed.
    FDragged = -1;
    FAnchors.clear();
    FLineX.clear();
    FLineY.clear();
    FCurveX.clear();
    FCurveY.clear();
    FPlot.SetOverlay([this](QPainter& p) { Paint(p); });
}

void TStepPreview::Stop()
{
    if (!Active())
        return;
    FSlot = -1;
    FPick = false;
    FDragged = -1;
    FAnchors.clear();
    FLineX.clear();
    FLineY.clear();
    FPlot.SetOverlay({});
}

void TStepPreview::Update()
{
    using K = TProcessStep::TKind;
    FLineX.clear();
    FLineY.clear();
    FBaseline = false;
    FPointsShown = false;
    // Each call takes a fresh copy, so the step below changes only that copy.
    std::vector<TDocCurve> copy = FSnapshot(FSlot);
    if (copy.empty()) {
        FCurveX.clear();
        FCurveY.clear();
        FPlot.update();
        return;
    }
    TDocCurve& curve = copy.front();
    FCurveX = CurveAbscissas(curve);
    FCurveY = CurveValues(curve);
    TProcessStep step;
    std::vector<int> operandSlots;
    std::string error;
    const bool made = FDialog.CurrentStep(step, operandSlots, error);
    const bool baselineDialog = FDialog.Kind() == K::BaselineRubber || FDialog.Kind() == K::BaselinePoints;
    // Points typed in the field are the points; while one is dragged, the
    // mouse's list is, and the field only follows it.
    if (made && step.Kind == K::BaselinePoints && FDragged < 0)
        FAnchors = step.Anchors;
    // In a baseline dialog the picked points are shown unless the fields make a rubber-band step;
    // a points step, or fields that make no step yet, still show them.
    FPointsShown = baselineDialog && !(made && step.Kind == K::BaselineRubber);
    if (made && baselineDialog) {
        std::vector<double> base = StepBaseline(curve, step, error);
        // A baseline of another length than the curve cannot be drawn point for point, so no line
        // is shown then.
        if (base.size() == FCurveX.size()) {
            FLineX = FCurveX;
            FLineY = std::move(base);
            FBaseline = true;
        }
    } else if (made) {
        std::vector<TDocCurve> operands;
        for (int s : operandSlots) {
            std::vector<TDocCurve> c = FSnapshot(s);
            if (c.empty())
                break;
            operands.push_back(std::move(c.front()));
        }
        // Pointers are taken only once operands is complete, since a push_back could move the
        // curves they point to.
        std::vector<const TDocCurve*> pointers;
        for (const TDocCurve& c : operands)
            pointers.push_back(&c);
        // An operand slot that came back empty ended the loop early, and the size check then drops
        // the line; on success the copy holds the step's outcome.
        if (operands.size() == operandSlots.size() && ApplyProcessStep(curve, step, pointers).empty()) {
            FLineX = CurveAbscissas(curve);
            FLineY = CurveValues(curve);
        }
    }
    FPlot.update();
}

TSpCurveZQ735* TStepPreview::Curve() const
{
    TSpGraph735* g = Active() ? FGraph() : nullptr;
    return g != nullptr ? g->CurveAt(FSlot) : nullptr;
}

void TStepPreview::Paint(QPainter& p) const
{
    TSpCurveZQ735* c = Curve();
    if (c == nullptr)
        return;
    const TSpGraph735& g = *FGraph();
    p.setClipRect(QRect(QPoint(g.PlotLeft, g.PlotTop), QPoint(g.PlotRight, g.PlotBottom)));
    if (!FLineX.empty()) {
        QPolygon line;
        line.reserve(static_cast<qsizetype>(FLineX.size()));
        for (size_t i = 0; i < FLineX.size(); ++i)
            line << QPoint(c->PixelOfX(static_cast<float>(FLineX[i])),
                           c->PixelOfY(static_cast<float>(FLineY[i])));
        p.setPen(FBaseline ? QPen(BaselineColor, 2, Qt::DashLine) : QPen(ResultColor, 1));
        p.drawPolyline(line);
    }
    if (!FPointsShown)
        return;
    p.setPen(QPen(BaselineColor, 1));
    p.setBrush(Qt::white);
    for (double a : FAnchors) {
        // Each point is drawn on the curve point nearest to it, so a typed value between abscissas
        // still sits on the curve.
        const int i = Nearest(a);
        if (i < 0)
            continue;
        const int x = c->PixelOfX(static_cast<float>(FCurveX[static_cast<size_t>(i)]));
        const int y = c->PixelOfY(static_cast<float>(FCurveY[static_cast<size_t>(i)]));
        p.drawRect(x - 3, y - 3, 6, 6);
    }
}

int TStepPreview::Nearest(double x) const
{
    int best = -1;
    double gap = 0.0;
    // On a tie the lower index wins, as only a strictly smaller gap replaces it: abscissas 400,
    // 402, 404 and x = 403 give gaps 3, 1, 1 and index 1.
    for (size_t i = 0; i < FCurveX.size(); ++i)
        if (const double d = std::fabs(FCurveX[i] - x); best < 0 || d < gap) {
            best = static_cast<int>(i);
            gap = d;
        }
    return best;
}

int TStepPreview::AnchorAt(int px) const
{
    TSpCurveZQ735* c = Curve();
    int best = -1;
    // Starting at PickReach + 1 admits points up to PickReach pixels away, the nearest winning:
    // points at pixels 100 and 104 with px = 103 give gaps 3 and 1, so index 1.
    int gap = PickReach + 1;
    for (size_t k = 0; c != nullptr && k < FAnchors.size(); ++k)
        if (const int d = std::abs(c->PixelOfX(static_cast<float>(FAnchors[k])) - px); d < gap) {
            best = static_cast<int>(k);
            gap = d;
        }
    return best;
}

void TStepPreview::SendAnchors()
{
    // Kept in the order of the abscissa, as the field lists them; the
    // dragged point is followed by its value.
    const double dragged = FDragged >= 0 ? FAnchors[static_cast<size_t>(FDragged)] : 0.0;
    // The dragged point is found again by its value after sorting: points 500 and 450, the second
    // dragged to 520, sort to 520, 500 and FDragged becomes 0.
    std::sort(FAnchors.begin(), FAnchors.end(), std::greater<>());
    if (FDragged >= 0)
        FDragged = static_cast<int>(std::find(FAnchors.begin(), FAnchors.end(), dragged) - FAnchors.begin());
    FDialog.SetBaselinePoints(FAnchors);
    Update();
}

bool TStepPreview::MousePress(int button, int x, int /*y*/)
{
    TSpCurveZQ735* c = FPick ? Curve() : nullptr;
    // Presses outside the plot's columns, or with no curve, are left to the graph's cursor and
    // zoom.
    if (c == nullptr || FCurveX.empty() || x < FGraph()->PlotLeft || x > FGraph()->PlotRight)
        return false;
    const int hit = AnchorAt(x);
    if (button == TPlotWidget::RightButton) {
        if (hit >= 0) {
            FAnchors.erase(FAnchors.begin() + hit);
            SendAnchors();
        }
        // A right-click inside the plot is taken even when it hits no point.
        return true;
    }
    if (button != TPlotWidget::LeftButton)
        return false;
    if (hit >= 0) {
        FDragged = hit;
        return true;
    }
    // A press away from every point adds one on the nearest curve point and drags it, so one
    // press-and-drag places it.
    const int i = Nearest(c->XAtPixel(x));
    if (i < 0)
        return true;
    FAnchors.push_back(FCurveX[static_cast<size_t>(i)]);
    FDragged = static_cast<int>(FAnchors.size()) - 1;
    SendAnchors();
    return true;
}

bool TStepPreview::MouseMove(int x, int /*y*/)
{
    TSpCurveZQ735* c = FDragged >= 0 ? Curve() : nullptr;
    if (c == nullptr)
        return false;
    const int i = Nearest(c->XAtPixel(x));
    // Only a move onto another curve point is sent, so moves within one point's pixels cause no
    // re-sort or recompute.
    if (i >= 0 && FAnchors[static_cast<size_t>(FDragged)] != FCurveX[static_cast<size_t>(i)]) {
        FAnchors[static_cast<size_t>(FDragged)] = FCurveX[static_cast<size_t>(i)];
        SendAnchors();
    }
    return true;
}

bool TStepPreview::MouseRelease(int /*button*/)
{
    if (FDragged < 0)
        return false;
    // With no drag, Update takes the points from the dialog's field again.
    FDragged = -1;
    return true;
}
