#pragma once
// Spectra of open-format files into the graph of the window: the curves the
// formats make of them (CurvesOfSpectra), each put into a free slot of the
// graph with its slot's measurement record.

#include <string>
#include <vector>

#include "formats/Spectrum.h"

class TApparaZQ735;

// Nothing is added unless there are slots for all and a spectrum file can
// hold every one. When the graph was empty its view is set to the first
// spectrum's ranges. Window thread.
bool AddSpectraToModel(TApparaZQ735& model, const std::vector<TSpectrum>& spectra, std::string& error,
                       std::vector<int>* addedSlots = nullptr);
