#include "spectra/LabelPlacement.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <utility>

namespace {

// How far a label may wander: sideways this many of its own widths either
// way, away from its point this many of its own heights. A leader longer
// than that no longer reads as belonging to its point.
constexpr int32_t SideSteps = 8;
constexpr int32_t AwaySteps = 2;

struct TOffset {
    int32_t Side = 0;  // in label widths, + to the right
    int32_t Away = 0;  // in label heights, away from the point
};

// Nearest first; of two equally near, the one to the right (a crowd of
// labels then fans out in reading order).
const std::vector<TOffset>& Offsets()
{
    static const std::vector<TOffset> offsets = [] {
        std::vector<TOffset> o;
        for (int32_t away = 0; away <= AwaySteps; ++away)
            for (int32_t side = -SideSteps; side <= SideSteps; ++side)
                o.push_back({side, away});
        // A step away is a label's length (a vertical label is several
        // widths long): it counts as three steps sideways.
        auto cost = [](const TOffset& a) { return std::abs(a.Side) + 3 * a.Away; };
        std::stable_sort(o.begin(), o.end(), [&](const TOffset& a, const TOffset& b) {
            if (cost(a) != cost(b))
                return cost(a) < cost(b);
            return a.Side > b.Side;
        });
        return o;
    }();
    return offsets;
}

// The boxes placed so far, filed by the columns of the area they reach into:
// a label is only checked against its neighbours, so that a crowded graph
// (hundreds of labels) costs no more per label than a sparse one.
class TPlacedBoxes {
public:
    TPlacedBoxes(const TLabelBox& area, int32_t gap) : Left(area.Left - gap), Gap(gap)
    {
        Bands.resize(static_cast<size_t>(std::max(area.Width() + 2 * gap, 0) / BandWidth + 1));
    }
    void Add(const TLabelBox& box)
    {
        const auto [first, last] = BandsOf(box);
        for (size_t b = first; b <= last; ++b)
            Bands[b].push_back(box);
    }
    // Whether `box` keeps the gap from every box added.
    bool Free(const TLabelBox& box) const
    {
        const TLabelBox grown{box.Left - Gap, box.Top - Gap, box.Right + Gap, box.Bottom + Gap};
        const auto [first, last] = BandsOf(grown);
        for (size_t b = first; b <= last; ++b)
            for (const TLabelBox& other : Bands[b])
                if (LabelBoxesOverlap(grown, other))
                    return false;
        return true;
    }

private:
    static constexpr int32_t BandWidth = 64;
    std::pair<size_t, size_t> BandsOf(const TLabelBox& box) const
    {
        const auto band = [this](int32_t x) {
            return static_cast<size_t>(std::clamp<int64_t>((static_cast<int64_t>(x) - Left) / BandWidth, 0,
                                                           static_cast<int64_t>(Bands.size()) - 1));
        };
        return {band(box.Left), band(box.Right - 1)};
    }
    int32_t Left, Gap;
    std::vector<std::vector<TLabelBox>> Bands;
};

}  // namespace

std::vector<TLabelPlace> PlaceLabels(const std::vector<TLabelRequest>& labels, const TLabelBox& area,
                                     const std::vector<TLabelBox>& taken, int32_t gap)
{
    std::vector<TLabelPlace> places(labels.size());
    gap = std::max(gap, 0);
    std::vector<size_t> order(labels.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return labels[a].AnchorX < labels[b].AnchorX; });

    TPlacedBoxes placed(area, gap);
    for (const TLabelBox& t : taken)
        placed.Add(t);
    for (size_t k : order) {
        const TLabelRequest& r = labels[k];
        const int32_t w = r.Width, h = r.Height;
        if (w <= 0 || h <= 0 || w > area.Width() || h > area.Height())
            continue;
        const int32_t left0 = r.AnchorX - w / 2;
        const int32_t top0 = r.Below ? r.AnchorY + 1 : r.AnchorY - 1 - h;
        for (const TOffset& o : Offsets()) {
            TLabelBox box;
            box.Left = left0 + o.Side * (w + gap);
            box.Right = box.Left + w;
            if (box.Left < area.Left || box.Right > area.Right)
                continue;
            box.Top = top0 + (r.Below ? 1 : -1) * o.Away * (h + gap);
            // Pulled back inside: a label at the top of the frame comes down
            // beside its point rather than running over the frame.
            box.Top = std::clamp(box.Top, area.Top, area.Bottom - h);
            box.Bottom = box.Top + h;
            // Never over its own point: the label would hide what it names.
            if (r.AnchorX >= box.Left && r.AnchorX < box.Right && r.AnchorY >= box.Top &&
                r.AnchorY < box.Bottom)
                continue;
            if (!placed.Free(box))
                continue;
            TLabelPlace& p = places[k];
            p.Placed = true;
            p.Box = box;
            placed.Add(box);
            // The leader ends at the middle of the edge facing the point:
            // the bottom or top edge of a label above or below it, the side
            // of a label level with it (pulled back inside the frame).
            const int32_t pointY = r.Below ? r.AnchorY + 1 : r.AnchorY - 1;
            int32_t endX = box.Left + w / 2, endY;
            if (box.Bottom <= pointY + 1) {
                endY = box.Bottom;
            } else if (box.Top >= pointY) {
                endY = box.Top;
            } else {
                endX = box.Left >= r.AnchorX ? box.Left : box.Right - 1;
                endY = std::clamp(pointY, box.Top, box.Bottom - 1);
            }
            if (std::abs(endX - r.AnchorX) > 1 || std::abs(endY - pointY) > 1) {
                p.Leader = true;
                p.LeaderX0 = r.AnchorX;
                p.LeaderY0 = pointY;
                p.LeaderX1 = endX;
                p.LeaderY1 = endY;
            }
            break;
        }
    }
    return places;
}
