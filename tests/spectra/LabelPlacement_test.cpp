// Label placement: a label stays at its point when it can, and never
// overlaps another label, runs out of the frame or covers its own point.

#include "spectra/LabelPlacement.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const TLabelBox Area{100, 50, 900, 450};

// Every placed box inside the area, clear of its point, and no two sharing a pixel.
void ExpectSound(const std::vector<TLabelRequest>& requests, const std::vector<TLabelPlace>& places,
                 const std::vector<TLabelBox>& taken = {})
{
    ASSERT_EQ(places.size(), requests.size());
    for (size_t i = 0; i < places.size(); ++i) {
        if (!places[i].Placed)
            continue;
        const TLabelBox& b = places[i].Box;
        EXPECT_EQ(b.Width(), requests[i].Width);
        EXPECT_EQ(b.Height(), requests[i].Height);
        EXPECT_GE(b.Left, Area.Left) << i;
        EXPECT_LE(b.Right, Area.Right) << i;
        EXPECT_GE(b.Top, Area.Top) << i;
        EXPECT_LE(b.Bottom, Area.Bottom) << i;
        EXPECT_FALSE(LabelBoxesOverlap(
            b, {requests[i].AnchorX, requests[i].AnchorY, requests[i].AnchorX + 1, requests[i].AnchorY + 1}))
            << i;
        for (const TLabelBox& t : taken)
            EXPECT_FALSE(LabelBoxesOverlap(b, t)) << i;
        for (size_t j = i + 1; j < places.size(); ++j) {
            if (places[j].Placed) {
                EXPECT_FALSE(LabelBoxesOverlap(b, places[j].Box)) << i << " and " << j;
            }
        }
    }
}

TEST(LabelPlacement, AFreeLabelStandsAtItsPointWithoutLeader)
{
    struct Case {
        const char* Name;
        TLabelRequest Request;
        TLabelBox Box;
    } cases[] = {
        // A vertical label rising from just above a peak, hanging below a valley.
        {"peak", {400, 300, 12, 40, false}, {394, 259, 406, 299}},
        {"valley", {400, 300, 12, 40, true}, {394, 301, 406, 341}},
        // A number centred over its peak.
        {"number", {401, 200, 7, 12, false}, {398, 187, 405, 199}},
    };
    for (const Case& c : cases) {
        const std::vector<TLabelPlace> p = PlaceLabels({c.Request}, Area);
        ASSERT_TRUE(p[0].Placed) << c.Name;
        EXPECT_EQ(p[0].Box, c.Box) << c.Name;
        EXPECT_FALSE(p[0].Leader) << c.Name;
    }
}

TEST(LabelPlacement, CrowdedLabelsFanOutWithLeadersAndNeverOverlap)
{
    // Five bands within four pixels (3082, 3060, 3026 ... at the scale above 2000 cm-1).
    std::vector<TLabelRequest> r;
    for (int i = 0; i < 5; ++i)
        r.push_back({500 + i, 300 + 3 * i, 12, 40, true});
    const std::vector<TLabelPlace> p = PlaceLabels(r, Area);
    ExpectSound(r, p);
    int leaders = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        ASSERT_TRUE(p[i].Placed) << i;
        if (p[i].Leader) {
            ++leaders;
            // From just below its point to the middle of the label's top edge.
            EXPECT_EQ(p[i].LeaderX0, r[i].AnchorX);
            EXPECT_EQ(p[i].LeaderY0, r[i].AnchorY + 1);
            EXPECT_EQ(p[i].LeaderX1, p[i].Box.Left + 6);
            EXPECT_EQ(p[i].LeaderY1, p[i].Box.Top);
            // A short leader: the label stays near its point.
            EXPECT_LE(std::abs(p[i].LeaderX1 - p[i].LeaderX0), 3 * 13);
        }
    }
    EXPECT_EQ(leaders, 4);
}

TEST(LabelPlacement, LabelsAtTheEdgesAreKeptInsideTheFrame)
{
    const std::vector<TLabelRequest> r = {
        {300, 60, 12, 40, false},   // a peak near the top: "1116.(" ran over the frame
        {700, 440, 12, 40, true},   // a valley near the bottom: over the axis numbers
        {101, 300, 12, 40, false},  // at the left edge
        {899, 300, 12, 40, false},  // at the right edge
    };
    const std::vector<TLabelPlace> p = PlaceLabels(r, Area);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_TRUE(p[i].Placed) << i;
    ExpectSound(r, p);
    // Beside the point, tied to it by a leader to the near side.
    EXPECT_TRUE(p[0].Leader);
    EXPECT_EQ(p[0].Box.Top, Area.Top);
    EXPECT_EQ(p[0].LeaderY1, 59);
    EXPECT_TRUE(p[0].LeaderX1 == p[0].Box.Left || p[0].LeaderX1 == p[0].Box.Right - 1);
    EXPECT_EQ(p[1].Box.Bottom, Area.Bottom);
}

TEST(LabelPlacement, KeepsClearOfOtherCurvesLabelsAndLeavesOffWhatCannotFit)
{
    const std::vector<TLabelBox> taken = {{380, 250, 420, 299}};
    const std::vector<TLabelRequest> r = {{400, 300, 12, 40, false}, {400, 300, 12, 401, false}};
    const std::vector<TLabelPlace> p = PlaceLabels(r, Area, taken);
    ASSERT_TRUE(p[0].Placed);
    EXPECT_FALSE(p[1].Placed);  // taller than the frame
    ExpectSound(r, p, taken);
}

TEST(LabelPlacement, ManyRandomLabelsNeverOverlap)
{
    std::mt19937 random(735);
    std::uniform_int_distribution<int> x(Area.Left - 20, Area.Right + 20), y(Area.Top - 20, Area.Bottom + 20);
    std::vector<TLabelRequest> r;
    for (int i = 0; i < 400; ++i)
        r.push_back({x(random), y(random), 12, 30 + i % 25, i % 2 == 0});
    const std::vector<TLabelPlace> p = PlaceLabels(r, Area, {{300, 200, 400, 260}});
    ExpectSound(r, p, {{300, 200, 400, 260}});
    size_t placed = 0;
    for (const TLabelPlace& q : p)
        placed += q.Placed;
    EXPECT_GT(placed, r.size() / 2);
}

}  // namespace
