#pragma once
// A quantitation method as plain data: the analytes, how each is measured on
// a spectrum (abscissa in cm-1, values in absorbance), how its working curve
// is fitted, and, once calibrated, everything a prediction needs, so that a
// method file predicts without its standards. The standards' concentrations
// and measures travel with it for the report.
//
// The method file is UTF-8 text, one `key=value` a line in a fixed order,
// first line "ZQ735-QUANT-METHOD 1". Numbers are written in their shortest
// form that reads back to the same double. The reader trusts no count in the
// file: every count is bounded below by what follows it and above by the
// limits here, so a damaged or hostile file is refused with a message, never
// followed into a huge allocation.

#include <cstddef>
#include <string>
#include <vector>

enum class EQuantMeasure {
    Height,     // band height over a two-point baseline
    Area,       // band area over a two-point baseline, between its points
    Ratio,      // height of the first band over the height of the second
    MultiBand,  // several heights, multiple linear regression
    Pls,        // PLS1 over a region of the spectrum
};

enum class EQuantFit {
    Linear,     // measure = a + b·c
    Origin,     // measure = b·c
    Weighted,   // measure = a + b·c, each standard weighted 1/c²
    Quadratic,  // measure = a + b·c + q·c²
};

// A band and its baseline points (cm-1). For an area the band's position is
// not used: the area runs between the two baseline points.
struct TQuantBand {
    double Band = 0;
    double Base1 = 0;
    double Base2 = 0;
    bool operator==(const TQuantBand&) const = default;
};

struct TQuantRange {
    double From = 0;
    double To = 0;
    bool operator==(const TQuantRange&) const = default;
};

// What a calibration leaves in the method. Coefficients by measure:
//  - Height, Area, Ratio: the fit's a, b[, q] of measure = f(c) (Origin: b only);
//  - MultiBand: c = b0 + Σ bi·hi;
//  - Pls: the intercept and the regression vector over Grid.
struct TQuantCalibration {
    bool Done = false;
    std::vector<double> Coef;
    // The fit's (G'WG)^-1, row-major, for the prediction interval; for PLS
    // the scores' 1/(t't) per factor.
    std::vector<double> Covariance;
    double R2 = 0;
    double Sec = 0;  // standard error of calibration
    double Slope = 0;
    double Lod = 0;
    double Loq = 0;
    double Rmsecv = 0;
    int Dof = 0;                          // n − p, the degrees of freedom of the intervals
    int Factors = 0;                      // PLS: factors kept
    std::vector<double> RmsecvPerFactor;  // PLS: index 0 is one factor
    double CMin = 0;                      // the standards' range of concentration
    double CMax = 0;
    // PLS: the grid the spectra are resampled to, their mean, the mean
    // concentration's place in Coef[0], and the rotations (Factors rows of
    // Grid.size()) that give a new spectrum's scores for its leverage.
    std::vector<double> Grid;
    std::vector<double> MeanSpectrum;
    std::vector<double> Rotations;
    // For the report: per standard its concentration and its measures
    // (Measures holds Concentrations.size() rows of MeasureCount values).
    std::vector<double> Concentrations;
    std::vector<double> Measures;
    int MeasureCount = 0;
    bool operator==(const TQuantCalibration&) const = default;
};

struct TQuantAnalyte {
    std::string Name;
    std::string Unit;
    EQuantMeasure Measure = EQuantMeasure::Height;
    EQuantFit Fit = EQuantFit::Linear;
    std::vector<TQuantBand> Bands;      // Height/Area: 1, Ratio: 2, MultiBand: ≥ 1
    TQuantRange Region;                 // Pls
    std::vector<TQuantRange> Excluded;  // Pls: left out of the region
    int MaxFactors = 10;                // Pls
    int Folds = 0;                      // cross-validation; 0: leave-one-out
    TQuantCalibration Calibration;
    bool operator==(const TQuantAnalyte&) const = default;
};

struct TQuantMethod {
    std::string Name;
    std::vector<TQuantAnalyte> Analytes;
    bool operator==(const TQuantMethod&) const = default;
};

// The reader's bounds. A PLS calibration carries three vectors and its
// rotations over its grid, which sets the file's size limit.
inline constexpr size_t QuantMaxFileBytes = 8u << 20;
inline constexpr int QuantMaxAnalytes = 16;
inline constexpr int QuantMaxBands = 16;
inline constexpr int QuantMaxExcluded = 16;
inline constexpr int QuantMaxFactors = 20;
inline constexpr int QuantMaxStandards = 1000;
inline constexpr int QuantMaxGrid = 8192;
inline constexpr size_t QuantMaxNameBytes = 256;

// Checks the method's settings (counts of bands per measure, finite numbers,
// names); returns an empty string or what is wrong.
std::string CheckQuantMethod(const TQuantMethod& m);

// The method as file text. Returns an empty string on success.
std::string FormatQuantMethod(const TQuantMethod& m, std::string& text);
std::string WriteQuantMethod(const TQuantMethod& m, const std::string& path);

// Reads file text; `m` is set only on success. Returns an empty string or
// why the text was refused.
std::string ParseQuantMethod(const std::string& text, TQuantMethod& m);
std::string ReadQuantMethod(const std::string& path, TQuantMethod& m);

const char* QuantMeasureName(EQuantMeasure m);
const char* QuantFitName(EQuantFit f);

// The measure's settings as one text, the words the cli takes after
// --height, --area, --ratio, --bands and --pls and the method window shows:
//  Height "B,X1,X2"; Area "X1,X2"; Ratio "B,X1,X2/B2,Y1,Y2";
//  MultiBand "B,X1,X2/B,X1,X2/..."; Pls "FROM-TO", then ";A-B" for each
//  range left out. Parse sets the measure, its bands or region (and
//  exclusions); it returns an empty string or what is not understood.
std::string ParseQuantMeasure(EQuantMeasure measure, const std::string& text, TQuantAnalyte& a);
std::string FormatQuantMeasure(const TQuantAnalyte& a);
// Numbers separated by commas (the C locale's decimal numbers; no "inf",
// "nan" or hex); false, with `out` cleared, when one is not a number.
bool ParseQuantNumbers(const std::string& text, std::vector<double>& out);
// "FROM-TO" of positive wavenumbers.
bool ParseQuantRange(const std::string& text, TQuantRange& r);
