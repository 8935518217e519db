#pragma once
// Where the labels of a plot go: each label wants to stand at its point
// (above a peak, below a valley), inside the plot's frame and clear of every
// other label. Plain numbers in, boxes out, so that the screen, the printed
// page and the tests place labels alike.

#include <cstdint>
#include <vector>

// A box in pixels; right and bottom are exclusive.
struct TLabelBox {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    bool operator==(const TLabelBox&) const = default;
};

// True when the two boxes share a pixel.
inline bool LabelBoxesOverlap(const TLabelBox& a, const TLabelBox& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

struct TLabelRequest {
    int32_t AnchorX = 0, AnchorY = 0;  // the point the label belongs to
    int32_t Width = 0, Height = 0;     // the label's box as it appears on the plot
    // The label hangs below the point (a valley) rather than standing on it.
    bool Below = false;
};

struct TLabelPlace {
    // False when no place inside the area was free: the label is left off.
    bool Placed = false;
    TLabelBox Box;
    // A label moved away from its point is tied to it by a line from the
    // point to the middle of the box's near edge.
    bool Leader = false;
    int32_t LeaderX0 = 0, LeaderY0 = 0, LeaderX1 = 0, LeaderY1 = 0;
};

// Places each label, in order of its point's column, at the first free place
// nearest to where it wants to be: moved sideways step by step (a label's
// width and the gap at a time), or further away from its point, and kept
// inside `area` (pulled back in when it would stick out). A place is free
// when it keeps `gap` pixels from every label placed before and from every
// box of `taken` (the labels of other curves). Results are in request order.
std::vector<TLabelPlace> PlaceLabels(const std::vector<TLabelRequest>& labels, const TLabelBox& area,
                                     const std::vector<TLabelBox>& taken = {}, int32_t gap = 1);
