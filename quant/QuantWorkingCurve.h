#pragma once
// The working curve of "浓度测量" made from a band-height method and the
// spectra of its standards in one step: each standard's band height, as the
// method measures it, goes into the table beside the standard's quartz mass
// (in the table's mass unit), and the curve is built, as if the operator had
// taken each height from its spectrum and typed the mass.

#include <string>
#include <vector>

#include "quant/Calibration.h"
#include "quant/NDTable.h"

// Empty when the curve is built; else why not (the method does not measure
// a band height, fewer than two standards or more than the table holds, a
// spectrum without the band), with the table left as it was.
std::string BuildWorkingCurve(const TQuantAnalyte& analyte, const std::vector<TQuantStandard>& standards,
                              TNDTable& table);
