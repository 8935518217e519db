#pragma once
// A quantitation method and what it predicted, kept in the archive in one
// step: the window's "存入谱库" and zq735-cli quant-method predict
// --to-archive both come here.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "quant/Calibration.h"

// Keeps the method's file text (once per content) and, per sample, one row
// per analyte: its value and interval, or the reason there is none.
bool ArchiveQuantResults(TArchive& archive, const TQuantMethod& method,
                         const std::vector<std::string>& samples,
                         const std::vector<std::vector<TQuantPrediction>>& predictions, int64_t& methodId,
                         std::string& error);
