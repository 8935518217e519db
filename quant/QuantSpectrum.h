#pragma once
// A curve of the document as the spectrum a quantitation method measures:
// a wavenumber scan, its values in absorbance. The window and the cli take
// their standards and samples through here, whether from a file, the graph
// or the archive.

#include <string>
#include <vector>

#include "document/SpectrumDocument.h"

// Returns an empty string, or why the curve is no spectrum a method takes
// (a time drive, single-beam energy, fewer than two points).
std::string QuantSpectrumOf(const TDocCurve& curve, std::vector<double>& x, std::vector<double>& y);
