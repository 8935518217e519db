/*
 * Keeps one spectrum's values in a single float array and maps them onto the plot through two
 * segments that share the array at SplitIndex. ConfigureUnlocked is the hub: the constructor,
 * Configure, SetScanRange and Load all pass through it. It resizes the array, splits the
 * descriptor into Seg1Info and Seg2Info, and creates or reconfigures the segments. The geometry
 * setters then push rectangles and views, which are cut at the split pixel. Appends route each
 * value to the right segment, and the mappings pick a segment by split abscissa, index or pixel.
 * Public members lock Mutex and call the owner only after unlocking.
 */
#include "spectra/SpCurveZQ735.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "document/CurveSplit.h"
#include "spectra/SpCurveOwner.h"
#include "surface/SpImage.h"

namespace {

// Wide open until the owner narrows them.
constexpr float OpenLimit = 4.0e7f;

using TLock = std::lock_guard<TSpMutex>;

}  // namespace

TSpCurveZQ735::TSpCurveZQ735(TSpCurveOwner* owner, const TCurveInfo& tmpl, const float* values)
    : Owner(owner), Info(ZeroCurveInfo()), Seg1Info(ZeroCurveInfo()), Seg2Info(ZeroCurveInfo())
{
    if (owner != nullptr) {
        OwnerHandle = owner->OwnerHandle;
        Image = owner->Image;
    }
    // When values are given, Configure notifies the owner before this constructor has finished.
    // The owner's handle and image are already set by then.
    Configure(tmpl, values);

    Name = Info.Name;
    XTitle = Info.XTitle;
    YTitle = Info.YTitle;
    XUnit = Info.XUnit;
    YUnit = Info.YUnit;
    // The marker only ever covers pixels of the owner's picture; a curve
    // without one (a hidden baseline, made on the worker thread) needs none.
    if (Image != nullptr) {
        MarkerBack = std::make_unique<TSpImage>(OwnerHandle);
        MarkerBack->SetRect(0, 0, 12, 12);
    }
    // Info now holds tmpl's rectangles, so the cursor starts at the plot's left edge and the
    // frame's top.
    CursorPixelX = Info.PlotLeft;
    CursorPixelY = Info.FrameTop;
}

TSpCurveZQ735::~TSpCurveZQ735() = default;

uint64_t TSpCurveZQ735::NewIdentity()
{
    // One count with the document's curves: an identity is never shared.
    return NewCurveIdentity();
}

// --- configuration -------------------------------------------------------

void TSpCurveZQ735::Configure(const TCurveInfo& info, const float* values)
{
    // The owner repaints every curve. It is called only after this lock is released, so no two
    // curves' mutexes are ever held together.
    bool notify;
    {
        TLock lock(Mutex);
        notify = ConfigureUnlocked(info, values);
    }
    if (notify)
        NotifyOwner();
}

bool TSpCurveZQ735::ConfigureUnlocked(const TCurveInfo& given, const float* values)
{
    // `given` may be Info itself (SetScanRange).
    const TCurveInfo info = given;
    // A new identity here marks another spectrum. The labels, history and verdict of the old one
    // are dropped with it.
    Identity = NewIdentity();
    // Another spectrum: the points labelled on the last one are not its own.
    PointLabels.clear();
    History.clear();
    FVerdict.clear();
    // A negative capacity counts as 0, which leaves both segments with no room.
    const int32_t capacity = std::max(info.Capacity, 0);
    // The array only grows. When it is already large enough, it is reused without zeroing, so old
    // values beyond the new count stay in memory.
    if (Values.size() < static_cast<std::size_t>(capacity))
        Values.assign(static_cast<std::size_t>(capacity), 0.0f);

    Info = info;
    Info.Capacity = capacity;
    Info.Data = 0;
    // A record read from a damaged file may lack its NULs; the texts are
    // used as C strings by the read-out.
    TerminateCurveInfoStrings(Info);
    // The stored limits are discarded. Later SetView and SetScanRange calls clamp against these
    // until SetLimits narrows them.
    Info.XLimitMin = Info.YLimitMin = -OpenLimit;
    Info.XLimitMax = Info.YLimitMax = OpenLimit;

    // Each segment starts from the full descriptor and is then trimmed to its side of the split,
    // both in pixels and in abscissa.
    Seg1Info = Info;
    Seg2Info = Info;
    const float s = SplitInView(Info.SplitX, Info.XViewFrom, Info.XViewTo);
    const TDataSplit split = SplitDataRange(Info.XDataFrom, Info.XDataTo, Info.SplitX);

    // The segments view slices of the one array: they must never reach past
    // it, whatever counts a record brings along.
    const int32_t c1 = ClampTo(Info.Seg1Count, 0, capacity);
    SplitIndex = CurveSplitIndex(c1);
    // The second segment gets at most what remains after SplitIndex. For example, with capacity
    // 100 and SplitIndex 60, c2 is capped at 40.
    const int32_t c2 = ClampTo(Info.Seg2Count, 0, std::max(capacity - SplitIndex, 0));

    Seg1Info.FrameRight = Seg1Info.PlotRight = Info.SplitPixel;
    Seg1Info.XViewTo = s;
    Seg1Info.XDataFrom = split.Seg1From;
    Seg1Info.XDataTo = split.Seg1To;
    Seg1Info.Capacity = c1;
    Seg1Info.PointCount = 0;
    Seg2Info.FrameLeft = Seg2Info.PlotLeft = Info.SplitPixel;
    Seg2Info.XViewFrom = s;
    Seg2Info.XDataFrom = split.Seg2From;
    Seg2Info.XDataTo = split.Seg2To;
    Seg2Info.Capacity = c2;
    Seg2Info.PointCount = 0;

    Info.PointCount = 0;
    float* data1 = Values.data();
    // An empty vector gets no offset pointer. The second segment then receives null instead of an
    // address past the storage.
    float* data2 = Values.empty() ? nullptr : Values.data() + SplitIndex;

    // The segments are created once and reconfigured afterwards, so the objects (and MarkerBack)
    // survive every reconfiguration.
    if (!Seg1) {
        Seg1 = std::make_unique<TSpCurveBase>(Image, Seg1Info, data1);
        Seg2 = std::make_unique<TSpCurveBase>(Image, Seg2Info, data2);
    } else {
        Seg1->Reconfigure(Seg1Info, data1);
        Seg2->Reconfigure(Seg2Info, data2);
    }
    Seg1->SetGraphFrame(Info.FrameLeft, Info.FrameRight);
    Seg2->SetGraphFrame(Info.FrameLeft, Info.FrameRight);

    // The count comes from the copy `info`, because Info.PointCount was just zeroed. The result is
    // true only when values were appended.
    if (values != nullptr && info.PointCount > 0) {
        AppendUnlocked(values, info.PointCount);
        return true;
    }
    return false;
}

void TSpCurveZQ735::SplitPlotRect()
{
    // Clamping keeps the split inside the plot, so neither segment gets a rectangle of negative
    // width.
    Info.SplitPixel = ClampTo(Info.SplitPixel, Info.PlotLeft, Info.PlotRight);
    Seg1->SetPlotRect(Info.PlotLeft, Info.SplitPixel, Info.PlotTop, Info.PlotBottom);
    Seg2->SetPlotRect(Info.SplitPixel, Info.PlotRight, Info.PlotTop, Info.PlotBottom);
    // The frames too: a segment writes the time labels under its frame's
    // bottom, so a frame that stayed behind after a resize would put them
    // inside the plot.
    Seg1->SetFrameRect(Info.FrameLeft, Info.SplitPixel, Info.FrameTop, Info.FrameBottom);
    Seg2->SetFrameRect(Info.SplitPixel, Info.FrameRight, Info.FrameTop, Info.FrameBottom);
}

void TSpCurveZQ735::SetAxisFrame(int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t splitPixel)
{
    TLock lock(Mutex);
    // Edges may arrive in either order. For example, left 500 and right 40 give a frame from 40 to
    // 500.
    Info.FrameLeft = std::min(left, right);
    Info.FrameRight = std::max(left, right);
    Info.FrameTop = std::min(top, bottom);
    Info.FrameBottom = std::max(top, bottom);
    Info.SplitPixel = splitPixel;
    // The time axis of a time drive spans the whole frame.
    Seg1->SetGraphFrame(Info.FrameLeft, Info.FrameRight);
    Seg2->SetGraphFrame(Info.FrameLeft, Info.FrameRight);
    SplitPlotRect();
}

void TSpCurveZQ735::SetPlotRect(int32_t left, int32_t right, int32_t top, int32_t bottom, int32_t splitPixel)
{
    TLock lock(Mutex);
    Info.PlotLeft = std::min(left, right);
    Info.PlotRight = std::max(left, right);
    Info.PlotTop = std::min(top, bottom);
    Info.PlotBottom = std::max(top, bottom);
    Info.SplitPixel = splitPixel;
    SplitPlotRect();
}

void TSpCurveZQ735::SetLimits(float xMin, float xMax, float yMin, float yMax, int32_t splitPixel)
{
    TLock lock(Mutex);
    // The view is not re-clamped here; the new limits only take effect at the next SetView,
    // SetScanRange or XAtPixel.
    Info.XLimitMin = std::min(xMin, xMax);
    Info.XLimitMax = std::max(xMin, xMax);
    Info.YLimitMin = std::min(yMin, yMax);
    Info.YLimitMax = std::max(yMin, yMax);
    Info.SplitPixel = splitPixel;
}

void TSpCurveZQ735::SetView(float xFrom, float xTo, float yFrom, float yTo, int32_t splitPixel)
{
    TLock lock(Mutex);
    Info.XViewFrom = ClampTo(xFrom, Info.XLimitMin, Info.XLimitMax);
    Info.XViewTo = ClampTo(xTo, Info.XLimitMin, Info.XLimitMax);
    Info.YViewFrom = ClampTo(yFrom, Info.YLimitMin, Info.YLimitMax);
    Info.YViewTo = ClampTo(yTo, Info.YLimitMin, Info.YLimitMax);
    Info.SplitPixel = splitPixel;
    SplitPlotRect();
    // The split abscissa, brought into the view, is where the first segment's view ends and the
    // second's begins. Both segments keep the same Y view.
    const float s = SplitInView(Info.SplitX, Info.XViewFrom, Info.XViewTo);
    Seg1->SetViewRange(Info.XViewFrom, s, Info.YViewFrom, Info.YViewTo);
    Seg2->SetViewRange(s, Info.XViewTo, Info.YViewFrom, Info.YViewTo);
    SplitPlotRect();
}

void TSpCurveZQ735::SetScanRange(float xFrom, float xTo, float yFrom, float yTo, float splitX, int32_t c1,
                                 int32_t c2)
{
    TLock lock(Mutex);
    Info.XDataFrom = ClampTo(xFrom, Info.XLimitMin, Info.XLimitMax);
    Info.XDataTo = ClampTo(xTo, Info.XLimitMin, Info.XLimitMax);
    Info.YDataFrom = ClampTo(yFrom, Info.YLimitMin, Info.YLimitMax);
    Info.YDataTo = ClampTo(yTo, Info.YLimitMin, Info.YLimitMax);
    Info.SplitX = splitX;
    Info.Seg1Count = std::max(c1, 0);
    Info.Seg2Count = std::max(c2, 0);
    // The capacity comes from the two counts. Both are floored at 0 first.
    Info.Capacity = CurveCapacity(Info.Seg1Count, Info.Seg2Count);
    Info.PointCount = 0;
    // Passing Info itself is allowed because ConfigureUnlocked copies its argument first. With no
    // values, nothing is appended and the owner is not told.
    ConfigureUnlocked(Info, nullptr);
}

// --- values --------------------------------------------------------------

void TSpCurveZQ735::AppendUnlocked(const float* values, int32_t n)
{
    const int32_t capacity = Info.Capacity;
    if (n <= 0 || capacity <= 0 || values == nullptr)
        return;
    // The sum is done in 64 bits so that a large n cannot overflow the comparison.
    if (Info.PointCount + static_cast<int64_t>(n) > capacity) {
        // A full curve starts again at index 0 with the new values.
        n = n + Info.PointCount - capacity;
        while (n > capacity)
            n -= capacity;
        ClearUnlocked();
    }
    const int32_t c = Info.PointCount;
    const int32_t d = SplitIndex;
    if (c >= d) {
        // The value at the split is stored through both segments.
        if (c == d)
            Seg1->AppendPoints(values, 1);
        Seg2->AppendPoints(values, n);
    } else if (d < c + n) {
        // Trace with c 8, d 10, n 5: the first segment takes values 0 to 2 (indices 8 to 10). The
        // second takes values 2 to 4 (indices 10 to 12). The split value is passed to both.
        Seg1->AppendPoints(values, d - c + 1);
        Seg2->AppendPoints(values + (d - c), n - (d - c));
    } else {
        Seg1->AppendPoints(values, n);
    }
    // PointCount counts array slots, so the shared split point is counted once.
    Info.PointCount += n;
}

void TSpCurveZQ735::AppendData(const float* values, int32_t n)
{
    TLock lock(Mutex);
    AppendUnlocked(values, n);
}

void TSpCurveZQ735::AddData(const float* values, int32_t n)
{
    // This is taken before appending, so that only the append that fills the curve moves the
    // cursor.
    const bool wasFull = Info.PointCount == Info.Capacity;
    AppendUnlocked(values, n);
    Seg1->DrawNew();
    Seg2->DrawNew();
    // The cursor stood on the picture of a curve still growing.
    if (CursorShown && !wasFull && Info.PointCount == Info.Capacity)
        MoveCursorToPixel(CursorPixelX);
}

void TSpCurveZQ735::ClearUnlocked()
{
    Info.PointCount = 0;
    Seg1->Clear();
    Seg2->Clear();
}

void TSpCurveZQ735::Clear()
{
    TLock lock(Mutex);
    // Only the count is reset and the values stay in the array; the new identity marks the curve
    // as holding another spectrum.
    Identity = NewIdentity();
    PointLabels.clear();
    History.clear();
    FVerdict.clear();
    ClearUnlocked();
}

// --- drawing -------------------------------------------------------------

void TSpCurveZQ735::DrawNew()
{
    TLock lock(Mutex);
    Seg1->DrawNew();
    Seg2->DrawNew();
}

void TSpCurveZQ735::Paint()
{
    TLock lock(Mutex);
    // The old marker went with the old picture.
    MarkerDrawn = false;
    if (Image != nullptr && Owner != nullptr) {
        // The image's pen width is saved and restored, so the grid and frame drawn afterwards keep
        // their own width.
        const float width = Image->PenWidth();
        Image->SetPenWidth(Owner->CurveLineWidth);
        Seg1->Draw();
        Seg2->Draw();
        Image->SetPenWidth(width);
    } else {
        Seg1->Draw();
        Seg2->Draw();
    }
    // The labels go first: the marker keeps the pixels under it, and what
    // it puts back when it moves must not cut a hole into a label.
    DrawPeakMarks();
    if (CursorShown)
        MoveCursorToPixel(CursorPixelX);
}

void TSpCurveZQ735::NotifyOwner()
{
    if (Owner != nullptr)
        Owner->CurveChanged();
}

void TSpCurveZQ735::Invalidate()
{
    bool any;
    {
        TLock lock(Mutex);
        // The count is read under the lock and the owner is called after it is released. An empty
        // curve asks for no repaint.
        any = Info.PointCount > 0;
    }
    if (any)
        NotifyOwner();
}

// --- descriptor ----------------------------------------------------------

void TSpCurveZQ735::GetInfo(TCurveInfo& dst)
{
    TLock lock(Mutex);
    dst = Info;
    // The placeholder is zeroed in the copy only; the values are reached through GetData.
    dst.Data = 0;
}

TDocCurve TSpCurveZQ735::Snapshot(const TMeasureParams& params)
{
    TLock lock(Mutex);
    TDocCurve c;
    c.Identity = Identity;
    c.Params = params;
    c.Info = Info;
    c.Info.Data = 0;
    // Only the stored points are copied, never past the array. A negative count gives no values.
    const auto n = static_cast<std::size_t>(std::max(Info.PointCount, 0));
    c.Values.assign(Values.begin(), Values.begin() + static_cast<std::ptrdiff_t>(std::min(n, Values.size())));
    c.History = History;
    return c;
}

TCurveInfo TSpCurveZQ735::GetInfo()
{
    TCurveInfo info;
    GetInfo(info);
    return info;
}

void TSpCurveZQ735::Load(const TCurveInfo& stored, const float* values)
{
    {
        TLock lock(Mutex);
        TCurveInfo info = stored;
        // These fields describe this view, not the stored spectrum, so the curve's own values
        // replace the stored ones.
        info.Color = Info.Color;
        info.PlotLeft = Info.PlotLeft;
        info.PlotRight = Info.PlotRight;
        info.PlotTop = Info.PlotTop;
        info.PlotBottom = Info.PlotBottom;
        info.FrameLeft = Info.FrameLeft;
        info.FrameRight = Info.FrameRight;
        info.FrameTop = Info.FrameTop;
        info.FrameBottom = Info.FrameBottom;
        info.SplitPixel = Info.SplitPixel;
        info.SplitX = Info.SplitX;
        // The repaint below covers what Configure would ask for.
        ConfigureUnlocked(info, values);
    }
    // This repaints only when the loaded record brought points.
    Invalidate();
}

int32_t TSpCurveZQ735::GetCount()
{
    TLock lock(Mutex);
    return Info.PointCount;
}

uint32_t TSpCurveZQ735::GetColor()
{
    TLock lock(Mutex);
    return Info.Color;
}

// --- mappings ------------------------------------------------------------

float TSpCurveZQ735::XAtPixel(int32_t px)
{
    TLock lock(Mutex);
    // A pixel on the split column is mapped through the first segment.
    px = ClampTo(px, Info.PlotLeft, Info.PlotRight);
    const float x = px <= Info.SplitPixel ? Seg1->PixelToX(px) : Seg2->PixelToX(px);
    return ClampTo(x, Info.XLimitMin, Info.XLimitMax);
}

float TSpCurveZQ735::YAtPixel(int32_t py)
{
    TLock lock(Mutex);
    // Both segments receive the same Y view, so the first segment alone converts ordinates.
    return Seg1->PixelToY(py);
}

int32_t TSpCurveZQ735::IndexOfX(float x)
{
    TLock lock(Mutex);
    // The first segment is used when it has points and x is at or above the split abscissa.
    // Otherwise the second segment's index is shifted by SplitIndex. The clamp gives 0 on an empty
    // curve.
    const int32_t i =
        Info.Seg1Count > 0 && x >= Info.SplitX ? Seg1->XToIndex(x) : Seg2->XToIndex(x) + SplitIndex;
    return ClampTo(i, 0, std::max(Info.PointCount - 1, 0));
}

float TSpCurveZQ735::XAtIndex(int32_t i)
{
    TLock lock(Mutex);
    // The index SplitIndex is read through the first segment. A curve with no first-segment
    // points, such as a time drive, is read through the second segment with the index shifted by
    // SplitIndex.
    const float x =
        i > SplitIndex || Info.Seg1Count <= 0 ? Seg2->IndexToX(i - SplitIndex) : Seg1->IndexToX(i);
    return ClampTo(x, Info.XLimitMin, Info.XLimitMax);
}

int32_t TSpCurveZQ735::PixelOfX(float x)
{
    TLock lock(Mutex);
    return x >= Info.SplitX ? Seg1->XToPixel(x) : Seg2->XToPixel(x);
}

int32_t TSpCurveZQ735::PixelOfY(float y)
{
    TLock lock(Mutex);
    return Seg1->YToPixel(y);
}

float TSpCurveZQ735::WavenumberAtIndex(int32_t i)
{
    TLock lock(Mutex);
    // A null time axis makes the segment use its own abscissa even when the graph shows a time
    // axis.
    const float x = i > SplitIndex || Info.Seg1Count <= 0 ? Seg2->IndexToX(i - SplitIndex, nullptr)
                                                          : Seg1->IndexToX(i, nullptr);
    return ClampTo(x, Info.XLimitMin, Info.XLimitMax);
}

int TSpCurveZQ735::ValueOnAxis(float x, const TSpTimeAxis* td, float& value)
{
    TLock lock(Mutex);
    const int32_t i =
        Info.Seg1Count > 0 && x >= Info.SplitX ? Seg1->XToIndex(x, td) : Seg2->XToIndex(x, td) + SplitIndex;
    // An index outside the stored points returns -1 and leaves `value` as it was.
    if (i < 0 || i >= Info.PointCount)
        return -1;
    value = Values[static_cast<std::size_t>(i)];
    return 0;
}

int TSpCurveZQ735::ValueAtWavenumber(float x, float& value)
{
    return ValueOnAxis(x, nullptr, value);
}

int TSpCurveZQ735::ValueAtX(float x, float& value)
{
    TSpTimeAxis axis;
    // The time axis is used only when SpCurrentTimeAxis fills one; otherwise the curve's own
    // abscissa is used.
    return ValueOnAxis(x, SpCurrentTimeAxis(axis) ? &axis : nullptr, value);
}

void TSpCurveZQ735::AddHistory(const std::string& step)
{
    TLock lock(Mutex);
    History.push_back(step);
}

void TSpCurveZQ735::SetVerdict(const std::string& verdict)
{
    TLock lock(Mutex);
    FVerdict = verdict;
    // The verdict is tied to the current history length. CurrentVerdict shows it only while the
    // history has that same length.
    FVerdictSteps = History.size();
}

std::string TSpCurveZQ735::CurrentVerdict()
{
    TLock lock(Mutex);
    // A processing step after the test hides it (the test spoke of the
    // values before); taking the step back shows it again.
    return History.size() == FVerdictSteps ? FVerdict : std::string();
}
