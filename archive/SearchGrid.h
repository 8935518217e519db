#pragma once
// The one grid every archived spectrum is compared on: 4000 -> 400 cm-1 in
// steps of 4 cm-1, in absorbance. A spectrum is put on it once, when it is
// archived, so that a search over thousands of spectra reads no files and
// resamples nothing. A grid point the spectrum does not reach is NaN and
// takes no part in a comparison.

#include <string>
#include <vector>

#include "document/SpectrumDocument.h"

inline constexpr double kGridFrom = 4000.0;
inline constexpr double kGridStep = 4.0;
inline constexpr int kGridPoints = 901;

inline constexpr double GridX(int i)
{
    return kGridFrom - kGridStep * i;
}

// The spectrum's ordinates on the grid, in absorbance (a %T spectrum is
// converted as the processing converts it). False with the reason for what
// cannot be compared by its absorption: a time drive, a single-beam (energy)
// spectrum, fewer than two points or no point inside 4000 ... 400 cm-1.
bool GridOfCurve(const TDocCurve& curve, std::vector<float>& grid, std::string& why);
// The same from points (x strictly monotonic, either way) already in
// absorbance.
bool GridOfPoints(const std::vector<double>& x, const std::vector<double>& absorbance,
                  std::vector<float>& grid, std::string& why);
