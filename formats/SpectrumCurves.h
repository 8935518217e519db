#pragma once
// Spectra in and out of the document: the one place where curves become the
// spectra the open formats write and spectra read from them become curves.

#include <string>
#include <vector>

#include "document/SpectrumDocument.h"
#include "formats/Spectrum.h"

// A curve as a spectrum: its values on the abscissas of its segments, with
// its measurement record.
TSpectrum SpectrumOfCurve(const TDocCurve& curve);
// The spectra of the curves that hold points, in order.
std::vector<TSpectrum> SpectraOfCurves(const std::vector<TDocCurve>& curves);
// The document's curves in slot order; slot >= 0: that slot's alone (none
// when it is empty).
std::vector<TDocCurve> CurvesOfDocument(const TSpectrumDocument& document, int slot = -1);

// The curves the spectra become, each with the measurement record derived
// from its file. A spectrum on a grid a curve cannot hold as it is (spacing
// that does not meet the 2000 cm-1 split at a point) is put on the nearest
// grid that does, by linear interpolation; missing values are interpolated
// from their neighbours. Nothing is given unless there are `freeSlots` for
// all and a spectrum file can hold every one (points, ranges): what is
// imported can be saved and read back.
bool CurvesOfSpectra(const std::vector<TSpectrum>& spectra, int freeSlots, std::vector<TDocCurve>& out,
                     std::string& error);
// Adds those curves in free slots of the document; when it was empty its
// view is set to the first spectrum's ranges.
bool AddSpectraToDocument(TSpectrumDocument& document, const std::vector<TSpectrum>& spectra,
                          std::string& error, std::vector<int>* addedSlots = nullptr);
