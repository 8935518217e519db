// The qualification's band finder and verdict: band centres found on
// synthetic spectra whose centres are known, and the verdict on the
// simulator's polystyrene as the instrument samples it, healthy and with its
// wavenumber scale slipped.

#include "qualify/Qualification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/SampleSpectrum.h"

namespace {

// A scan's abscissas: 2 cm-1 above 2000 cm-1, 1 cm-1 below, as the
// instrument steps at its normal speed.
std::vector<double> ScanGrid()
{
    std::vector<double> x;
    for (double v = 4000; v > 2000; v -= 2)
        x.push_back(v);
    for (double v = 2000; v >= 400; v -= 1)
        x.push_back(v);
    return x;
}

struct TSyntheticBand {
    double Centre, Depth, HalfWidth;
};

// %T of Lorentzian absorbance bands on a 95 %T baseline.
std::vector<double> Synthetic(const std::vector<double>& x, const std::vector<TSyntheticBand>& bands)
{
    std::vector<double> t;
    for (const double v : x) {
        double a = 0;
        for (const TSyntheticBand& b : bands) {
            const double u = (v - b.Centre) / b.HalfWidth;
            a += b.Depth / (1 + u * u);
        }
        t.push_back(95.0 * std::pow(10.0, -a));
    }
    return t;
}

TQualificationSpectrum OnScanGrid(const TSampleSpectrum& film, double shift)
{
    const std::vector<double> x = ScanGrid();
    std::vector<double> t;
    for (const double v : x)
        t.push_back(film.TransmittanceAt(v - shift));
    return QualificationSpectrum(x, t, false);
}

}  // namespace

TEST(Qualification, BandCentresFoundOnAndBetweenGridPoints)
{
    // Centres on a point, a quarter and half way between points, on both
    // spacings, a narrow band and one with a strong neighbour.
    const std::vector<TSyntheticBand> bands = {
        {3060.0, 0.5, 6.0}, {3001.5, 0.4, 5.0},  {2849.5, 0.5, 9.0},  {1942.9, 0.15, 8.0},
        {1601.2, 0.5, 4.0}, {1583.0, 0.15, 3.5}, {1154.5, 0.12, 4.0}, {1028.25, 0.45, 4.0},
    };
    const std::vector<double> x = ScanGrid();
    for (const bool absorbance : {false, true}) {
        SCOPED_TRACE(absorbance ? "absorbance" : "transmittance");
        std::vector<double> y = Synthetic(x, bands);
        if (absorbance)
            for (double& v : y)
                v = -std::log10(v / 100.0);
        const TQualificationSpectrum s = QualificationSpectrum(x, y, absorbance);
        for (const TSyntheticBand& b : bands) {
            const auto found = FindBandMinimum(s, b.Centre, 5.0);
            ASSERT_TRUE(found.has_value()) << b.Centre;
            // Where the sum of the bands truly has its minimum: a neighbour's
            // tail moves it off the centre (1583 by a tenth, pulled by 1601),
            // and that is what the instrument shows too.
            double truth = b.Centre;
            for (double v = b.Centre - 1.0; v <= b.Centre + 1.0; v += 0.001)
                if (Synthetic({v}, bands)[0] < Synthetic({truth}, bands)[0])
                    truth = v;
            // The parabola's own error, largest half way between points of
            // the 2 cm-1 spacing, is some 0.03 cm-1 for the narrowest band.
            EXPECT_NEAR(*found, truth, 0.05) << b.Centre;
            EXPECT_NEAR(*found, b.Centre, 0.15) << b.Centre;
        }
    }
}

TEST(Qualification, WindowWithoutAMinimumOfItsOwnFindsNothing)
{
    const std::vector<double> x = ScanGrid();
    const TQualificationSpectrum s = QualificationSpectrum(x, Synthetic(x, {{1601.0, 0.5, 4.0}}), false);
    EXPECT_FALSE(FindBandMinimum(s, 1620.0, 5.0).has_value());  // only the band's flank
    EXPECT_FALSE(FindBandMinimum(s, 1300.0, 5.0).has_value());  // flat baseline: lowest on an edge
    EXPECT_FALSE(FindBandMinimum(s, 401.0, 5.0).has_value());   // at the end of the spectrum
    EXPECT_TRUE(FindBandMinimum(s, 1604.0, 5.0).has_value());

    // The point where a scan's two spacings meet, given twice, counts once.
    std::vector<double> joined = {2006, 2004, 2002, 2000, 2000, 1999, 1998, 1997, 1996};
    const std::vector<double> t = Synthetic(joined, {{2000.4, 0.3, 3.0}});
    const auto found = FindBandMinimum(QualificationSpectrum(joined, t, false), 2000.0, 5.0);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, 2000.4, 0.1);
}

TEST(Qualification, SimulatedFilmPassesAndASlippedScaleFailsNamingTheBands)
{
    const TSampleSpectrum film = BuiltinPolystyrene();
    const TQualificationTable table = DefaultQualificationTable();

    const TQualificationResult healthy = Qualify(OnScanGrid(film, 0.0), table);
    EXPECT_TRUE(healthy.Pass);
    EXPECT_TRUE(healthy.Failures().empty());
    ASSERT_EQ(healthy.Bands.size(), 7u);
    for (const TBandResult& b : healthy.Bands) {
        ASSERT_TRUE(b.Found.has_value()) << b.Band.Reference;
        EXPECT_LE(std::fabs(b.Deviation), 0.6) << b.Band.Reference;
    }
    // What the film gives, as its reference values say: 56 %T and 20 %T.
    ASSERT_EQ(healthy.Resolution.size(), 2u);
    EXPECT_NEAR(healthy.Resolution[0].Difference, 56.4, 1.0);
    EXPECT_NEAR(healthy.Resolution[1].Difference, 20.0, 1.0);

    const TQualificationResult slipped = Qualify(OnScanGrid(film, 2.0), table);
    EXPECT_FALSE(slipped.Pass);
    const std::vector<std::string> expected = {"3060.0 cm-1", "2849.5 cm-1", "1942.9 cm-1", "1601.2 cm-1",
                                               "1583.0 cm-1", "1154.5 cm-1", "1028.3 cm-1"};
    EXPECT_EQ(slipped.Failures(), expected);
    for (size_t i = 0; i < slipped.Bands.size(); ++i)
        EXPECT_NEAR(slipped.Bands[i].Deviation, healthy.Bands[i].Deviation + 2.0, 0.15) << i;
    // A shift leaves the resolution as it was.
    EXPECT_TRUE(slipped.Resolution[0].Pass && slipped.Resolution[1].Pass);

    // The printed table says the same, row by row.
    const auto rows = QualificationRows(slipped);
    ASSERT_EQ(rows.size(), 1u + 7u + 2u);
    EXPECT_EQ(rows[1][1], "3060.0");
    EXPECT_EQ(rows[1][5], "不合格");
    EXPECT_EQ(rows[8][0], "分辨率");
    EXPECT_EQ(rows[8][5], "合格");
}

TEST(Qualification, ResolutionFailsWhenTheBandsAreBlurred)
{
    // The same pair of bands, sharp and smeared: a poor resolution fills the
    // gap between 1601 and 1583 and the difference drops below its limit.
    const std::vector<double> x = ScanGrid();
    TQualificationTable table;
    table.Bands.push_back({1601.0, 1.0, 5.0});
    table.Resolution.push_back({1589.0, 1583.0, 12.0, 3.0});
    const auto sharp =
        Qualify(QualificationSpectrum(x, Synthetic(x, {{1601, 0.5, 4}, {1583, 0.2, 3.5}}), false), table);
    const auto blurred =
        Qualify(QualificationSpectrum(x, Synthetic(x, {{1601, 0.5, 9}, {1583, 0.2, 9}}), false), table);
    EXPECT_TRUE(sharp.Pass);
    EXPECT_FALSE(blurred.Pass);
    EXPECT_EQ(blurred.Failures(), std::vector<std::string>{"1589.0/1583.0"});
}
