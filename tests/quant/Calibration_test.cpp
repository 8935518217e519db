// The quantitation numbers against figures worked out here by hand: the
// closed forms of the straight-line fits, leave-one-out refits, the exact
// solution of noise-free mixtures, Student's t from the tables.

#include "quant/Calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/quant/QuantSpectra.h"

namespace {

const std::vector<double> C = {1, 2, 3, 4, 5, 6};
const std::vector<double> M = {0.21, 0.39, 0.62, 0.78, 1.03, 1.19};

struct TLine {
    double A, B, S, R2, XBar, Sxx;
};

// measure = a + b·c by the textbook sums, with weights w.
TLine HandLine(const std::vector<double>& c, const std::vector<double>& m, const std::vector<double>& w)
{
    double sw = 0, sx = 0, sy = 0;
    for (size_t i = 0; i < c.size(); ++i)
        sw += w[i], sx += w[i] * c[i], sy += w[i] * m[i];
    const double xb = sx / sw, yb = sy / sw;
    double sxx = 0, sxy = 0, syy = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        sxx += w[i] * (c[i] - xb) * (c[i] - xb);
        sxy += w[i] * (c[i] - xb) * (m[i] - yb);
        syy += w[i] * (m[i] - yb) * (m[i] - yb);
    }
    const double b = sxy / sxx, a = yb - b * xb;
    double ss = 0;
    for (size_t i = 0; i < c.size(); ++i)
        ss += w[i] * (m[i] - a - b * c[i]) * (m[i] - a - b * c[i]);
    return {a, b, std::sqrt(ss / (static_cast<double>(c.size()) - 2)), 1 - ss / syy, xb, sxx};
}

TEST(QuantStudentT, MatchesTheTables)
{
    struct {
        double Df, T;
    } const rows[] = {{1, 12.7062047}, {2, 4.3026527}, {5, 2.5705818}, {10, 2.2281389}, {30, 2.0422725}};
    for (const auto& r : rows)
        EXPECT_NEAR(StudentTQuantile(0.975, r.Df), r.T, 1e-6) << "df " << r.Df;
    EXPECT_NEAR(StudentTQuantile(0.025, 5), -2.5705818, 1e-6);
    EXPECT_NEAR(StudentTQuantile(0.95, 1e6), 1.6448536, 1e-5);
    EXPECT_TRUE(std::isnan(StudentTQuantile(0.975, 0.5)));
}

TEST(QuantFit, StraightLinesMatchTheirClosedForms)
{
    const std::vector<double> ones(C.size(), 1.0);
    std::vector<double> inv2;
    for (double c : C)
        inv2.push_back(1 / (c * c));
    struct {
        EQuantFit Fit;
        TLine Hand;
    } const cases[] = {{EQuantFit::Linear, HandLine(C, M, ones)},
                       {EQuantFit::Weighted, HandLine(C, M, inv2)}};
    for (const auto& k : cases) {
        TQuantFit f;
        ASSERT_EQ(FitUnivariate(k.Fit, C, M, f), "");
        EXPECT_NEAR(f.Coef[0], k.Hand.A, 1e-12);
        EXPECT_NEAR(f.Coef[1], k.Hand.B, 1e-12);
        EXPECT_NEAR(f.Sec, k.Hand.S, 1e-12);
        EXPECT_NEAR(f.R2, k.Hand.R2, 1e-12);
        EXPECT_EQ(f.Dof, 4);
    }
    // Through the origin: b = Σcm/Σc², s over n − 1, the uncentred R².
    double scm = 0, scc = 0, smm = 0;
    for (size_t i = 0; i < C.size(); ++i)
        scm += C[i] * M[i], scc += C[i] * C[i], smm += M[i] * M[i];
    const double b = scm / scc;
    double ss = 0;
    for (size_t i = 0; i < C.size(); ++i)
        ss += (M[i] - b * C[i]) * (M[i] - b * C[i]);
    TQuantFit f;
    ASSERT_EQ(FitUnivariate(EQuantFit::Origin, C, M, f), "");
    EXPECT_NEAR(f.Coef[0], b, 1e-12);
    EXPECT_NEAR(f.Sec, std::sqrt(ss / 5), 1e-12);
    EXPECT_NEAR(f.R2, 1 - ss / smm, 1e-12);
}

TEST(QuantFit, DetectionLimitsFollowTheSlope)
{
    const TLine h = HandLine(C, M, std::vector<double>(C.size(), 1.0));
    TQuantFit f;
    ASSERT_EQ(FitUnivariate(EQuantFit::Linear, C, M, f), "");
    EXPECT_NEAR(f.Lod, 3.3 * h.S / h.B, 1e-12);
    EXPECT_NEAR(f.Loq, 10 * h.S / h.B, 1e-12);

    // The quadratic takes its slope at the lowest standard.
    std::vector<double> m;
    for (double c : C)
        m.push_back(0.1 + 0.5 * c - 0.03 * c * c + (static_cast<int>(c) % 2 ? 0.004 : -0.004));
    ASSERT_EQ(FitUnivariate(EQuantFit::Quadratic, C, m, f), "");
    const double slope = f.Coef[1] + 2 * f.Coef[2] * 1.0;
    EXPECT_NEAR(f.Slope, slope, 1e-12);
    EXPECT_NEAR(f.Lod, 3.3 * f.Sec / slope, 1e-12);
}

TEST(QuantFit, QuadraticIsExactOnExactData)
{
    std::vector<double> m;
    for (double c : C)
        m.push_back(0.1 + 0.5 * c - 0.03 * c * c);
    TQuantFit f;
    ASSERT_EQ(FitUnivariate(EQuantFit::Quadratic, C, m, f), "");
    EXPECT_NEAR(f.Coef[0], 0.1, 1e-12);
    EXPECT_NEAR(f.Coef[1], 0.5, 1e-12);
    EXPECT_NEAR(f.Coef[2], -0.03, 1e-12);
    EXPECT_NEAR(f.R2, 1.0, 1e-12);
    // The parabola turns at c = 8.33: the root in the range is taken, and
    // beyond the top standard the nearer of the two.
    for (double c : {1.0, 3.7, 6.0, 6.5})
        EXPECT_NEAR(InvertUnivariate(EQuantFit::Quadratic, f.Coef, 0.1 + 0.5 * c - 0.03 * c * c, 1, 6), c,
                    1e-9);
    EXPECT_TRUE(std::isnan(InvertUnivariate(EQuantFit::Quadratic, f.Coef, 5.0, 1, 6)));
}

TEST(QuantFit, RefusesWhatCannotBeFitted)
{
    TQuantFit f;
    EXPECT_NE(FitUnivariate(EQuantFit::Linear, {1, 2}, {0.1, 0.2}, f), "");
    EXPECT_NE(FitUnivariate(EQuantFit::Quadratic, {1, 1, 1, 1}, {0.1, 0.2, 0.1, 0.2}, f), "");
    EXPECT_NE(FitUnivariate(EQuantFit::Weighted, {0, 1, 2, 3}, {0, 0.1, 0.2, 0.3}, f), "");
    EXPECT_NE(FitUnivariate(EQuantFit::Linear, {1, 2, 3}, {0.1, 0.2}, f), "");
}

TEST(QuantFit, FlagsOutliersAndLeverage)
{
    TQuantFit f;
    // Twenty standards on a line but the sixth, far off it. (An internally
    // studentised residual cannot pass sqrt(n − p): with ten standards none
    // could ever be flagged.)
    std::vector<double> c, m;
    for (int i = 1; i <= 20; ++i) {
        c.push_back(i);
        m.push_back(0.1 * i + (i % 2 ? 0.001 : -0.001) + (i == 6 ? 0.2 : 0.0));
    }
    ASSERT_EQ(FitUnivariate(EQuantFit::Linear, c, m, f), "");
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ(f.ResidualOutlier[i], i == 5) << i;
    // A standard far beyond the others pulls the line: leverage above 3p/n.
    c.back() = 120;
    m.back() = 12.0;
    ASSERT_EQ(FitUnivariate(EQuantFit::Linear, c, m, f), "");
    EXPECT_TRUE(f.LeverageOutlier.back());
    EXPECT_FALSE(f.LeverageOutlier.front());
    double sum = 0;
    for (double h : f.Leverage)
        sum += h;
    EXPECT_NEAR(sum, 2.0, 1e-12);  // the trace of the hat matrix is p
}

TEST(QuantCrossValidation, MatchesHandRefits)
{
    TQuantAnalyte a;
    a.Fit = EQuantFit::Linear;
    std::vector<std::vector<double>> measures;
    for (double m : M)
        measures.push_back({m});
    double ss = 0;
    for (size_t out = 0; out < C.size(); ++out) {
        std::vector<double> c, m;
        for (size_t i = 0; i < C.size(); ++i)
            if (i != out)
                c.push_back(C[i]), m.push_back(M[i]);
        const TLine h = HandLine(c, m, std::vector<double>(c.size(), 1.0));
        const double pred = (M[out] - h.A) / h.B;
        ss += (pred - C[out]) * (pred - C[out]);
    }
    double rmsecv = 0;
    ASSERT_EQ(CrossValidate(a, C, measures, 6, rmsecv), "");
    EXPECT_NEAR(rmsecv, std::sqrt(ss / 6), 1e-12);
    // Fewer than ten standards: any fold count asked for is leave-one-out.
    double again = 0;
    ASSERT_EQ(CrossValidate(a, C, measures, 3, again), "");
    EXPECT_EQ(again, rmsecv);
    EXPECT_EQ(QuantFoldCount(6, 3), 6);

    // Twelve standards in four folds, standard i in fold i mod 4.
    std::vector<double> c12, m12;
    std::vector<std::vector<double>> rows12;
    for (int i = 0; i < 12; ++i) {
        c12.push_back(0.5 * (i + 1));
        m12.push_back(0.02 + 0.3 * c12.back() + 0.01 * std::sin(3.0 * i));
        rows12.push_back({m12.back()});
    }
    ss = 0;
    for (int f = 0; f < 4; ++f) {
        std::vector<double> c, m;
        for (int i = 0; i < 12; ++i)
            if (i % 4 != f)
                c.push_back(c12[i]), m.push_back(m12[i]);
        const TLine h = HandLine(c, m, std::vector<double>(c.size(), 1.0));
        for (int i = f; i < 12; i += 4)
            ss += std::pow((m12[i] - h.A) / h.B - c12[i], 2);
    }
    ASSERT_EQ(CrossValidate(a, c12, rows12, 4, rmsecv), "");
    EXPECT_NEAR(rmsecv, std::sqrt(ss / 12), 1e-12);
    EXPECT_EQ(QuantFoldCount(20, 5), 5);
    EXPECT_EQ(QuantFoldCount(20, 0), 20);
}

TEST(QuantMeasure, HeightsAndAreasOnAFallingAbscissaWithAChangeOfSpacing)
{
    // A tilted baseline plus a triangle of height 1 on 1980..2020 with its
    // apex at 2000, where the spacing changes: exact under the trapezoid.
    const std::vector<double> x = quanttest::Abscissa();
    std::vector<double> y;
    for (double v : x)
        y.push_back(0.1 + 0.001 * (v - 1000) + std::max(0.0, 1 - std::abs(v - 2000) / 20) +
                    0.5 * std::max(0.0, 1 - std::abs(v - 1500) / 10));
    struct {
        EQuantMeasure Measure;
        std::vector<TQuantBand> Bands;
        double Expected;
    } const cases[] = {
        {EQuantMeasure::Height, {{2000, 1960, 2040}}, 1.0},
        {EQuantMeasure::Height, {{2010, 2040, 1960}}, 0.5},  // baseline points either way round
        {EQuantMeasure::Area, {{2000, 1950, 2050}}, 20.0},
        {EQuantMeasure::Area, {{0, 2050, 1950}}, 20.0},
        {EQuantMeasure::Ratio, {{1500, 1480, 1520}, {2000, 1960, 2040}}, 0.5},
    };
    for (const auto& k : cases) {
        TQuantAnalyte a;
        a.Measure = k.Measure;
        a.Bands = k.Bands;
        std::vector<double> out;
        ASSERT_EQ(QuantMeasures(a, x, y, {}, out), "");
        ASSERT_EQ(out.size(), 1u);
        EXPECT_NEAR(out[0], k.Expected, 1e-9) << QuantMeasureName(k.Measure);
    }
    TQuantAnalyte a;
    a.Bands = {{900, 880, 920}};
    std::vector<double> out;
    EXPECT_NE(QuantMeasures(a, x, y, {}, out), "");
    EXPECT_NEAR(QuantValueAt(x, y, 1999.5), 0.5 * (y[200] + y[201]), 1e-15);
}

TEST(QuantPrediction, LinearIntervalIsTheClassicalInverseOne)
{
    TQuantMethod method;
    method.Name = "t";
    TQuantAnalyte a;
    a.Name = "A";
    a.Bands = {{2000, 1960, 2040}};
    method.Analytes = {a};
    // Each standard a triangle whose height is M[i] at concentration C[i].
    const std::vector<double> x = quanttest::Abscissa();
    auto spectrum = [&](double h) {
        std::vector<double> y;
        for (double v : x)
            y.push_back(0.05 + h * std::max(0.0, 1 - std::abs(v - 2000) / 20));
        return y;
    };
    std::vector<TQuantStandard> standards;
    for (size_t i = 0; i < C.size(); ++i)
        standards.push_back({{C[i]}, x, spectrum(M[i])});
    ASSERT_EQ(CalibrateQuantMethod(method, standards), "");
    const TLine h = HandLine(C, M, std::vector<double>(C.size(), 1.0));
    const double t = 2.7764451;  // t(0.975, 4)
    for (double m0 : {0.5, 1.4, 0.05}) {
        const std::vector<TQuantPrediction> p = PredictQuant(method, x, spectrum(m0));
        ASSERT_EQ(p.size(), 1u);
        ASSERT_EQ(p[0].Error, "");
        const double c0 = (m0 - h.A) / h.B;
        const double half = t * h.S / h.B * std::sqrt(1 + 1.0 / 6 + (c0 - h.XBar) * (c0 - h.XBar) / h.Sxx);
        EXPECT_NEAR(p[0].Value, c0, 1e-9);
        EXPECT_NEAR(p[0].High - p[0].Value, half, 1e-6);
        EXPECT_NEAR(p[0].Value - p[0].Low, half, 1e-6);
        EXPECT_EQ(p[0].AboveRange, c0 > 6);
        EXPECT_EQ(p[0].BelowRange, c0 < 1);
    }
    TQuantMethod uncalibrated = method;
    uncalibrated.Analytes[0].Calibration = {};
    EXPECT_NE(PredictQuant(uncalibrated, x, spectrum(0.5))[0].Error, "");
}

// Twenty mixtures on a 5 × 4 design of the two components, and six more
// between its levels for validation.
std::vector<TQuantStandard> Design(quanttest::TNoise* noise)
{
    std::vector<TQuantStandard> s;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            s.push_back(quanttest::Mixture(0.2 + 0.2 * i, 0.1 + 0.3 * ((i + j) % 4), noise));
    return s;
}
std::vector<TQuantStandard> Validation(quanttest::TNoise* noise)
{
    std::vector<TQuantStandard> s;
    for (int i = 0; i < 6; ++i)
        s.push_back(quanttest::Mixture(0.3 + 0.13 * i, 0.95 - 0.15 * i, noise));
    return s;
}

TQuantMethod PlsMethod()
{
    TQuantMethod m;
    m.Name = "mixture";
    TQuantAnalyte a;
    a.Name = "A";
    a.Measure = EQuantMeasure::Pls;
    a.Region = {1900, 1500};
    a.Excluded = {{1610, 1590}};
    a.MaxFactors = 6;
    m.Analytes = {a, a};  // the mixtures carry both components
    m.Analytes[1].Name = "B";
    return m;
}

TEST(QuantPls, NoiseFreeMixturesArePredictedExactly)
{
    TQuantMethod m = PlsMethod();
    ASSERT_EQ(CalibrateQuantMethod(m, Design(nullptr)), "");
    const TQuantCalibration& cal = m.Analytes[0].Calibration;
    EXPECT_GE(cal.Factors, 2);
    ASSERT_EQ(cal.RmsecvPerFactor.size(), 6u);
    EXPECT_GT(cal.RmsecvPerFactor[0], 1e-3);  // one factor cannot untangle two overlapping bands
    EXPECT_LT(cal.RmsecvPerFactor[1], 1e-8);
    EXPECT_LT(cal.Rmsecv, 1e-8);
    for (double g : cal.Grid)
        EXPECT_TRUE(g <= 1900 && g >= 1500 && (g < 1590 || g > 1610)) << g;
    for (const TQuantStandard& s : Validation(nullptr)) {
        const TQuantPrediction p = PredictQuant(m, s.X, s.Y)[0];
        ASSERT_EQ(p.Error, "");
        EXPECT_NEAR(p.Value, s.Concentrations[0], 1e-8);
        // The same spectrum on a rising abscissa is resampled to the same values.
        const std::vector<double> rx(s.X.rbegin(), s.X.rend()), ry(s.Y.rbegin(), s.Y.rend());
        EXPECT_NEAR(PredictQuant(m, rx, ry)[0].Value, p.Value, 1e-12);
    }
    // Known values off by +0.1: the bias says so and the spread does not.
    std::vector<TQuantStandard> shifted = Validation(nullptr);
    for (TQuantStandard& s : shifted)
        s.Concentrations[0] += 0.1;
    TQuantValidation v;
    ASSERT_EQ(ValidateQuant(m, 0, shifted, v), "");
    EXPECT_NEAR(v.Bias, -0.1, 1e-8);
    EXPECT_NEAR(v.Rmsep, 0.1, 1e-8);
    EXPECT_LT(v.Sep, 1e-8);
}

TEST(QuantPls, NoiseGivesTheErrorOfTheExactSolution)
{
    // The least-noise estimate of component 1 from the two pure spectra on
    // the grid is the first row of their pseudo-inverse; white noise of sd σ
    // then gives a prediction error of σ·|row|.
    const double sigma = 0.002;
    TQuantMethod m = PlsMethod();
    quanttest::TNoise noise(sigma);
    ASSERT_EQ(CalibrateQuantMethod(m, Design(&noise)), "");
    const std::vector<double>& grid = m.Analytes[0].Calibration.Grid;
    double s11 = 0, s12 = 0, s22 = 0;
    std::vector<double> p1, p2;
    for (double g : grid) {
        p1.push_back(quanttest::Pure1(g));
        p2.push_back(quanttest::Pure2(g));
    }
    for (size_t i = 0; i < grid.size(); ++i)
        s11 += p1[i] * p1[i], s12 += p1[i] * p2[i], s22 += p2[i] * p2[i];
    const double det = s11 * s22 - s12 * s12;
    double norm2 = 0;
    for (size_t i = 0; i < grid.size(); ++i) {
        const double r = (s22 * p1[i] - s12 * p2[i]) / det;
        norm2 += r * r;
    }
    const double expected = sigma * std::sqrt(norm2);
    TQuantValidation v;
    ASSERT_EQ(ValidateQuant(m, 0, Validation(&noise), v), "");
    EXPECT_GT(v.Rmsep, 0.2 * expected);
    EXPECT_LT(v.Rmsep, 4 * expected);
    EXPECT_GT(m.Analytes[0].Calibration.Rmsecv, 0.2 * expected);
    EXPECT_LT(m.Analytes[0].Calibration.Rmsecv, 4 * expected);
    // The interval is wider than the error it covers, but of its order.
    const TQuantStandard s = Validation(&noise)[2];
    const TQuantPrediction p = PredictQuant(m, s.X, s.Y)[0];
    EXPECT_LT(p.Low, s.Concentrations[0]);
    EXPECT_GT(p.High, s.Concentrations[0]);
    EXPECT_LT(p.High - p.Low, 20 * expected);
}

TEST(QuantPls, StandardsTableFlagsASpectrumTheFactorsDoNotHold)
{
    // One standard carries a band no other has: its concentrations are
    // right, but the factors cannot rebuild its spectrum, so its Q stands
    // out while its leverage and its residual need not.
    quanttest::TNoise noise(0.001);
    std::vector<TQuantStandard> s = Design(&noise);
    for (size_t i = 0; i < s[7].X.size(); ++i)
        s[7].Y[i] += 0.05 * std::exp(-0.5 * std::pow((s[7].X[i] - 1800) / 10, 2));
    TQuantMethod m = PlsMethod();
    m.Analytes[0].MaxFactors = 3;
    ASSERT_EQ(CalibrateQuantMethod(m, s), "");
    TQuantStandardsTable t;
    ASSERT_EQ(QuantStandardsTable(m, 0, s, t), "");
    ASSERT_EQ(t.Rows.size(), s.size());
    ASSERT_TRUE(std::isfinite(t.QLimit));
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(t.Rows[i].QOutlier, i == 7) << i << " Q " << t.Rows[i].Q << " limit " << t.QLimit;
        EXPECT_NEAR(t.Rows[i].Residual, t.Rows[i].Predicted - s[i].Concentrations[0], 1e-12);
        EXPECT_GT(t.Rows[i].Leverage, 1.0 / static_cast<double>(s.size()) - 1e-12);
    }
    // The leverages of a mean-centred model with A factors sum to 1 + A.
    double sum = 0;
    for (const TQuantStandardRow& r : t.Rows)
        sum += r.Leverage;
    EXPECT_NEAR(sum, 1.0 + m.Analytes[0].Calibration.Factors, 1e-9);
    // Standards other than those it was calibrated from are refused.
    s.pop_back();
    EXPECT_NE(QuantStandardsTable(m, 0, s, t), "");
}

TEST(QuantMultiBand, RegressionUntanglesTheMixture)
{
    // Heights at the two band centres are linear in both concentrations, so
    // c1 is an exact linear function of the two heights.
    TQuantMethod m;
    m.Name = "bands";
    TQuantAnalyte a;
    a.Name = "A";
    a.Measure = EQuantMeasure::MultiBand;
    a.Bands = {{1700, 1900, 1500}, {1650, 1900, 1500}};
    m.Analytes = {a, a};  // the mixtures carry both components
    m.Analytes[1].Name = "B";
    ASSERT_EQ(CalibrateQuantMethod(m, Design(nullptr)), "");
    EXPECT_NEAR(m.Analytes[0].Calibration.R2, 1.0, 1e-12);
    for (const TQuantStandard& s : Validation(nullptr))
        EXPECT_NEAR(PredictQuant(m, s.X, s.Y)[0].Value, s.Concentrations[0], 1e-9);
}

TEST(QuantCalibrate, RefusesStandardsItCannotUse)
{
    TQuantMethod m = PlsMethod();
    std::vector<TQuantStandard> s = Design(nullptr);
    s[3].Concentrations.pop_back();
    EXPECT_NE(CalibrateQuantMethod(m, s), "");
    s = Design(nullptr);
    s[4].X.resize(100), s[4].Y.resize(100);  // stops at 2202 cm-1, before the region
    EXPECT_NE(CalibrateQuantMethod(m, s), "");
    EXPECT_FALSE(m.Analytes[0].Calibration.Done);
}

}  // namespace
