// Processing on the real abscissa, checked against numbers worked out
// independently: published Savitzky-Golay tables, exact derivatives of
// lines and parabolas, the areas and positions of Lorentzian bands.

#include "document/ProcessingSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "document/ProcessingUndo.h"
#include "document/SpectralMath.h"
#include "document/SpectrumFile.h"

namespace {

// A scan of this instrument: 4000-2000 cm-1 every 2, 2000-400 every 1.
TDocCurve ScanCurve(const std::function<double(double)>& f, uint8_t mode = 1)
{
    // Builds a curve in two segments that share the point at 2000. That gives (4000 - 2000) / 2 +
    // 1 = 1001 points and 2000 - 400 + 1 = 1601 points, 2601 in all. Each value is f at that
    // point's exact abscissa. Mode 1 is treated in these tests as absorbance and mode 0 as percent
    // transmittance.
    TDocCurve c;
    c.Params.Mode = mode;
    c.Info.XDataFrom = 4000, c.Info.XDataTo = 400, c.Info.SplitX = 2000;
    c.Info.Seg1Count = 1001, c.Info.Seg2Count = 1601, c.Info.Capacity = 2601, c.Info.PointCount = 2601;
    c.Values.resize(2601);
    for (int32_t i = 0; i < 2601; ++i)
        c.Values[static_cast<size_t>(i)] = static_cast<float>(f(c.ExactAbscissaAt(i)));
    return c;
}

double Lorentz(double x, double centre, double fwhm, double height)
{
    // u is the distance from the centre in half-widths, so x = centre gives height and, for
    // example, centre 1600 with fwhm 15 gives height / 2 at x = 1607.5.
    const double u = (x - centre) / (0.5 * fwhm);
    return height / (1.0 + u * u);
}

// Splits on single spaces, so two spaces in a row would give an empty word. The parser must
// succeed and leave i on the last word, which means it used them all.
TProcessStep Step(const std::string& words)
{
    std::vector<std::string> args;
    size_t from = 0;
    while (from < words.size()) {
        const size_t sp = std::min(words.find(' ', from), words.size());
        args.push_back(words.substr(from, sp - from));
        from = sp + 1;
    }
    TProcessStep s;
    std::string error;
    size_t i = 0;
    EXPECT_TRUE(ParseProcessStep(args, i, s, error)) << words << ": " << error;
    EXPECT_EQ(i + 1, args.size()) << words;
    return s;
}

// The abscissa of the largest value, refined by the parabola through it and
// its neighbours, in index units.
double PeakIndex(const std::vector<double>& y)
{
    // The largest value must not be the first or last, since both of its neighbours are read.
    const auto m = static_cast<size_t>(std::max_element(y.begin(), y.end()) - y.begin());
    const double a = y[m - 1], b = y[m], c = y[m + 1];
    // The vertex of the parabola through the three points. For a = 0.5, b = 1, c = 0.7 it lies 0.5
    // * (-0.2) / (-0.8) = 0.125 past m, toward the larger neighbour c.
    return static_cast<double>(m) + 0.5 * (a - c) / (a - 2 * b + c);
}

}  // namespace

// A unit-spaced, increasing abscissa, so the weights are those of the tables: per index for
// smoothing, and per unit of x for derivatives.
TEST(SavitzkyGolay, PublishedConvolutionWeightsOnAnEvenGrid)
{
    struct TCase {
        int Window, Order, Deriv;
        std::vector<double> Weights;  // applied to y[i-h .. i+h]
    };
    const std::vector<TCase> cases = {
        {5, 2, 0, {-3 / 35., 12 / 35., 17 / 35., 12 / 35., -3 / 35.}},
        {7, 2, 0, {-2 / 21., 3 / 21., 6 / 21., 7 / 21., 6 / 21., 3 / 21., -2 / 21.}},
        {7, 4, 0, {5 / 231., -30 / 231., 75 / 231., 131 / 231., 75 / 231., -30 / 231., 5 / 231.}},
        {5, 2, 1, {-2 / 10., -1 / 10., 0, 1 / 10., 2 / 10.}},
        {5, 2, 2, {2 / 7., -1 / 7., -2 / 7., -1 / 7., 2 / 7.}},
    };
    std::vector<double> x(41);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<double>(i);
    for (const TCase& c : cases) {
        // The response to a unit impulse at 20, read at 20 + h - k, is weight k.
        std::vector<double> y(41, 0.0), out;
        y[20] = 1.0;
        std::string error;
        ASSERT_TRUE(SavitzkyGolay(x, y, c.Window, c.Order, c.Deriv, out, error)) << error;
        const int h = c.Window / 2;
        // out[j] sums weight k times y[j - h + k], and with the impulse at 20 only k = 20 + h - j
        // contributes.
        for (int k = 0; k < c.Window; ++k)
            EXPECT_NEAR(out[static_cast<size_t>(20 + h - k)], c.Weights[static_cast<size_t>(k)], 1e-12)
                << c.Window << "/" << c.Order << "/" << c.Deriv << " weight " << k;
    }
}

// The spacing changes from 2 to 1 cm-1 at 2000. A derivative taken per index instead of per
// wavenumber would change by a factor of two there.
TEST(SavitzkyGolay, DerivativesPerWavenumberHaveNoStepAtTheChangeOfSpacing)
{
    // A line and a parabola in cm-1: their derivatives are exact for any
    // window that fits them, across 2000 cm-1 and at both ends.
    TDocCurve line = ScanCurve([](double x) { return 0.2 + 1e-4 * x; });
    ASSERT_EQ(ApplyProcessStep(line, Step("sg 9 2 1"), {}), "");
    // Within what the float values hold (a 2x step would be 1e-4).
    for (float v : line.Values)
        ASSERT_NEAR(v, 1e-4, 1e-7);
    EXPECT_STREQ(line.Info.YTitle, "d(Abs)/d\xA6\xCD");  // GBK for ν

    TDocCurve parabola = ScanCurve([](double x) { return 1e-7 * (x - 2100) * (x - 2100); });
    // A cubic window of 11 fits the parabola exactly, and its second derivative is 2 * 1e-7 = 2e-7
    // everywhere.
    ASSERT_EQ(ApplyProcessStep(parabola, Step("sg 11 3 2"), {}), "");
    for (float v : parabola.Values)
        ASSERT_NEAR(v, 2e-7, 6e-9);
}

TEST(SavitzkyGolay, SmoothingKeepsLorentzianBandsWhereTheyAre)
{
    // A descending abscissa, 1800 down to 1401, with band centres off the grid, so the refined
    // peak falls between points.
    std::vector<double> x(400);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 1800.0 - static_cast<double>(i);
    for (const double centre : {1700.0, 1650.3, 1601.71, 1500.5}) {
        std::vector<double> y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = Lorentz(x[i], centre, 8.0, 1.0);
        const double before = PeakIndex(y);
        for (const auto& [w, p] : {std::pair{11, 2}, {15, 4}, {25, 2}}) {
            std::vector<double> out;
            std::string error;
            ASSERT_TRUE(SavitzkyGolay(x, y, w, p, 0, out, error));
            // A symmetric smoothing window leaves a symmetric band's vertex in place, even for the
            // window of 25 against an 8 cm-1 band.
            EXPECT_NEAR(PeakIndex(out), before, 0.02) << centre << " window " << w;
        }
    }
}

TEST(SavitzkyGolay, RefusesWhatItCannotFit)
{
    const std::vector<double> x = {5, 4, 3, 2, 1, 0}, y(6, 1.0);
    std::vector<double> out;
    std::string error;
    // Each case breaks a different condition on six points: an even window, windows of 27 and 7
    // that exceed the points, an order equal to the window, and a derivative above the order.
    for (const auto& [w, p, d] : {std::tuple{4, 2, 0}, {27, 2, 0}, {5, 5, 0}, {5, 2, 3}, {7, 2, 0}})
        EXPECT_FALSE(SavitzkyGolay(x, y, w, p, d, out, error)) << w << " " << p << " " << d;
}

TEST(Resampling, KeepsBandAreasAndPositions)
{
    // Two bands on a 0.5 cm-1 grid, 1800 down to 1200 in 1201 points.
    std::vector<double> x(1201), y(1201);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = 1800.0 - static_cast<double>(i) * 0.5;
        y[i] = Lorentz(x[i], 1500.3, 12.0, 1.0) + Lorentz(x[i], 1420.0, 20.0, 0.4);
    }
    const double area = AbsoluteArea(x, y);
    // Steps both finer and coarser than the source grid, including 1.5, which does not divide it.
    for (const double step : {0.25, 1.0, 1.5, 2.0}) {
        std::vector<double> at;
        for (double v = 1800.0; v >= 1200.0; v -= step)
            at.push_back(v);
        const std::vector<double> r = ResampleValues(x, y, at);
        EXPECT_NEAR(AbsoluteArea(at, r) / area, 1.0, 1e-3) << step;
        // The strongest band's position, in cm-1.
        std::vector<double> near(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(350 / step));
        // Index units back to cm-1 on the new grid. The tolerance grows with the step, to 0.12 at
        // step 2.
        const double peak = 1800.0 - PeakIndex(near) * step;
        EXPECT_NEAR(peak, 1500.3, 0.05 * step + 0.02) << step;
    }
}

TEST(Resampling, OntoASpacingOrAnotherCurvesPointsKeepsTheSplitAtAPoint)
{
    TDocCurve c = ScanCurve([](double x) { return 0.5 + 0.3 * std::sin(x / 50.0); });
    ASSERT_EQ(ApplyProcessStep(c, Step("resample 3"), {}), "");
    const std::vector<double> x = CurveAbscissas(c);
    EXPECT_DOUBLE_EQ(x.front(), 3998.0);
    EXPECT_DOUBLE_EQ(x.back(), 401.0);
    // 3998 - 401 = 3597 = 3 * 1199, so 1199 gaps of 3 and 1200 points.
    ASSERT_EQ(x.size(), 1200u);
    for (size_t i = 1; i < x.size(); ++i)
        ASSERT_NEAR(x[i - 1] - x[i], 3.0, 1e-9);
    for (size_t i = 0; i < x.size(); i += 37)
        EXPECT_NEAR(c.Values[i], 0.5 + 0.3 * std::sin(x[i] / 50.0), 2e-5);

    // Onto a curve of 3000-1000 cm-1: its points, over the range both hold.
    TDocCurve target = ScanCurve([](double) { return 0.0; });
    // The target keeps 3000-2000 at 2 (501 points) and 2000-1000 at 1 (1001 points), so d takes
    // those two segment counts.
    ASSERT_EQ(ApplyProcessStep(target, Step("trim 3000-1000"), {}), "");
    TDocCurve d = ScanCurve([](double x) { return x / 1000.0; });
    TProcessStep onto = Step("resample other.ir");
    ASSERT_EQ(ApplyProcessStep(d, onto, {&target}), "");
    EXPECT_EQ(CurveAbscissas(d), CurveAbscissas(target));
    EXPECT_EQ(d.Info.Seg1Count, 501);
    EXPECT_EQ(d.Info.Seg2Count, 1001);
    // The values are x / 1000, so the first point at 3000 gives 3.0.
    EXPECT_NEAR(d.Values.front(), 3.0, 1e-6);

    // Nothing in common.
    TDocCurve far = ScanCurve([](double) { return 0.0; });
    ASSERT_EQ(ApplyProcessStep(far, Step("trim 3900-3500"), {}), "");
    TDocCurve low = ScanCurve([](double) { return 1.0; });
    ASSERT_EQ(ApplyProcessStep(low, Step("trim 1000-500"), {}), "");
    // 3900-3500 and 1000-500 do not overlap, so the resample must report an error instead of
    // producing an empty curve.
    EXPECT_NE(ApplyProcessStep(low, onto, {&far}), "");
}

TEST(Subtraction, AScaledCopyLeavesNothingInEitherOrdinate)
{
    const auto bands = [](double x) { return Lorentz(x, 1600, 15, 0.8) + Lorentz(x, 1100, 30, 0.5); };
    for (const uint8_t mode : {uint8_t{1}, uint8_t{0}}) {
        // In mode 0 the same absorbance is stored as percent transmittance, 10^(2 - A).
        const auto value = [&](double a) { return mode == 1 ? a : std::pow(10.0, 2.0 - a); };
        TDocCurve reference = ScanCurve([&](double x) { return value(bands(x)); }, mode);
        TDocCurve sample = ScanCurve([&](double x) { return value(0.37 * bands(x) + 0.05); }, mode);
        // --auto chooses the factor from the 1700-1500 range. The exact answer is 0.37, which
        // leaves only the 0.05 offset.
        ASSERT_EQ(ApplyProcessStep(sample, Step("subtract ref.ir --auto 1700-1500"), {&reference}), "");
        for (size_t i = 0; i < sample.Values.size(); i += 11) {
            // Transmittance is converted back to absorbance, so both modes must leave a flat 0.05
            // in absorbance. This holds only if the subtraction works in absorbance.
            const double a = mode == 1 ? sample.Values[i] : 2.0 - std::log10(sample.Values[i]);
            ASSERT_NEAR(a, 0.05, 1e-4) << "mode " << int{mode} << " point " << i;
        }
    }
    // A reference on another grid is resampled, not paired by index.
    TDocCurve reference = ScanCurve([&](double x) { return bands(x); });
    ASSERT_EQ(ApplyProcessStep(reference, Step("resample 1.5"), {}), "");
    TDocCurve sample = ScanCurve([&](double x) { return 2.0 * bands(x); });
    ASSERT_EQ(ApplyProcessStep(sample, Step("subtract ref.ir --factor 2"), {&reference}), "");
    for (float v : sample.Values)
        ASSERT_NEAR(v, 0.0, 0.008);  // 1 % of the strongest band
}

TEST(Baselines, RubberBandBringsASlopingTransmittanceTo100BetweenBands)
{
    // The continuum rises linearly from 88 at 400 cm-1 to 98 at 4000 cm-1, and the bands multiply
    // it as transmittance.
    const auto slope = [](double x) { return 88.0 + 10.0 * (x - 400.0) / 3600.0; };
    TDocCurve c = ScanCurve(
        [&](double x) {
            return slope(x) * std::pow(10.0, -(Lorentz(x, 2900, 40, 0.6) + Lorentz(x, 1450, 20, 0.9)));
        },
        0);
    ASSERT_EQ(ApplyProcessStep(c, Step("baseline rubber"), {}), "");
    for (int32_t i = 0; i < c.Count(); ++i) {
        const double x = c.ExactAbscissaAt(i);
        // Only points at least 400 cm-1 from the 2900 band and 250 cm-1 from the 1450 band are
        // checked, where the continuum alone should remain.
        if (std::fabs(x - 2900) > 400 && std::fabs(x - 1450) > 250) {
            ASSERT_NEAR(c.Values[static_cast<size_t>(i)], 100.0, 0.5) << x;
        }
    }
}

TEST(Baselines, ThroughChosenPointsStraightOrPolynomial)
{
    // A parabolic background under one band in absorbance.
    const auto background = [](double x) { return 0.1 + 2e-8 * (x - 2500) * (x - 2500); };
    for (const char* words :
         {"baseline points 3800,3200,2400,1200,500 --degree 2",
          "baseline points 3900,3700,3400,3100,2800,2500,2200,1900,1600,1300,1000,700,450"}) {
        TDocCurve c = ScanCurve([&](double x) { return background(x) + Lorentz(x, 1750, 10, 1.0); });
        ASSERT_EQ(ApplyProcessStep(c, Step(words), {}), "");
        // The band's own tails lift the anchors a little.
        const double tolerance = std::string(words).find("degree") != std::string::npos ? 2e-4 : 5e-3;
        for (int32_t i = 0; i < c.Count(); i += 7) {
            const double x = c.ExactAbscissaAt(i);
            ASSERT_NEAR(c.Values[static_cast<size_t>(i)], Lorentz(x, 1750, 10, 1.0), tolerance)
                << words << " " << x;
        }
    }
    TDocCurve c = ScanCurve([](double) { return 1.0; });
    std::string error;
    // An anchor at 5000 lies outside the curve's 4000-400 range, and two anchors cannot set a
    // degree-3 fit. Both give an empty result even though the words parse.
    EXPECT_TRUE(StepBaseline(c, Step("baseline points 3000,5000"), error).empty());
    EXPECT_TRUE(StepBaseline(c, Step("baseline points 3000,2000 --degree 3"), error).empty());
}

TEST(Normalisation, EachKindGivesItsUnit)
{
    const auto f = [](double x) { return 0.02 + Lorentz(x, 1600, 15, 0.8) + Lorentz(x, 1000, 30, 1.3); };
    struct TCase {
        const char* Words;
        std::function<double(const TDocCurve&)> Measure;
    };
    const std::vector<TCase> cases = {
        {"normalize max",
         [](const TDocCurve& c) { return *std::max_element(c.Values.begin(), c.Values.end()); }},
        {"normalize band 1600",
         [](const TDocCurve& c) { return LinearAt(CurveAbscissas(c), CurveValues(c), 1600); }},
        {"normalize area",
         [](const TDocCurve& c) { return AbsoluteArea(CurveAbscissas(c), CurveValues(c)); }},
        {"normalize vector",
         [](const TDocCurve& c) {
             double s = 0;
             for (float v : c.Values)
                 s += double{v} * v;
             return std::sqrt(s);
         }},
    };
    for (const TCase& k : cases) {
        TDocCurve c = ScanCurve(f);
        ASSERT_EQ(ApplyProcessStep(c, Step(k.Words), {}), "") << k.Words;
        EXPECT_NEAR(k.Measure(c), 1.0, 1e-5) << k.Words;
    }
    TDocCurve t = ScanCurve([](double) { return 50.0; }, 0);
    // Normalising a transmittance curve to its maximum is refused.
    EXPECT_NE(ApplyProcessStep(t, Step("normalize max"), {}), "");
    TDocCurve flat = ScanCurve([](double) { return 0.0; });
    // An all-zero curve has norm 0, so the vector kind reports an error.
    EXPECT_NE(ApplyProcessStep(flat, Step("normalize vector"), {}), "");
}

TEST(Conversions, KubelkaMunkAtrAverageAndOffset)
{
    TDocCurve r = ScanCurve([](double) { return 50.0; }, 0);
    ASSERT_EQ(ApplyProcessStep(r, Step("km"), {}), "");
    EXPECT_NEAR(r.Values[100], 0.25, 1e-7);  // (1 - 0.5)^2 / (2 * 0.5)
    // Kubelka-Munk output is stored as mode 1.
    EXPECT_EQ(r.Params.Mode, 1);

    // Absorbance grows with the wavelength on a crystal: taken back as nu / nu_ref.
    TDocCurve a = ScanCurve([](double) { return 0.3; });
    // With no --at, the reference here is 1000 cm-1. Index 500 lies at 4000 - 2 * 500 = 3000 cm-1
    // and is tripled; index 2000 lies at 2000 - 1000 = 1000 cm-1 and is unchanged.
    ASSERT_EQ(ApplyProcessStep(a, Step("atr --crystal 2.4 --angle 45"), {}), "");
    EXPECT_NEAR(a.Values[500], 0.3 * 3000 / 1000, 1e-6);   // at 3000 cm-1
    EXPECT_NEAR(a.Values[2000], 0.3 * 1000 / 1000, 1e-6);  // at 1000 cm-1
    std::vector<std::string> args = {"atr", "--crystal", "1.4"};
    size_t i = 0;
    TProcessStep s;
    std::string error;
    EXPECT_FALSE(ParseProcessStep(args, i, s, error));  // no total reflection

    TDocCurve one = ScanCurve([](double x) { return x / 1000.0; });
    TDocCurve two = ScanCurve([](double x) { return 3.0 * x / 1000.0; });
    ASSERT_EQ(ApplyProcessStep(two, Step("trim 3500-500"), {}), "");
    // The average covers only the range the two curves share, so it starts at 3500.
    ASSERT_EQ(ApplyProcessStep(one, Step("average two.ir"), {&two}), "");
    EXPECT_NEAR(CurveAbscissas(one).front(), 3500.0, 1e-9);
    EXPECT_NEAR(one.Values.front(), 7.0, 1e-5);  // (3.5 + 10.5) / 2
    ASSERT_EQ(ApplyProcessStep(one, Step("offset -0.5"), {}), "");
    EXPECT_NEAR(one.Values.front(), 6.5, 1e-5);
}

TEST(ProcessSteps, WordsReadBackToTheSameStep)
{
    // Each description must match the words exactly, including operand suffixes such as ":2", the
    // number formats and the order of options.
    for (const char* words :
         {"baseline rubber", "baseline points 3900,2500.5,1800 --degree 3", "baseline points 3900,400",
          "sg 9 2 1", "sg 25 4 0", "normalize max", "normalize band 1601.4", "normalize area",
          "normalize vector", "offset -0.125", "resample 0.5", "resample ref.ir:2",
          "subtract water.ir --factor 0.7", "subtract co2.ir:3 --auto 2400-2280", "average b.ir c.ir:2",
          "trim 3000-650", "km", "atr --crystal 4 --sample-index 1.5 --angle 45 --at 1000"})
        EXPECT_EQ(DescribeProcessStep(Step(words)), words);

    // Each of these must fail to parse. The words are split here rather than by Step, because Step
    // expects success.
    for (const char* words :
         {"baseline", "baseline points 3000,x", "baseline points 3000 --degree 6", "sg 8 2", "sg 9 5",
          "sg 9 2 3", "normalize band", "normalize mean", "offset nan", "resample 0", "resample --x",
          "subtract a.ir", "subtract a.ir --auto 1700", "average", "average --x", "trim 3000",
          "trim 3000-3000", "atr --angle 10"}) {
        std::vector<std::string> args;
        for (size_t from = 0, sp; from < std::strlen(words); from = sp + 1) {
            sp = std::min(std::string(words).find(' ', from), std::strlen(words));
            args.push_back(std::string(words).substr(from, sp - from));
        }
        size_t i = 0;
        TProcessStep s;
        std::string error;
        EXPECT_FALSE(ParseProcessStep(args, i, s, error)) << words;
    }
}

TEST(ProcessSteps, UndoTakesEveryStepBackBitForBit)
{
    TSpectrumDocument doc;
    TDocumentCurveStore store(doc);
    TProcessingUndo undo(store);
    TDocCurve operand = ScanCurve([](double x) { return 0.1 + Lorentz(x, 1600, 15, 0.3); });
    for (const char* words :
         {"baseline rubber", "baseline points 3900,2500,400 --degree 2", "sg 11 3 1", "normalize max",
          "offset 0.25", "resample 1.7", "subtract r.ir --auto 1700-1500", "average r.ir", "trim 3000-800",
          "atr --crystal 2.4 --sample-index 1.5 --angle 45 --at 1000"}) {
        // A fresh document each time, so every step is undone from the same starting curve.
        doc.Clear();
        const int slot =
            doc.Put(ScanCurve([](double x) { return 0.05 + Lorentz(x, 1610, 20, 0.6) + 1e-5 * x; }));
        const TDocCurve original = *doc.At(slot);
        const TProcessStep s = Step(words);
        // The one operand curve stands in for every operand the step names.
        std::vector<const TDocCurve*> operands(s.Operands.size(), &operand);
        ASSERT_EQ(ApplyProcessStepToSlot(store, undo, slot, s, operands), "") << words;
        EXPECT_EQ(doc.At(slot)->History.back(), words);
        ASSERT_EQ(undo.Undo(), TProcessingUndo::TResult::Done) << words;
        const TDocCurve& back = *doc.At(slot);
        EXPECT_EQ(back.Values, original.Values) << words;
        // memcmp compares the raw records, padding included, so undo must restore them byte for
        // byte.
        EXPECT_EQ(std::memcmp(&back.Info, &original.Info, sizeof back.Info), 0) << words;
        EXPECT_EQ(std::memcmp(&back.Params, &original.Params, sizeof back.Params), 0) << words;
        EXPECT_TRUE(back.History.empty()) << words;
    }
}

TEST(ProcessSteps, TheHistoryTravelsInTheSpectrumFileAfterWhatOlderReadersRead)
{
    TDocCurve a = ScanCurve([](double x) { return 0.2 + 1e-5 * x; });
    TDocCurve b = ScanCurve([](double) { return 50.0; }, 0);
    // plain is written before any processing, so it has no history to compare with.
    std::vector<uint8_t> plain;
    ASSERT_TRUE(SerializeSpectrumFile({}, {&a, &b}, {2026, 12, 13, 9, 0, 0}, plain));
    ASSERT_EQ(ApplyProcessStep(a, Step("sg 9 2 1"), {}), "");
    ASSERT_EQ(ApplyProcessStep(a, Step("trim 3000-1000"), {}), "");
    b.History = {"smooth", "sub 水汽.ir:2"};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SerializeSpectrumFile({}, {&a, &b}, {2026, 12, 13, 9, 0, 0}, bytes));

    TSpectrumFileContents back;
    ASSERT_EQ(ParseSpectrumFile(bytes, back), OpenOk);
    ASSERT_EQ(back.Curves.size(), 2u);
    EXPECT_EQ(back.Curves[0].History, (std::vector<std::string>{"sg 9 2 1", "trim 3000-1000"}));
    EXPECT_EQ(back.Curves[1].History, b.History);

    // What a reader of the record layout reads ends where the history starts:
    // the same bytes as a file without one, date included.
    const size_t specified = 20 + 20 + 2 * (692 + 220) + 4 * (a.Values.size() + b.Values.size()) + 12;
    ASSERT_GT(bytes.size(), specified);
    EXPECT_EQ(plain.size(), 20 + 20 + 2 * (692 + 220) + 4 * 2 * 2601 + 12u);
    // From the end of a's values to where the history starts, the file must hold the same bytes as
    // plain from the end of its a values: b's records, b's values and the 12 trailing bytes.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20 + 20 + 692 + 220 + 4 * a.Values.size(),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(specified)),
              std::vector<uint8_t>(plain.begin() + 20 + 20 + 692 + 220 + 4 * 2601, plain.end()));

    // A damaged history is no history; the spectra still open.
    for (const auto& damage : std::vector<std::function<void(std::vector<uint8_t>&)>>{
             [](std::vector<uint8_t>& f) { f.pop_back(); },
             [&](std::vector<uint8_t>& f) { f[specified + 12] = '7'; },   // curve 7 of 2
             [&](std::vector<uint8_t>& f) { f[specified + 8] ^= 0x40; },  // the length
             [&](std::vector<uint8_t>& f) { f[specified] = 'X'; },        // the tag
         }) {
        std::vector<uint8_t> d = bytes;
        damage(d);
        TSpectrumFileContents c;
        // Every damage still opens. Both histories are dropped together, and b's values are
        // untouched.
        ASSERT_EQ(ParseSpectrumFile(d, c), OpenOk);
        EXPECT_TRUE(c.Curves[0].History.empty() && c.Curves[1].History.empty());
        EXPECT_EQ(c.Curves[1].Values, b.Values);
    }
}
