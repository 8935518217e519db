#pragma once
// What a step of "高级处理" would do, drawn over the graph while its dialog
// is open: the baseline a baseline correction would take off, with the
// points it runs through, or the curve any other step would leave (a
// scaled subtraction follows its factor slider). It is worked out on a copy
// of the curve as it is at that moment, each time a field changes, and mapped
// into pixels only when the plot paints, so it follows zooming and never
// touches the curve itself.
//
// Baseline points are picked on the graph: a click adds one on the curve's
// nearest point, a drag moves it along the curve, a right-click removes it.
// The points go into the dialog's field, and points typed there are shown.

#include <QObject>
#include <functional>
#include <vector>

#include "document/SpectrumDocument.h"

class QPainter;
class TDlgProcessStep;
class TPlotWidget;
class TSpCurveZQ735;
class TSpGraph735;

class TStepPreview : public QObject {
    Q_OBJECT
public:
    // The curve of a slot as it is now (empty when the slot is).
    using TSnapshot = std::function<std::vector<TDocCurve>(int slot)>;

    // The graph as it is now: null while the window has none.
    using TGraph = std::function<TSpGraph735*()>;

    TStepPreview(TDlgProcessStep& dialog, TGraph graph, TPlotWidget& plot, TSnapshot snapshot,
                 QObject* parent = nullptr);
    ~TStepPreview() override;

    // Shows what the dialog's step would do to the curve in `slot`; `pick`
    // lets the mouse place baseline points on the graph.
    void Start(int slot, bool pick);
    void Stop();
    bool Active() const { return FSlot >= 0; }

    // The plot's mouse, in picture pixels. True when the preview took it
    // (the graph's own cursor and zoom then leave it alone).
    bool MousePress(int button, int x, int y);
    bool MouseMove(int x, int y);
    bool MouseRelease(int button);

    // Recomputes from the dialog's fields and the curve.
    void Update();

    // What is shown, for the tests: abscissas and values of the line (empty
    // when the fields make no step the curve takes), whether it is a
    // baseline, and the picked points.
    const std::vector<double>& LineX() const { return FLineX; }
    const std::vector<double>& LineY() const { return FLineY; }
    bool ShowsBaseline() const { return FBaseline; }
    const std::vector<double>& Anchors() const { return FAnchors; }

private:
    void Paint(QPainter& p) const;
    // The curve's point nearest to abscissa x: index, or -1.
    int Nearest(double x) const;
    // The picked point under pixel column px, or -1.
    int AnchorAt(int px) const;
    void SendAnchors();

    TDlgProcessStep& FDialog;
    TGraph FGraph;
    // The curve the preview is for, on the graph (null when gone).
    TSpCurveZQ735* Curve() const;
    TPlotWidget& FPlot;
    TSnapshot FSnapshot;
    int FSlot = -1;
    bool FPick = false;
    int FDragged = -1;
    std::vector<double> FCurveX, FCurveY;  // the curve as last copied
    std::vector<double> FLineX, FLineY;
    bool FBaseline = false;
    bool FPointsShown = false;
    std::vector<double> FAnchors;
};
