#pragma once
// Library search on the common grid (SearchGrid.h): the standard measures of
// infrared library search and the hit quality index (HQI) 0 ... 100, where
// 100 means the same spectrum.
//
//   correlation            100 r², r the correlation coefficient of the two
//                          absorbance spectra over the compared points (0 for
//                          r <= 0): a scaled or offset copy scores 100.
//   derivative correlation the same on the first differences of the grid,
//                          which weighs band positions and shapes and is
//                          blind to a sloping baseline.
//   Euclidean distance     100 (1 - d / 2), d the distance of the two spectra
//                          each centred and scaled to unit length (d runs
//                          from 0 to 2).
//
// The compared points are those inside the searched regions, outside the
// masked ones, where both spectra have a value.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/SearchGrid.h"

enum class TSearchMeasure { Correlation, DerivativeCorrelation, Euclidean };

// "corr", "dcorr", "euclid"; false for any other word.
bool SearchMeasureOf(const std::string& word, TSearchMeasure& measure);
const char* SearchMeasureWord(TSearchMeasure measure);
// The measure's name for a report (UTF-8).
const char* SearchMeasureText(TSearchMeasure measure);

struct TWavenumberRange {
    double From = 4000.0;
    double To = 400.0;
};
// "A-B" (cm-1, either order, inside 400 ... 4000); false otherwise.
bool ParseWavenumberRange(const std::string& text, TWavenumberRange& range);

// Which grid points a search compares: those inside any of `regions` and
// outside every one of `masked`.
std::vector<uint8_t> SearchMask(const std::vector<TWavenumberRange>& regions,
                                const std::vector<TWavenumberRange>& masked);
// 4000-400 cm-1 with the CO2 band 2400-2280 cm-1 left out.
const std::vector<TWavenumberRange>& DefaultSearchRegions();
const std::vector<TWavenumberRange>& Co2Band();

// The first differences of a grid (central, NaN where a neighbour is NaN).
std::vector<float> GridDerivative(const std::vector<float>& grid);

// The HQI of two grids; -1 when fewer than 3 points can be compared or a
// spectrum is flat there. For the derivative measure pass the derivatives.
double HitQuality(TSearchMeasure measure, const float* a, const float* b, const uint8_t* mask, int n);

// The spectra a search goes through, as the archive's index holds them.
struct TSearchIndex {
    std::vector<int64_t> Ids;
    std::vector<std::string> Names;
    // Ids.size() x kGridPoints. The first differences are taken while a
    // search runs: kept, they would double the memory an index takes to load.
    std::vector<float> Grids;

    size_t Size() const { return Ids.size(); }
    void Reserve(size_t n);
    void Add(int64_t id, std::string name, const std::vector<float>& grid);
    // The same from kGridPoints floats.
    void Add(int64_t id, std::string name, const float* grid);
};

struct TSearchHit {
    int64_t Id = 0;
    std::string Name;
    double Quality = 0.0;
    // The quality of this hit less that of the next one (its own quality
    // for the last).
    double Gap = 0.0;
};

// The best `top` hits, best first; spectra that cannot be compared with the
// query over the mask are left out.
std::vector<TSearchHit> SearchIndex(const TSearchIndex& index, const std::vector<float>& query,
                                    TSearchMeasure measure, const std::vector<uint8_t>& mask, int top);
