/*
 * Runs the spectrum graph: it owns up to SlotCount curves in fixed slots, keeps the current curve
 * and an iteration position, and draws the frame, grid, labels and cursor read-out on a TSpImage.
 * Range setters clamp their input, recompute the cached split pixel, push the new values to every
 * curve and then call CurveChanged. CurveChanged repaints the frame and then each curve, unless a
 * BeginUpdate hold defers the repaint to the matching EndUpdate. Slot changes assert that they run
 * on the thread that built the graph.
 */
#include "plot/SpGraph735.h"

#include <QFontMetrics>
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "document/CurveSplit.h"
#include "spectra/SpCurveZQ735.h"
#include "text/GbkText.h"

namespace {

constexpr uint32_t White = SpRgb(255, 255, 255);
constexpr uint32_t Black = SpRgb(0, 0, 0);
constexpr uint32_t Blue = SpRgb(0, 0, 255);
constexpr uint32_t GridGrey = SpRgb(128, 128, 128);

// Output longer than 63 characters is cut off by snprintf.
std::string Format(const char* fmt, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

// The thread that constructs the graph becomes the only one allowed to change its slots, as
// checked by OnHomeThread.
TSpGraph735::TSpGraph735(void* window, TSpImage* image) : HomeThread(std::this_thread::get_id())
{
    OwnerHandle = window;
    Image = image;
    // 1.
    CursorMode = false;
    ShowGrid = true;
    MaxCurves = SlotCount;
    CurveCount = 0;
    BackColor = White;
    TextColor = static_cast<int32_t>(Black);
    GridColor = static_cast<int32_t>(Black);
    FrameColor = Black;
    // 2.
    XLimitMin = 0.0f;
    XLimitMax = 20000.0f;
    YLimitMin = -4095.0f;
    YLimitMax = 4095.0f;
    // The default view equals the default limits, so nothing is clamped until a range is set.
    XViewFrom = 0.0f;
    XViewTo = 20000.0f;
    YViewFrom = -4095.0f;
    YViewTo = 4095.0f;
    SplitX = 2000.0f;
    // 3.
    ComputeLayout();
    Seg1Count = 2;
    Seg2Count = 99;
    // 4.
    SlotColors.fill(Blue);
    // -1 means no current curve: CurveAt(-1) returns null, so input handlers then ignore events.
    Current = -1;
    IterPos = 0;
    // 5.
    DrawFrame();
    // This runs after ComputeLayout because the template copies the plot and frame geometry.
    RefreshTemplate();
}

TSpGraph735::~TSpGraph735()
{
    // No repaint here: the surface may be on its way out too.
    FreeCurves();
}

// Slots are emptied without calling CurveDeleting.
void TSpGraph735::FreeCurves()
{
    for (auto& c : Curves)
        c.reset();
    CurveCount = 0;
    Current = -1;
}

// --- geometry --------------------------------------------------------------

void TSpGraph735::ComputeLayout()
{
    // The width of a sample number label sizes the margins that the layout leaves for axis labels.
    QSize label = Image ? Image->TextExtent("000000.00") : QSize();
    LabelExtent = {label.width(), label.height()};
    const TGraphLayout l = ComputeGraphLayout(Image ? Image->Width() : 0, Image ? Image->Height() : 0,
                                              LabelExtent.W, LabelExtent.H);
    FrameLeft = l.FrameLeft;
    FrameRight = l.FrameRight;
    FrameTop = l.FrameTop;
    FrameBottom = l.FrameBottom;
    PlotLeft = l.PlotLeft;
    PlotRight = l.PlotRight;
    PlotTop = l.PlotTop;
    PlotBottom = l.PlotBottom;
    ReadoutX = l.ReadoutX;
    ReadoutY = l.ReadoutY;
    // The split pixel depends on PlotLeft and PlotRight, so it is recomputed after every layout
    // change.
    SplitPixelCache = SplitPixel();
}

int32_t TSpGraph735::SplitPixel() const
{
    return GraphSplitPixel(SplitX, XViewFrom, XViewTo, PlotLeft, PlotRight);
}

void TSpGraph735::RefreshTemplate()
{
    TCurveInfo& t = Template;
    // The template is zeroed first, so no field set for an earlier curve carries over to the next.
    t = ZeroCurveInfo();
    SetGbkField(t.Name, "未命名");
    SetGbkField(t.XTitle, "波数");
    SetGbkField(t.YTitle, "透过率");
    SetGbkField(t.XUnit, "cm-1");
    SetGbkField(t.YUnit, "%");
    t.PointCount = 0;
    // Capacity follows the segment counts at call time, so curves made after SetViewRange get
    // capacity for its seg1 and seg2.
    t.Capacity = CurveCapacity(Seg1Count, Seg2Count);
    t.Reserved1 = 0;
    t.Reserved2 = std::bit_cast<int32_t>(4095.0f);
    t.XLimitMin = XLimitMin;
    t.XLimitMax = XLimitMax;
    t.YLimitMin = YLimitMin;
    t.YLimitMax = YLimitMax;
    // A new curve's data range starts equal to the view.
    t.XViewFrom = t.XDataFrom = XViewFrom;
    t.XViewTo = t.XDataTo = XViewTo;
    t.YViewFrom = t.YDataFrom = YViewFrom;
    t.YViewTo = t.YDataTo = YViewTo;
    t.Color = Blue;
    t.Data = 0;
    t.PlotLeft = PlotLeft;
    t.PlotRight = PlotRight;
    t.PlotTop = PlotTop;
    t.PlotBottom = PlotBottom;
    t.FrameLeft = FrameLeft;
    t.FrameRight = FrameRight;
    t.FrameTop = FrameTop;
    t.FrameBottom = FrameBottom;
    // The view may have moved since the split pixel was last cached, so it is refreshed here.
    SplitPixelCache = SplitPixel();
    t.SplitPixel = SplitPixelCache;
    t.SplitX = SplitX;
    t.Seg1Count = Seg1Count;
    t.Seg2Count = Seg2Count;
}

void TSpGraph735::SetAxisLimits(float xMin, float xMax, float yMin, float yMax, float splitX)
{
    // Swapped arguments are accepted: (4000, 400) gives limits 400 to 4000.
    XLimitMin = std::min(xMin, xMax);
    XLimitMax = std::max(xMin, xMax);
    YLimitMin = std::min(yMin, yMax);
    YLimitMax = std::max(yMin, yMax);
    SplitX = ClampTo(splitX, XLimitMin, XLimitMax);
    SplitPixelCache = SplitPixel();
    for (auto& c : Curves)
        if (c)
            c->SetLimits(xMin, xMax, yMin, yMax, SplitPixelCache);
    // Every curve is repainted after the new limits are pushed.
    CurveChanged();
}

void TSpGraph735::SetViewRange(float xFrom, float xTo, float yFrom, float yTo, float splitX, int32_t seg1,
                               int32_t seg2)
{
    // Each value is clamped on its own: with limits 400 to 4000, from 5000 and to 300 give a view
    // of 4000 to 400.
    XViewFrom = ClampTo(xFrom, XLimitMin, XLimitMax);
    XViewTo = ClampTo(xTo, XLimitMin, XLimitMax);
    YViewFrom = ClampTo(yFrom, YLimitMin, YLimitMax);
    YViewTo = ClampTo(yTo, YLimitMin, YLimitMax);
    SplitX = ClampTo(splitX, XLimitMin, XLimitMax);
    // Negative segment counts become 0.
    Seg1Count = std::max(seg1, 0);
    Seg2Count = std::max(seg2, 0);
    SplitPixelCache = SplitPixel();
    for (auto& c : Curves)
        if (c)
            c->SetView(XViewFrom, XViewTo, YViewFrom, YViewTo, SplitPixelCache);
    CurveChanged();
    // ViewChanged runs after the repaint, or after the repaint has been noted while updates are
    // held.
    if (ViewChanged)
        ViewChanged();
}

void TSpGraph735::SetYRange(float yFrom, float yTo)
{
    // Only the y range changes; the x view, split and segment counts are passed back unchanged.
    SetViewRange(XViewFrom, XViewTo, yFrom, yTo, SplitX, Seg1Count, Seg2Count);
}

void TSpGraph735::SetViewRect(const float view[4])
{
    XViewFrom = view[0];
    XViewTo = view[1];
    YViewFrom = view[2];
    YViewTo = view[3];
    // The split is taken from Template, i.e. the value captured at the last RefreshTemplate, and
    // SetViewRange overwrites the four fields just set with clamped values.
    SetViewRange(view[0], view[1], view[2], view[3], Template.SplitX, Seg1Count, Seg2Count);
}

TGraphView TSpGraph735::GetViewRange() const
{
    return {XViewFrom, XViewTo, YViewFrom, YViewTo, CurveCount};
}

void TSpGraph735::GetViewRange(void* dst) const
{
    const TGraphView v = GetViewRange();
    // dst must hold at least sizeof(TGraphView), 20 bytes.
    std::memcpy(dst, &v, sizeof v);
}

void TSpGraph735::SetCurveColors(const uint32_t* colors, int n)
{
    if (colors == nullptr || n <= 0)
        return;
    // At most MaxCurves colours are copied and the remaining slots keep theirs; NewCurve reads
    // them when it creates a curve.
    const int count = std::min(n, MaxCurves);
    std::copy(colors, colors + count, SlotColors.begin());
}

// --- slots -------------------------------------------------------------------

int TSpGraph735::FreeSlot() const
{
    // A full table fails at once; otherwise the lowest empty slot wins.
    if (CurveCount >= MaxCurves)
        return -1;
    for (int i = 0; i < MaxCurves; ++i)
        if (!Curves[static_cast<size_t>(i)])
            return i;
    return -1;
}

int TSpGraph735::NewCurve()
{
    assert(OnHomeThread());
    const int s = FreeSlot();
    if (s < 0)
        return s;
    // The template is refreshed so the new curve starts from the graph's current geometry and
    // ranges.
    RefreshTemplate();
    Template.Color = SlotColors[static_cast<size_t>(s)];
    auto curve = std::make_unique<TSpCurveZQ735>(this, Template);
    const int r = AddCurve(curve.get());
    // The unique_ptr frees the curve if AddCurve fails; on success the slot owns it, so ownership
    // is released here.
    if (r >= 0)
        curve.release();
    return r;
}

void TSpGraph735::PushGeometry(TSpCurveZQ735* curve)
{
    // Every setter receives the same cached split pixel, which the caller refreshes beforehand.
    curve->SetAxisFrame(FrameLeft, FrameRight, FrameTop, FrameBottom, SplitPixelCache);
    curve->SetPlotRect(PlotLeft, PlotRight, PlotTop, PlotBottom, SplitPixelCache);
    curve->SetLimits(XLimitMin, XLimitMax, YLimitMin, YLimitMax, SplitPixelCache);
    curve->SetView(XViewFrom, XViewTo, YViewFrom, YViewTo, SplitPixelCache);
}

int TSpGraph735::AddCurve(TSpCurveZQ735* curve)
{
    assert(OnHomeThread());
    if (curve == nullptr)
        return -1;
    // A curve already in a slot stays there: owning it twice would free it twice.
    if (const int in = IndexOfCurve(curve); in >= 0)
        return in;
    const int s = FreeSlot();
    if (s < 0)
        return s;
    Curves[static_cast<size_t>(s)].reset(curve);
    ++CurveCount;
    // The first curve added to an empty graph becomes current.
    if (Current < 0)
        SetCurrent(s);
    SplitPixelCache = SplitPixel();
    PushGeometry(curve);
    return s;
}

int TSpGraph735::AddCurveAt(int slot, TSpCurveZQ735* curve)
{
    assert(OnHomeThread());
    // On any rejection the caller still owns the curve.
    if (curve == nullptr || slot < 0 || slot >= MaxCurves || Curves[static_cast<size_t>(slot)] ||
        IndexOfCurve(curve) >= 0)
        return -1;
    Curves[static_cast<size_t>(slot)].reset(curve);
    ++CurveCount;
    if (Current < 0)
        SetCurrent(slot);
    SplitPixelCache = SplitPixel();
    PushGeometry(curve);
    return slot;
}

int TSpGraph735::AttachCurve(TSpCurveZQ735* curve)
{
    const int s = AddCurve(curve);
    // AddCurve has already pushed the geometry; the push is repeated here, also when the curve was
    // already in a slot.
    if (s >= 0)
        PushGeometry(curve);
    return s;
}

void TSpGraph735::DeleteCurve(int slot)
{
    assert(OnHomeThread());
    if (slot < 0 || slot >= MaxCurves || !Curves[static_cast<size_t>(slot)])
        return;
    // The callback sees the curve while it is still in its slot and alive.
    if (CurveDeleting)
        CurveDeleting(Curves[static_cast<size_t>(slot)].get());
    Curves[static_cast<size_t>(slot)].reset();
    --CurveCount;
    // The slot is emptied first, so SetCurrent finds no previous curve there and never touches the
    // freed one. Current then moves to the lowest occupied slot, even when another slot was
    // deleted, and FirstCurve resets IterPos.
    if (TSpCurveZQ735* first = FirstCurve())
        SetCurrent(IndexOfCurve(first));
    else
        Current = -1;
}

void TSpGraph735::DeleteAllCurves()
{
    // DeleteCurve does not repaint, so the graph is repainted once after all slots are emptied.
    for (int i = 0; i < MaxCurves; ++i)
        if (Curves[static_cast<size_t>(i)])
            DeleteCurve(i);
    CurveChanged();
}

TSpCurveZQ735* TSpGraph735::CurveAt(int slot) const
{
    if (slot < 0 || slot >= MaxCurves)
        return nullptr;
    return Curves[static_cast<size_t>(slot)].get();
}

int TSpGraph735::IndexOfCurve(const TSpCurveZQ735* curve) const
{
    if (curve == nullptr)
        return -1;
    for (int i = 0; i < MaxCurves; ++i)
        if (Curves[static_cast<size_t>(i)].get() == curve)
            return i;
    return -1;
}

TSpCurveZQ735* TSpGraph735::FirstCurve()
{
    for (int i = 0; i < MaxCurves; ++i) {
        if (Curves[static_cast<size_t>(i)]) {
            // NextCurve continues from this position.
            IterPos = i;
            return Curves[static_cast<size_t>(i)].get();
        }
    }
    return nullptr;
}

TSpCurveZQ735* TSpGraph735::NextCurve()
{
    // The scan starts after the last slot returned, so a curve added into a lower slot during a
    // walk is skipped.
    for (int i = std::max(IterPos + 1, 0); i < MaxCurves; ++i) {
        if (Curves[static_cast<size_t>(i)]) {
            IterPos = i;
            return Curves[static_cast<size_t>(i)].get();
        }
    }
    return nullptr;
}

int TSpGraph735::SetCurrent(int slot)
{
    TSpCurveZQ735* next = CurveAt(slot);
    // An empty or out-of-range slot leaves the current curve unchanged.
    if (next == nullptr)
        return Current;
    if (TSpCurveZQ735* prev = CurveAt(Current))
        prev->ShowCursor(false);
    Current = slot;
    // The previous curve's cursor is always hidden; the new one's is shown only in cursor mode.
    if (CursorMode)
        next->ShowCursor(CursorMode);
    return Current;
}

int TSpGraph735::SetCursorMode(bool on)
{
    // With no current curve the mode stays as it was; with an empty current slot the mode is still
    // stored and -2 is returned.
    if (Current < 0 || Current >= MaxCurves)
        return -1;
    CursorMode = on;
    TSpCurveZQ735* c = CurveAt(Current);
    if (c == nullptr)
        return -2;
    return c->ShowCursor(on);
}

// --- input -------------------------------------------------------------------

void TSpGraph735::MouseMove(int a, int button, int x, int y)
{
    (void)a, (void)button, (void)y;
    // Only the x position reaches the curve.
    if (TSpCurveZQ735* c = CurrentCurve())
        c->OnMouseMove(x);
}

void TSpGraph735::MouseDown(int a, int button, int x, int y)
{
    (void)a, (void)y;
    if (TSpCurveZQ735* c = CurrentCurve())
        c->OnMouseDown(button, x);
}

void TSpGraph735::MouseUp(int a, int button, int x, int y)
{
    (void)a, (void)x, (void)y;
    if (TSpCurveZQ735* c = CurrentCurve())
        c->OnMouseUp(button);
}

void TSpGraph735::KeyDown(int& key, int a)
{
    (void)a;
    if (TSpCurveZQ735* c = CurrentCurve())
        c->OnKeyDown(key);
}

// --- drawing -------------------------------------------------------------------

void TSpGraph735::CurveChanged()
{
    // While updates are held, the repaint is only noted.
    if (FUpdateHold > 0) {
        FRepaintDue = true;
        return;
    }
    DrawFrame();
    // Every label is placed anew, curve after curve.
    LabelBoxes.clear();
    // Twenty full curves are some 50 000 lines over the whole picture.
    TSpLineBatch lines(Image);
    // Curves paint in slot order, so higher slots draw over lower ones.
    for (auto& c : Curves)
        if (c)
            c->Paint();
}

void TSpGraph735::EndUpdate()
{
    // Only the outermost EndUpdate repaints, and only if CurveChanged was called in between:
    // Begin, Begin, three changes, End, End gives one repaint. An EndUpdate without a BeginUpdate
    // does nothing.
    if (FUpdateHold > 0 && --FUpdateHold == 0 && FRepaintDue) {
        FRepaintDue = false;
        CurveChanged();
    }
}

TAxisPlan TSpGraph735::PlanAxes()
{
    TAxisGeometry g;
    g.FrameLeft = FrameLeft;
    g.FrameRight = FrameRight;
    g.FrameTop = FrameTop;
    g.FrameBottom = FrameBottom;
    g.PlotLeft = PlotLeft;
    g.PlotRight = PlotRight;
    g.PlotTop = PlotTop;
    g.PlotBottom = PlotBottom;
    g.SplitPixel = SplitPixelCache;
    g.SplitX = SplitX;
    g.XFrom = XViewFrom;
    g.XTo = XViewTo;
    g.YFrom = YViewFrom;
    g.YTo = YViewTo;

    QFont regular = SpDefaultFont();
    const QPaintDevice* device = nullptr;
    // Metrics are taken on the canvas's device when there is one, so label sizes match the
    // surface's resolution.
    if (Image != nullptr && Image->GetCanvas() != nullptr) {
        regular = Image->GetCanvas()->font();
        device = Image->GetCanvas()->device();
    }
    regular.setBold(false);
    QFont bold = regular;
    bold.setBold(true);
    const QFontMetrics boldMetrics = device ? QFontMetrics(bold, device) : QFontMetrics(bold);
    const QFontMetrics regularMetrics = device ? QFontMetrics(regular, device) : QFontMetrics(regular);
    // The closures hold references to the local metrics, so they are valid only during the
    // PlanGraphAxes call.
    auto measure = [](const QFontMetrics& m) {
        return [&m](const std::string& text) {
            return TTextExtent{m.horizontalAdvance(QString::fromStdString(text)), m.height()};
        };
    };
    return PlanGraphAxes(g, ShowGrid, measure(boldMetrics), measure(regularMetrics));
}

void TSpGraph735::DrawFrame()
{
    if (Image == nullptr)
        return;
    TSpImage& im = *Image;
    // The split pixel is refreshed before planning, because the plan and the split line both read
    // it.
    SplitPixelCache = SplitPixel();
    const TAxisPlan plan = PlanAxes();

    // Background.
    im.SetPenStyle(SpPenSolid);
    im.SetPenColor(BackColor);
    im.Rectangle(0, 0, im.Width() - 1, im.Height() - 1);
    // Frame, plot edges and grid in the grid's width: on paper thinner
    // than the curves, which stand out from them.
    const float width = im.PenWidth();
    // The caller's pen width is saved above and restored at the end.
    im.SetPenWidth(GridLineWidth);

    // Frame.
    im.SetPenColor(FrameColor);
    im.MoveTo(FrameLeft, FrameTop);
    im.LineTo(FrameLeft, FrameBottom);
    im.LineTo(FrameRight, FrameBottom);
    im.LineTo(FrameRight, FrameTop);
    im.LineTo(FrameLeft, FrameTop);

    // Dotted plot edges and split line.
    im.SetPenStyle(SpPenDot);
    im.SetPenColor(static_cast<uint32_t>(GridColor));
    im.MoveTo(PlotLeft, PlotTop);
    im.LineTo(PlotRight, PlotTop);
    im.MoveTo(PlotLeft, PlotBottom);
    im.LineTo(PlotRight, PlotBottom);
    // The split line is drawn only strictly inside the plot area.
    if (PlotLeft < SplitPixelCache && SplitPixelCache < PlotRight) {
        im.MoveTo(SplitPixelCache, PlotTop);
        im.LineTo(SplitPixelCache, PlotBottom);
    }

    // Bold end labels.
    im.SetPenStyle(SpPenSolid);
    im.SetPenColor(static_cast<uint32_t>(TextColor));
    im.SetFontBold(true);
    for (const TAxisLabel& l : plan.Ends)
        im.DrawNumber(l.X, l.Y, l.Value);

    // Grid with its labels, regular style.
    im.SetPenStyle(SpPenDot);
    im.SetPenColor(GridGrey);
    im.SetFontBold(false);
    for (const TAxisLabel& l : plan.Grid) {
        // A vertical label marks an x gridline at column Line; otherwise Line is a y row.
        if (l.Vertical) {
            im.MoveTo(l.Line, PlotTop);
            im.LineTo(l.Line, PlotBottom);
        } else {
            im.MoveTo(PlotLeft, l.Line);
            im.LineTo(PlotRight, l.Line);
        }
        im.DrawNumber(l.X, l.Y, l.Value);
    }
    im.SetPenWidth(width);
}

std::string TSpGraph735::ReadoutText(const TSpCurveZQ735& curve, float x, float value) const
{
    std::string text;
    if (WavelengthMode) {
        // 10000 / wavenumber in cm-1 is the wavelength in micrometres.
        const double um = std::fabs(x) < 1e-7f ? 0.0 : 10000.0 / static_cast<double>(x);
        text = "波长" + Format("% 4.2f ", um) + "μm";
    } else {
        // Titles and units are stored as GBK fields and converted to UTF-8 for drawing.
        text = GbkFieldToUtf8(curve.Info.XTitle) + Format("% 4.2f ", static_cast<double>(x)) +
               GbkFieldToUtf8(curve.Info.XUnit);
    }
    text += "  ";
    text += GbkFieldToUtf8(curve.Info.YTitle) + Format("% 4.4f ", static_cast<double>(value)) +
            GbkFieldToUtf8(curve.Info.YUnit);
    return text;
}

void TSpGraph735::CursorChanged(TSpCurveZQ735* curve, int index, float x, float value)
{
    (void)index;
    if (Image == nullptr)
        return;
    TSpImage& im = *Image;
    // The angle is reset so the read-out is drawn horizontally.
    if (im.TextAngle() != 0)
        im.SetTextAngle(0);

    // Blank the previous read-out: as many spaces as it had bytes, and at
    // least as wide as it was drawn.
    const std::string blanks(static_cast<size_t>(std::max(ReadoutLength, 0)), ' ');
    const QSize blankSize = im.TextExtent(blanks);
    const int32_t blankWidth = std::max(blankSize.width(), ReadoutWidth);
    if (blankWidth > 0) {
        // Pen colour and style are saved, the blanking rectangle is drawn in the brush colour, and
        // both are then restored.
        const uint32_t pen = im.PenColor();
        const int style = im.PenStyle();
        im.SetPenStyle(SpPenSolid);
        im.SetPenColor(im.BrushColor());
        im.Rectangle(ReadoutX, ReadoutY, ReadoutX + blankWidth, ReadoutY + blankSize.height());
        im.SetPenColor(pen);
        im.SetPenStyle(style);
    }
    // With a null curve the read-out stays blank; ReadoutLength keeps the old text's length.
    ReadoutWidth = 0;
    if (curve == nullptr)
        return;

    std::string text;
    {
        // The curve's lock is held while its Info is read, because the acquisition thread appends
        // under the same lock; drawing happens after release.
        std::lock_guard<TSpMutex> lock(curve->Mutex);
        text = ReadoutText(*curve, x, value);
    }
    ReadoutLength = static_cast<int32_t>(GbkLength(text));
    ReadoutWidth = im.TextExtent(text).width();
    im.DrawText(ReadoutX, ReadoutY, text);
}

void TSpGraph735::SetStartRanges()
{
    // Wide x limits keep the start-up view from being clamped.
    SetAxisLimits(-4.0e7f, 4.0e7f, -4095.0f, 4095.0f, 2000.0f);
    // The view runs from high to low wavenumber, and its segment counts feed the next
    // RefreshTemplate.
    SetViewRange(4000.0f, 400.0f, 0.0f, 100.0f, 2000.0f, 1001, 1601);
}
