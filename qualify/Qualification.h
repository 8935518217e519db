#pragma once
// 仪器性能验证: the wavenumber and resolution test of a dispersive infrared
// instrument on a polystyrene film. The reference bands, their tolerances
// and the resolution checks are a table the user may edit (QualificationTable.h);
// what is measured on a spectrum is plain data, shared by the cli, the report
// and the history.

#include <optional>
#include <span>
#include <string>
#include <vector>

// A band whose position is checked: the transmittance minimum searched
// within ±Window of Reference must lie within ±Tolerance of it.
struct TReferenceBand {
    double Reference = 0;  // cm-1
    double Tolerance = 1;  // cm-1
    double Window = 5;     // cm-1, half width of the search
};

// A resolution check: the %T at the transmittance maximum near MaxAt less
// the %T at the minimum near MinAt must reach MinDifference. Each extreme is
// the largest (smallest) %T within ±Window of its position.
struct TResolutionCheck {
    double MaxAt = 0;          // cm-1
    double MinAt = 0;          // cm-1
    double MinDifference = 0;  // %T
    double Window = 5;         // cm-1
};

struct TQualificationTable {
    std::vector<TReferenceBand> Bands;
    std::vector<TResolutionCheck> Resolution;
};

// The preset: the seven polystyrene bands at ±1.0 cm-1 and the two
// resolution checks (2870/2849.5 at least 18 %T, 1589/1583 at least 12 %T).
TQualificationTable DefaultQualificationTable();

struct TBandResult {
    TReferenceBand Band;
    std::optional<double> Found;  // none: no minimum within the window
    double Deviation = 0;         // Found - Reference
    bool Pass = false;
};

struct TResolutionResult {
    TResolutionCheck Check;
    std::optional<double> MaxT, MinT;  // %T; none: the spectrum does not reach there
    double MaxX = 0, MinX = 0;         // where they were read, cm-1
    double Difference = 0;             // MaxT - MinT
    bool Pass = false;
};

struct TQualificationResult {
    std::vector<TBandResult> Bands;
    std::vector<TResolutionResult> Resolution;
    bool Pass = false;
    // The checks that failed, as the verdict names them ("1601.2 cm-1", "2870/2849.5").
    std::vector<std::string> Failures() const;
};

// A spectrum as the qualification reads it: abscissas in cm-1 (either
// order, not necessarily evenly spaced), ordinates in %T, or absorbance when
// `absorbance` is set (converted to %T first).
struct TQualificationSpectrum {
    std::vector<double> X;
    std::vector<double> T;  // %T
};
TQualificationSpectrum QualificationSpectrum(std::span<const double> x, std::span<const double> y,
                                             bool absorbance);

// The position of the transmittance minimum within [centre - window, centre
// + window]: the vertex of the parabola through the lowest point and its two
// neighbours (on their own abscissas). None when the lowest point lies on the
// window's edge or on the spectrum's end, i.e. when the window holds no
// minimum of its own, or when fewer than three points lie there.
std::optional<double> FindBandMinimum(const TQualificationSpectrum& s, double centre, double window);

TQualificationResult Qualify(const TQualificationSpectrum& s, const TQualificationTable& table);

// "3060.0"-like: the numbers of the table and the verdict, one decimal unless more are needed.
std::string FormatWavenumber(double x);

// The result as the cli prints it and the report prints it: a header row
// ("谱带", "参考值", "测得值", "偏差", "允差", "结论"), a row per band (a band
// not found reads "未找到"), then a row per resolution check ("分辨率
// 2870.0/2849.5", the %T difference, "≥ 18.0"), every cell UTF-8.
std::vector<std::vector<std::string>> QualificationRows(const TQualificationResult& result);
// "合格" or "不合格".
const char* VerdictText(bool pass);
