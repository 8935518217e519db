// The read cursor of a curve: a small red cross on a stored point that
// follows the mouse and the arrow keys and reports its point to the owner,
// the point labels the keys write, and the three marks of the peak height.
// It runs on the window thread; the marker is drawn straight onto the
// owner's picture, and the pixels it covers are kept so that moving it needs
// no repaint of the curve.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "document/CurveSplit.h"
#include "spectra/LabelPlacement.h"
#include "spectra/SpCurveOwner.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"

namespace {

using TLock = std::lock_guard<TSpMutex>;

// Pen colour of the cross; DrawMarker restores the picture's own pen colour and style after
// drawing it.
constexpr uint32_t MarkerRed = 0x000000FFu;
// Half the side of the square kept under the marker.
constexpr int32_t MarkerHalf = 6;

// Key codes that OnKeyDown handles: the page keys change the step, the arrows move the cursor by
// it, Return and Space write a label, and P sets a mark.
enum : int {
    VkReturn = 0x0D,
    VkSpace = 0x20,
    VkPageUp = 0x21,
    VkPageDown = 0x22,
    VkLeft = 0x25,
    VkRight = 0x27,
    VkP = 0x50,
};

// Page Up raises CursorStep by one up to this value; Page Down lowers it to no less than 1.
constexpr int32_t MaxStep = 10;

}  // namespace

// --- segment look-ups ------------------------------------------------------------

bool TSpCurveBase::CursorAtPixel(int32_t px, TCursorPoint& p) const
{
    // An empty segment gives no point, so Data[i] is never read on an empty array; for any other
    // segment XToIndex clamps into 0 .. Count - 1.
    if (Count <= 0 || Data == nullptr)
        return false;
    // The column goes to an abscissa and then to the nearest stored index, and the point's own
    // abscissa and pixel replace the mouse column, so the cross snaps onto a stored value.
    const int32_t i = XToIndex(PixelToX(px));
    p.Index = i;
    p.Value = Data[i];
    p.X = IndexToX(i);
    p.PixelX = XToPixel(p.X);
    p.PixelY = YToPixel(p.Value);
    return true;
}

bool TSpCurveBase::CursorAtIndex(int32_t i, TCursorPoint& p) const
{
    if (Count < 1 || Data == nullptr)
        return false;
    i = ClampTo(i, 0, Count - 1);
    // The abscissa is clamped into the view, so an index beyond the view yields the edge's index,
    // and p.X is that edge abscissa rather than the point's own.
    const float x = ClampTo(IndexToX(i), std::min(XViewFrom, XViewTo), std::max(XViewFrom, XViewTo));
    const int32_t index = XToIndex(x);
    p.Index = index;
    p.Value = Data[index];
    p.X = x;
    p.PixelX = XToPixel(x);
    p.PixelY = YToPixel(p.Value);
    return true;
}

// --- the marker ---------------------------------------------------------------------

void TSpCurveZQ735::SaveMarker(int32_t x, int32_t y)
{
    // Keeps the square of side 2 * MarkerHalf around (x, y) in MarkerBack before the cross covers
    // it. The centre is recorded even without a picture, because RestoreMarker and ShowCursor use
    // it later.
    if (Image != nullptr && MarkerBack != nullptr) {
        const TSpRect into{MarkerRect[0], MarkerRect[1], MarkerRect[2], MarkerRect[3]};
        MarkerBack->CopyRect(into, *Image,
                             TSpRect{x - MarkerHalf, y - MarkerHalf, x + MarkerHalf, y + MarkerHalf});
    }
    CursorPixelX = x;
    CursorPixelY = y;
}

void TSpCurveZQ735::RestoreMarker()
{
    // Puts back the square saved around the recorded centre. MarkerDrawn is cleared even when
    // there was nothing to copy.
    if (Image != nullptr && MarkerBack != nullptr) {
        const TSpRect from{MarkerRect[0], MarkerRect[1], MarkerRect[2], MarkerRect[3]};
        Image->CopyRect(TSpRect{CursorPixelX - MarkerHalf, CursorPixelY - MarkerHalf,
                                CursorPixelX + MarkerHalf, CursorPixelY + MarkerHalf},
                        *MarkerBack, from);
    }
    MarkerDrawn = false;
}

void TSpCurveZQ735::DrawMarker(int32_t x, int32_t y)
{
    if (Image == nullptr)
        return;
    // The cross stays inside the plot horizontally, and a row above or below the plot is moved 5
    // pixels past that edge, matching the outside rows that YToPixel gives.
    x = ClampTo(x, Info.PlotLeft, Info.PlotRight);
    if (y < Info.PlotTop)
        y = Info.PlotTop - 5;
    else if (y > Info.PlotBottom)
        y = Info.PlotBottom + 5;
    // The pen is saved and restored so that curve drawing after the cross keeps its own colour and
    // style.
    const uint32_t colour = Image->PenColor();
    const int style = Image->PenStyle();
    Image->SetPenStyle(SpPenSolid);
    Image->SetPenColor(MarkerRed);
    Image->MoveTo(x - 4, y - 4);
    Image->LineTo(x + 5, y + 4);
    Image->MoveTo(x + 4, y - 4);
    Image->LineTo(x - 4, y + 4);
    Image->SetPenColor(colour);
    Image->SetPenStyle(style);
    MarkerDrawn = true;
}

// --- moving -----------------------------------------------------------------------------

bool TSpCurveZQ735::PointAtPixel(int32_t px, TCursorPoint& p)
{
    // Columns at or left of the split pixel belong to the first segment, unless it holds no
    // points. The second segment's index is local, so SplitIndex is added: with SplitIndex 500,
    // local index 20 becomes 520.
    if (px <= Info.SplitPixel && Info.Seg1Count != 0)
        return Seg1->CursorAtPixel(px, p);
    if (!Seg2->CursorAtPixel(px, p))
        return false;
    p.Index += SplitIndex;
    return true;
}

bool TSpCurveZQ735::PointAtIndex(int32_t i, TCursorPoint& p)
{
    // An index equal to SplitIndex is looked up in the first segment. The second segment gets the
    // local index and the result is shifted back to a curve index.
    if (i <= SplitIndex && SplitIndex != 0)
        return Seg1->CursorAtIndex(i, p);
    if (!Seg2->CursorAtIndex(i - SplitIndex, p))
        return false;
    p.Index += SplitIndex;
    return true;
}

// The old pixels must be restored before the new square is saved; otherwise the saved square would
// hold the old cross and leave it on the picture.
void TSpCurveZQ735::PutCursorAt(const TCursorPoint& p, bool notify)
{
    CursorIndex = p.Index;
    if (MarkerDrawn)
        RestoreMarker();
    SaveMarker(p.PixelX, p.PixelY);
    DrawMarker(p.PixelX, p.PixelY);
    if (notify && Owner != nullptr)
        Owner->CursorChanged(this, p.Index, p.X, p.Value);
}

// Nothing moves while the cursor is hidden or the curve holds no point.
void TSpCurveZQ735::MoveCursorToPixel(int32_t px)
{
    TCursorPoint p;
    if (CursorShown && PointAtPixel(px, p))
        PutCursorAt(p, true);
}

void TSpCurveZQ735::MoveCursorToIndex(int32_t i)
{
    TCursorPoint p;
    if (CursorShown && PointAtIndex(i, p))
        PutCursorAt(p, true);
}

// Returns -1 for a curve with no points, otherwise 0. When no cross is drawn, one is first put at
// the last column without telling the owner. Turning the cursor on then moves it with notice.
// Turning it off tells the owner a null curve and takes the cross away.
int TSpCurveZQ735::ShowCursor(bool on)
{
    TLock lock(Mutex);
    if (Info.PointCount == 0)
        return -1;
    CursorShown = on;
    if (!MarkerDrawn) {
        TCursorPoint p;
        if (PointAtPixel(CursorPixelX, p))
            PutCursorAt(p, false);
    }
    if (on) {
        MoveCursorToPixel(CursorPixelX);
    } else if (MarkerDrawn) {
        if (Owner != nullptr)
            Owner->CursorChanged(nullptr, 0, 0.0f, 0.0f);
        RestoreMarker();
    }
    return 0;
}

// --- mouse and keys -----------------------------------------------------------------------

void TSpCurveZQ735::OnMouseDown(int button, int x)
{
    TLock lock(Mutex);
    if (button != 0)
        return;
    Dragging = true;
    if (CursorShown)
        MoveCursorToPixel(x);
}

void TSpCurveZQ735::OnMouseMove(int x)
{
    TLock lock(Mutex);
    if (Dragging && CursorShown)
        MoveCursorToPixel(x);
}

void TSpCurveZQ735::OnMouseUp(int button)
{
    TLock lock(Mutex);
    if (button == 0)
        Dragging = false;
}

void TSpCurveZQ735::OnKeyDown(int key)
{
    if (!CursorShown)
        return;
    TLock lock(Mutex);
    switch (key) {
        case VkPageUp:
            CursorStep = std::min(CursorStep + 1, MaxStep);
            break;
        case VkPageDown:
            CursorStep = std::max(CursorStep - 1, 1);
            break;
        case VkLeft:
            // Left stops at index 0. Right stops at the last point: at index 98 with step 5 on 100
            // points, the cursor goes to 99.
            CursorIndex = std::max(CursorIndex - CursorStep, 0);
            MoveCursorToIndex(CursorIndex);
            break;
        case VkRight:
            CursorIndex += CursorStep;
            if (CursorIndex >= Info.PointCount)
                CursorIndex = std::max(Info.PointCount - 1, 0);
            MoveCursorToIndex(CursorIndex);
            break;
        case VkReturn:
            // Return writes the label above the point and Space writes it below; both use the
            // cursor's index.
            LabelPoint(true, CursorIndex);
            break;
        case VkSpace:
            LabelPoint(false, CursorIndex);
            break;
        case VkP:
            MarkPoint(CursorIndex);
            break;
        default:
            break;
    }
}

// --- labels and marks -------------------------------------------------------------------------

std::string PointLabelText(const TPointLabelStyle& style, float x, float value)
{
    // A time axis starts at 0, which has no wavelength.
    const double position = style.Wavelength ? (std::fabs(x) > 1e-7f ? 10000.0 / x : 0.0) : x;
    // With wavelength on, the position is 10000 / x, so x = 2000 prints 5.00. The position gets
    // two decimals and the value four. When neither is shown the text is empty.
    char text[96];
    if (style.ShowPosition && style.ShowValue)
        std::snprintf(text, sizeof text, "%1.2f,%1.4f", position, static_cast<double>(value));
    else if (style.ShowPosition)
        std::snprintf(text, sizeof text, "%1.2f", position);
    else if (style.ShowValue)
        std::snprintf(text, sizeof text, "%1.4f", static_cast<double>(value));
    else
        return {};
    return text;
}

void TSpCurveZQ735::LabelPoint(bool above, int32_t i)
{
    // An index outside the points is ignored.
    if (i < 0 || i >= Info.PointCount)
        return;
    const TPointLabelStyle style =
        Owner != nullptr && Owner->PointLabelStyle ? Owner->PointLabelStyle() : TPointLabelStyle{};
    const float x = XAtIndex(i);
    const float value = Values[static_cast<std::size_t>(i)];
    const std::string text = PointLabelText(style, x, value);
    if (text.empty())
        return;
    // The label is recorded before any drawing, even with no picture, so a later repaint still has
    // it. An empty text records nothing.
    PointLabels.push_back({i, above, style});
    if (Image == nullptr)
        return;
    const int32_t px = PixelOfX(x);
    const int32_t py = PixelOfY(value);
    // The cross is taken off first so the label is not drawn under it. It is saved and redrawn
    // afterwards at the labelled point, which moves the marker there.
    if (MarkerDrawn)
        RestoreMarker();
    // Only the new label is placed, clear of every label on the picture;
    // the next repaint places them all together.
    std::vector<TLabelBox> taken;
    if (Owner != nullptr)
        for (const TSpCurveOwner::TOwnedLabel& l : Owner->LabelBoxes)
            taken.push_back(l.Box);
    const QSize ext = Image->TextExtent(text);
    const TLabelBox area{Info.FrameLeft + 1, Info.FrameTop + 1, Info.FrameRight, Info.FrameBottom};
    // The gap is a sixth of a digit's height and at least 1: a height of 14 gives 2.
    const int32_t gap = std::max(1, Image->TextExtent("0").height() / 6);
    const TLabelPlace p =
        PlaceLabels({{px, py, ext.height(), ext.width(), !above}}, area, taken, gap).front();
    if (p.Placed) {
        if (p.Leader) {
            const uint32_t pen = Image->PenColor();
            const int penStyle = Image->PenStyle();
            Image->SetPenStyle(SpPenSolid);
            Image->SetPenColor(Image->FontColor());
            Image->MoveTo(p.LeaderX0, p.LeaderY0);
            Image->LineTo(p.LeaderX1, p.LeaderY1);
            Image->SetPenColor(pen);
            Image->SetPenStyle(penStyle);
        }
        // The text is written from the box's left and bottom with text angle 900, and the angle is
        // reset to 0 for any later text.
        Image->SetTextAngle(900);
        Image->DrawText(p.Box.Left, p.Box.Bottom, text);
        Image->SetTextAngle(0);
        // The box is given to the owner so that later labels keep clear of it.
        if (Owner != nullptr)
            Owner->LabelBoxes.push_back({this, p.Box});
    }
    SaveMarker(px, py);
    DrawMarker(px, py);
}

void TSpCurveZQ735::MarkPoint(int32_t i)
{
    if (i < 0 || i >= Info.PointCount)
        return;
    const float x = XAtIndex(i);
    const float y = Values[static_cast<std::size_t>(i)];
    // The first free mark takes the point; MarkX and MarkY keep its abscissa and value.
    for (int k = 0; k < MarkCount; ++k) {
        if (!MarkSet[k]) {
            MarkX[k] = x;
            MarkY[k] = y;
            MarkSet[k] = true;
            return;
        }
    }
    // All three were taken: a new measurement begins with this point.
    for (int k = 0; k < MarkCount; ++k)
        MarkSet[k] = false;
    MarkX[0] = x;
    MarkY[0] = y;
    MarkSet[0] = true;
}

// All marks must be set. They are cleared once read, even when the equal-abscissa case then fails.
// The height is the middle value minus the line through the outer two: for (0,1), (1,5), (2,3) the
// line gives 2 at x 1, so the height is 3.
bool TSpCurveZQ735::PeakHeight(float& height)
{
    for (int k = 0; k < MarkCount; ++k)
        if (!MarkSet[k])
            return false;
    // By abscissa; of equal abscissas the earlier mark stays first.
    int order[3] = {0, 1, 2};
    std::stable_sort(order, order + 3, [this](int a, int b) { return MarkX[a] < MarkX[b]; });
    const float x[3] = {MarkX[order[0]], MarkX[order[1]], MarkX[order[2]]};
    const float y[3] = {MarkY[order[0]], MarkY[order[1]], MarkY[order[2]]};
    for (int k = 0; k < MarkCount; ++k)
        MarkSet[k] = false;
    // Outer abscissas that are equal give no line to measure against.
    if (std::fabs(x[2] - x[0]) <= 1e-7f)
        return false;
    height = y[1] - (y[0] + (y[2] - y[0]) * (x[1] - x[0]) / (x[2] - x[0]));
    return true;
}
