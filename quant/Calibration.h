#pragma once
// The numbers of a quantitation method: the measures of a spectrum, the
// working-curve fits with their statistics and outliers, cross-validation,
// PLS1, the calibration of a method from standards, validation and the
// prediction of an unknown with its interval.
//
// The univariate fits model the response as a function of the concentration
// (measure = a + b·c, ...), as the standards are made up with known
// concentrations and measured with error; a prediction inverts the fit. The
// multiple-band regression and PLS model the concentration directly.

#include <string>
#include <vector>

#include "quant/QuantMethod.h"

// The value of the spectrum at `at`, linear between its neighbours; NaN
// outside the abscissa. `x` strictly monotonic, rising or falling.
double QuantValueAt(const std::vector<double>& x, const std::vector<double>& y, double at);

// The analyte's measures of one spectrum: one value (height, area, ratio),
// one per band (MultiBand) or the spectrum resampled onto `grid` (Pls).
// Returns an empty string or why the spectrum cannot be measured.
std::string QuantMeasures(const TQuantAnalyte& a, const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& grid, std::vector<double>& out);

// The grid of a PLS region: the points of `x` inside the region and outside
// every excluded range, in the order of `x`.
std::vector<double> QuantPlsGrid(const TQuantAnalyte& a, const std::vector<double>& x);

struct TQuantFit {
    std::vector<double> Coef;
    std::vector<double> Covariance;  // (G'WG)^-1, row-major p×p
    double R2 = 0;
    double Sec = 0;
    // LOD = 3.3·s/|slope|, LOQ = 10·s/|slope|, in concentration, with s the
    // SEC. The quadratic takes its slope at the lowest standard; the 1/c²
    // fit, whose residuals are relative, takes s·c at the lowest standard;
    // the multiple-band fit is in concentration already (slope 1).
    double Slope = 0;
    double Lod = 0;
    double Loq = 0;
    int Dof = 0;
    std::vector<double> Residuals;    // observed − fitted, in the fitted quantity
    std::vector<double> Studentised;  // internally studentised
    std::vector<double> Leverage;
    std::vector<bool> ResidualOutlier;  // |studentised| > 3
    std::vector<bool> LeverageOutlier;  // leverage > 3p/n
};

// Fits measure = f(c) through the standards. Returns an empty string or why
// the fit is impossible (too few standards, a zero concentration under 1/c²
// weights, a singular design).
std::string FitUnivariate(EQuantFit fit, const std::vector<double>& c, const std::vector<double>& measure,
                          TQuantFit& out);

// Fits c = b0 + Σ bi·hi; `heights` holds one row of band heights per standard.
std::string FitMultiBand(const std::vector<std::vector<double>>& heights, const std::vector<double>& c,
                         TQuantFit& out);

// The concentration whose fitted measure is `m`. For the quadratic, the root
// inside the range [cMin, cMax], or else the one nearest to it. NaN when
// there is none (a flat line, no real root).
double InvertUnivariate(EQuantFit fit, const std::vector<double>& coef, double m, double cMin, double cMax);

// The folds of a cross-validation of n standards: `requested` folds, or
// leave-one-out (n folds) when fewer than ten standards are at hand, when
// `requested` is 0 or when it is n or more. Standard i goes to fold i mod k.
int QuantFoldCount(int n, int requested);

// RMSECV, in concentration, of a univariate fit or of the multiple-band
// regression (`measures`: one row per standard).
std::string CrossValidate(const TQuantAnalyte& a, const std::vector<double>& c,
                          const std::vector<std::vector<double>>& measures, int folds, double& rmsecv);

struct TPlsModel {
    double MeanY = 0;
    std::vector<double> MeanX;
    std::vector<double> Weights;       // factors × m, row-major (w vectors)
    std::vector<double> Rotations;     // factors × m, row-major: scores = (x − x̄)·R
    std::vector<double> YLoadings;     // q per factor
    std::vector<double> ScoreInvNorm;  // 1/(t't) per factor
    int Factors = 0;
    int Points = 0;
};

// PLS1 by NIPALS on mean-centred spectra (`x`: n rows of m points). Stops
// early once the spectra have nothing left that relates to `y`.
TPlsModel FitPls(const std::vector<std::vector<double>>& x, const std::vector<double>& y, int factors);
// The prediction of the model with its first `factors` factors (all when 0).
double PredictPls(const TPlsModel& model, const std::vector<double>& x, int factors = 0);

struct TPlsCalibration {
    TPlsModel Model;
    std::vector<double> RmsecvPerFactor;
    int Factors = 0;
    double Rmsecv = 0;
    double R2 = 0;
    double Sec = 0;
};

// PLS1 with cross-validation over 1..maxFactors. The factors kept are the
// fewest whose RMSECV lies within one standard error of the lowest RMSECV,
// the error taken from the spread of the squared prediction errors at the
// minimum: parsimony against noise in the curve of RMSECV.
std::string CalibratePls(const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                         int maxFactors, int folds, TPlsCalibration& out);

// One standard or validation sample: a concentration per analyte, a spectrum.
struct TQuantStandard {
    std::vector<double> Concentrations;
    std::vector<double> X;
    std::vector<double> Y;
};

// Calibrates every analyte of the method from the standards; the results go
// into each analyte's Calibration. Returns an empty string or why not.
std::string CalibrateQuantMethod(TQuantMethod& method, const std::vector<TQuantStandard>& standards);

struct TQuantPrediction {
    double Value = 0;
    double Low = 0;  // 95 % prediction interval
    double High = 0;
    bool BelowRange = false;  // below the lowest standard
    bool AboveRange = false;  // above the highest standard
    std::string Error;        // empty, or why there is no value
};

// Predicts every analyte of a calibrated method from one spectrum.
//  - univariate: the inverted fit; the interval is t(0.975, n−p) times the
//    predicted measure's standard deviation s·sqrt(1/w0 + g0'(G'WG)^-1 g0)
//    over the fit's slope at the prediction, which for the straight line is
//    the classical inverse-regression interval;
//  - MultiBand: t(0.975, n−p)·s·sqrt(1 + h0'(H'H)^-1 h0);
//  - Pls: an approximate interval t(0.975, n−A−1)·RMSECV·sqrt(1 + h0) with
//    the sample's leverage h0 = 1/n + Σ t0a²/(ta'ta) on the scores.
std::vector<TQuantPrediction> PredictQuant(const TQuantMethod& method, const std::vector<double>& x,
                                           const std::vector<double>& y);

struct TQuantValidation {
    double Rmsep = 0;
    double Bias = 0;  // mean of predicted − known
    double Sep = 0;   // standard deviation of the errors about the bias
    int Count = 0;
};

// Predicts the validation samples and compares with their known values of
// analyte `analyte`.
std::string ValidateQuant(const TQuantMethod& method, int analyte, const std::vector<TQuantStandard>& samples,
                          TQuantValidation& out);

// Student's t quantile: the t with P(T ≤ t) = p for `df` ≥ 1 degrees of
// freedom, p in (0, 1).
double StudentTQuantile(double p, double df);

// One standard as its calibration sees it. The residual is predicted −
// known, in concentration; a value a measure does not have is NaN.
struct TQuantStandardRow {
    double Known = 0;
    double Measure = 0;  // the height, area or ratio (NaN for MultiBand, PLS)
    double Predicted = 0;
    double Residual = 0;
    double Studentised = 0;  // of the fit (univariate: in the measure)
    double Leverage = 0;
    double Q = 0;  // PLS: the spectrum's squared residual off the factors
    bool ResidualOutlier = false;
    bool LeverageOutlier = false;
    bool QOutlier = false;
};

struct TQuantStandardsTable {
    std::vector<TQuantStandardRow> Rows;
    double LeverageLimit = 0;
    double QLimit = 0;  // PLS; NaN when the residuals give none
};

// The standards of a calibrated analyte as the fit sees them, the
// standards being those it was calibrated from. For PLS the leverage is
// the scores' (1/n + Σ t²/t't), the studentised residual the concentration
// residual over SEC·sqrt(1 − h), and Q the squared distance of the centred
// spectrum from its reconstruction by the factors; Q is flagged above the
// 99 % limit of Box's scaled χ² fitted to the standards' own Q values, the
// leverage above 3(A + 1)/n as for a fit of A + 1 parameters.
std::string QuantStandardsTable(const TQuantMethod& m, size_t analyte,
                                const std::vector<TQuantStandard>& standards, TQuantStandardsTable& out);
