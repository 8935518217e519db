// The search measures on spectra made here: what must score 100, what must
// score less, and what must not count at all.

#include "archive/LibrarySearch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "archive/SearchGrid.h"
#include "document/ValueProcessing.h"

namespace {

// Absorbance bands (centre, width, height) on the grid, over a small base.
std::vector<float> Bands(std::initializer_list<std::array<double, 3>> bands, double shift = 0.0)
{
    // Each grid point gets a base of 0.05 plus one Gaussian per band, height × exp(-0.5·d²), where
    // d is the distance from the shifted centre in band widths; at the centre a band adds its full
    // height, and one width away it adds about 0.61 of it.
    std::vector<float> g(kGridPoints);
    for (int i = 0; i < kGridPoints; ++i) {
        double a = 0.05;
        for (const auto& b : bands) {
            const double d = (GridX(i) - b[0] - shift) / b[1];
            a += b[2] * std::exp(-0.5 * d * d);
        }
        g[static_cast<size_t>(i)] = static_cast<float>(a);
    }
    return g;
}

// Seven bands that serve as the reference spectrum throughout these tests.
const auto Ps = {std::array<double, 3>{3026, 12, 0.6},
                 {2923, 15, 0.9},
                 {1601, 6, 0.5},
                 {1493, 7, 1.1},
                 {1452, 8, 1.0},
                 {757, 9, 1.3},
                 {698, 8, 1.5}};

// Scores b against a over the mask; by default the mask covers the default search regions with the
// CO2 band left out.
double Hqi(TSearchMeasure m, const std::vector<float>& a, const std::vector<float>& b,
           const std::vector<uint8_t>& mask = SearchMask(DefaultSearchRegions(), Co2Band()))
{
    // Derivative correlation compares the grid derivatives of both spectra, so those are taken
    // first; the other measures get the raw values.
    if (m == TSearchMeasure::DerivativeCorrelation)
        return HitQuality(m, GridDerivative(a).data(), GridDerivative(b).data(), mask.data(), kGridPoints);
    return HitQuality(m, a.data(), b.data(), mask.data(), kGridPoints);
}

const TSearchMeasure Measures[] = {TSearchMeasure::Correlation, TSearchMeasure::DerivativeCorrelation,
                                   TSearchMeasure::Euclidean};

}  // namespace

TEST(LibrarySearch, SameSpectrumScaledOrOffsetScoresHundred)
{
    const std::vector<float> a = Bands(Ps);
    std::vector<float> scaled = a;
    // 2.5·v + 0.3 changes both scale and baseline, and every measure must still give 100 within
    // 1e-4, so no measure may depend on either.
    for (float& v : scaled)
        v = 2.5f * v + 0.3f;
    for (TSearchMeasure m : Measures) {
        SCOPED_TRACE(SearchMeasureWord(m));
        EXPECT_NEAR(Hqi(m, a, a), 100.0, 1e-6);
        EXPECT_NEAR(Hqi(m, a, scaled), 100.0, 1e-4);
    }
}

TEST(LibrarySearch, ShiftedBandLowersTheScoreStepByStep)
{
    const std::vector<float> a = Bands({{1700, 15, 1.0}, {1100, 20, 0.7}});
    for (TSearchMeasure m : Measures) {
        SCOPED_TRACE(SearchMeasureWord(m));
        // Starting just above 100 lets the unshifted case, which scores 100, pass the strict
        // less-than check.
        double last = 100.0 + 1e-9;
        for (double shift : {0.0, 4.0, 8.0, 16.0, 32.0}) {
            const double q = Hqi(m, a, Bands({{1700, 15, 1.0}, {1100, 20, 0.7}}, shift));
            EXPECT_LT(q, last) << "shift " << shift;
            last = q;
        }
        // After a 32 cm-1 shift, the score must fall below 60.
        EXPECT_LT(last, 60.0);
    }
}

TEST(LibrarySearch, MaskedAndMissingPointsDoNotCount)
{
    const std::vector<float> a = Bands(Ps);
    // A CO2 doublet only in the second spectrum: masked by default.
    const std::vector<float> co2 = Bands({{3026, 12, 0.6},
                                          {2923, 15, 0.9},
                                          {1601, 6, 0.5},
                                          {1493, 7, 1.1},
                                          {1452, 8, 1.0},
                                          {757, 9, 1.3},
                                          {698, 8, 1.5},
                                          {2350, 10, 2.0}});
    // This mask excludes no band, so the CO2 doublet counts and must pull the score below 95.
    const std::vector<uint8_t> all = SearchMask(DefaultSearchRegions(), {});
    for (TSearchMeasure m : Measures) {
        SCOPED_TRACE(SearchMeasureWord(m));
        EXPECT_NEAR(Hqi(m, a, co2), 100.0, 1e-4);
        EXPECT_LT(Hqi(m, a, co2, all), 95.0);
    }
    // A spectrum that stops at 1000 cm-1 is compared where it has points;
    // with a region wholly outside them there is nothing to compare.
    std::vector<float> part = a;
    // NaN marks the missing points below 1000 cm-1.
    for (int i = 0; i < kGridPoints; ++i)
        if (GridX(i) < 1000)
            part[static_cast<size_t>(i)] = NAN;
    // Correlation leaves out NaN points, so the remaining range still matches exactly.
    EXPECT_NEAR(Hqi(TSearchMeasure::Correlation, a, part), 100.0, 1e-4);
    // The region from 900 to 400 lies wholly below 1000, where every point is NaN, and -1 is the
    // result when nothing is left to compare.
    EXPECT_EQ(Hqi(TSearchMeasure::Correlation, a, part, SearchMask({{900, 400}}, {})), -1.0);
}

TEST(LibrarySearch, HitsComeBestFirstWithTheGapToTheNext)
{
    TSearchIndex index;
    // Entry 7 holds the same bands shifted by 12 cm-1, so it must rank below the exact match,
    // entry 8.
    index.Add(7, "shifted", Bands(Ps, 12.0));
    index.Add(8, "polystyrene", Bands(Ps));
    index.Add(9, "other", Bands({{1720, 10, 1.0}}));
    std::vector<float> flat(kGridPoints, 0.1f);
    index.Add(10, "flat", flat);  // nothing to correlate: left out
    const auto mask = SearchMask(DefaultSearchRegions(), Co2Band());
    // Only the best 2 of the three scoring entries are returned.
    const auto hits = SearchIndex(index, Bands(Ps), TSearchMeasure::Correlation, mask, 2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].Id, 8);
    EXPECT_EQ(hits[0].Name, "polystyrene");
    EXPECT_EQ(hits[1].Id, 7);
    EXPECT_NEAR(hits[0].Gap, hits[0].Quality - hits[1].Quality, 1e-9);
    // The gap of the last listed hit is still measured to the next entry, "other", which is not
    // returned.
    EXPECT_GT(hits[1].Gap, 0.0);  // to the third hit, which is not listed
    // Asking for 10 hits returns only 3, which confirms that the flat entry is left out.
    EXPECT_EQ(SearchIndex(index, Bands(Ps), TSearchMeasure::Correlation, mask, 10).size(), 3u);
}

TEST(LibrarySearch, CurvesComeOnTheGridInAbsorbance)
{
    // The same scan as %T and as Abs, 4000 -> 400 at 1 cm-1 in its two
    // segments, lands on the same grid.
    TDocCurve abs;
    abs.Params.Mode = 1;
    abs.Info.XDataFrom = 4000, abs.Info.XDataTo = 400, abs.Info.SplitX = 2000;
    // 4000 to 2000 at 1 cm-1 gives 2001 points and 2000 to 400 gives 1601; the shared point at
    // 2000 counts once, so the total is 2001 + 1601 − 1 = 3601.
    abs.Info.Seg1Count = 2001, abs.Info.Seg2Count = 1601, abs.Info.Capacity = 3601,
    abs.Info.PointCount = 3601;
    for (int i = 0; i < 3601; ++i)
        abs.Values.push_back(static_cast<float>(0.5 + 0.4 * std::sin(i / 50.0)));
    TDocCurve pt = abs;
    pt.Params.Mode = 0;
    // The same values turned into transmittance; GridOfCurve must turn them back into absorbance
    // for the two grids to agree within 1e-4.
    AbsorbanceToTransmittance(pt.Values.data(), pt.Count());
    std::vector<float> ga, gt;
    std::string why;
    ASSERT_TRUE(GridOfCurve(abs, ga, why)) << why;
    ASSERT_TRUE(GridOfCurve(pt, gt, why)) << why;
    for (int i = 0; i < kGridPoints; ++i)
        ASSERT_NEAR(gt[static_cast<size_t>(i)], ga[static_cast<size_t>(i)], 1e-4) << GridX(i);
    // Grid point 1 is at 3996 cm-1, which is curve index 4, four 1 cm-1 steps down from 4000.
    EXPECT_NEAR(ga[1], abs.Values[4], 1e-6);  // 3996 cm-1

    TDocCurve energy = abs, drive = abs;
    energy.Params.Mode = 2;
    drive.Params.ScanMode = 2;
    // A curve with Mode 2 or with ScanMode 2 is refused, and the reason is left in why.
    EXPECT_FALSE(GridOfCurve(energy, ga, why));
    EXPECT_FALSE(GridOfCurve(drive, ga, why));
    EXPECT_FALSE(why.empty());
}

TEST(LibrarySearch, RegionsAndMeasuresAreReadStrictly)
{
    // Reversed ends are stored high end first; 4001 is out of range, and a single number, equal
    // ends, non-numbers and trailing text are all rejected.
    struct {
        const char* Text;
        bool Ok;
        double From, To;
    } const cases[] = {{"1800-1500", true, 1800, 1500},
                       {"1500-1800", true, 1800, 1500},
                       {"4000-400", true, 4000, 400},
                       {"4001-400", false, 0, 0},
                       {"1500", false, 0, 0},
                       {"1500-1500", false, 0, 0},
                       {"a-b", false, 0, 0},
                       {"1800-1500x", false, 0, 0}};
    for (const auto& c : cases) {
        TWavenumberRange r;
        EXPECT_EQ(ParseWavenumberRange(c.Text, r), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_TRUE(r.From == c.From && r.To == c.To) << c.Text;
        }
    }
    TSearchMeasure m;
    // dcorr must select derivative correlation, while cosine matches no measure.
    EXPECT_TRUE(SearchMeasureOf("dcorr", m) && m == TSearchMeasure::DerivativeCorrelation);
    EXPECT_FALSE(SearchMeasureOf("cosine", m));
}
