/*
 * Scores spectra on the common grid against a query. A mask picks the compared points, HitQuality
 * turns the correlation of two grids into an HQI, and SearchIndex runs it over every spectrum of a
 * flat index and ranks them. For the derivative measure, the query is differentiated once and each
 * library grid into a reused buffer, so the index keeps plain grids. The measure functions map the
 * enum to command-line words and report names.
 */
#include "archive/LibrarySearch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

bool SearchMeasureOf(const std::string& word, TSearchMeasure& measure)
{
    // Only exact lowercase words match; measure is left unchanged when the function returns false.
    if (word == "corr")
        measure = TSearchMeasure::Correlation;
    else if (word == "dcorr")
        measure = TSearchMeasure::DerivativeCorrelation;
    else if (word == "euclid")
        measure = TSearchMeasure::Euclidean;
    else
        return false;
    return true;
}

const char* SearchMeasureWord(TSearchMeasure measure)
{
    // Values not listed fall to "corr", so each of the three values round-trips through
    // SearchMeasureOf.
    switch (measure) {
        case TSearchMeasure::DerivativeCorrelation:
            return "dcorr";
        case TSearchMeasure::Euclidean:
            return "euclid";
        default:
            return "corr";
    }
}

const char* SearchMeasureText(TSearchMeasure measure)
{
    switch (measure) {
        case TSearchMeasure::DerivativeCorrelation:
            return "一阶导数相关";
        case TSearchMeasure::Euclidean:
            return "欧氏距离";
        default:
            return "相关系数";
    }
}

bool ParseWavenumberRange(const std::string& text, TWavenumberRange& range)
{
    // The search starts at 1 so a leading minus is not taken for the separator; "-600-1800" then
    // fails the range check as -600.
    const size_t dash = text.find('-', 1);
    if (dash == std::string::npos)
        return false;
    double a = 0, b = 0;
    const char* s = text.data();
    const auto r1 = std::from_chars(s, s + dash, a);
    const auto r2 = std::from_chars(s + dash + 1, s + text.size(), b);
    // Each number must fill its side exactly: "1800-600" passes, while "1800 -600" and "1800-600x"
    // do not.
    if (r1.ec != std::errc() || r1.ptr != s + dash || r2.ec != std::errc() || r2.ptr != s + text.size())
        return false;
    if (!(a >= 400 && a <= 4000 && b >= 400 && b <= 4000) || a == b)
        return false;
    // The range is stored high end first: "600-1800" and "1800-600" both give {1800, 600}; equal
    // ends were rejected above.
    range = {std::max(a, b), std::min(a, b)};
    return true;
}

namespace {
bool Inside(double x, const TWavenumberRange& r)
{
    // Either orientation is accepted and the ends are included, so 2400 and 2280 themselves lie
    // inside the CO2 band.
    return x <= std::max(r.From, r.To) && x >= std::min(r.From, r.To);
}
}  // namespace

std::vector<uint8_t> SearchMask(const std::vector<TWavenumberRange>& regions,
                                const std::vector<TWavenumberRange>& masked)
{
    std::vector<uint8_t> mask(kGridPoints, 0);
    for (int i = 0; i < kGridPoints; ++i) {
        const double x = GridX(i);
        const bool in = std::any_of(regions.begin(), regions.end(), [&](auto& r) { return Inside(x, r); });
        const bool out = std::any_of(masked.begin(), masked.end(), [&](auto& r) { return Inside(x, r); });
        // A point inside a region but also inside a masked band is dropped; with no regions, no
        // point is compared.
        mask[static_cast<size_t>(i)] = in && !out ? 1 : 0;
    }
    return mask;
}

const std::vector<TWavenumberRange>& DefaultSearchRegions()
{
    // Built once on first use and returned by reference.
    static const std::vector<TWavenumberRange> regions = {{4000.0, 400.0}};
    return regions;
}

const std::vector<TWavenumberRange>& Co2Band()
{
    static const std::vector<TWavenumberRange> band = {{2400.0, 2280.0}};
    return band;
}

std::vector<float> GridDerivative(const std::vector<float>& grid)
{
    const size_t n = grid.size();
    std::vector<float> d(n, std::numeric_limits<float>::quiet_NaN());
    // Differences are not divided by the spacing, since a constant factor does not change a
    // correlation. Both ends stay NaN, and a grid of fewer than 3 points comes back all NaN.
    for (size_t i = 1; i + 1 < n; ++i)
        d[i] = grid[i + 1] - grid[i - 1];  // NaN stays NaN
    return d;
}

double HitQuality(TSearchMeasure measure, const float* a, const float* b, const uint8_t* mask, int n)
{
    // One pass of sums in double: the grid has under a thousand points, so
    // the textbook formula loses nothing that matters at two decimals of HQI.
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const float x = a[i], y = b[i];
        // NaN compares false: a point either spectrum lacks drops out.
        if (mask[i] == 0 || !(x == x) || !(y == y))
            continue;
        sa += x, sb += y, saa += double(x) * x, sbb += double(y) * y, sab += double(x) * y;
        ++m;
    }
    // Fewer than 3 compared points cannot give a meaningful correlation.
    if (m < 3)
        return -1.0;
    // va and vb are m² times each spectrum's variance over the compared points.
    const double va = m * saa - sa * sa, vb = m * sbb - sb * sb;
    // A flat spectrum has no shape to compare; rounding leaves its variance
    // a hair above zero, so it is judged against its own magnitude.
    if (!(va > 1e-9 * m * saa) || !(vb > 1e-9 * m * sbb) || !(va * vb > 1e-300))
        return -1.0;
    // r is clamped because rounding can carry it just past ±1.
    const double r = std::clamp((m * sab - sa * sb) / std::sqrt(va * vb), -1.0, 1.0);
    if (measure == TSearchMeasure::Euclidean)
        return 100.0 * (1.0 - std::sqrt(std::max(0.0, (1.0 - r) / 2.0)));
    // r = 0.9 gives 81; anticorrelated spectra score 0.
    return r > 0 ? 100.0 * r * r : 0.0;
}

void TSearchIndex::Reserve(size_t n)
{
    Ids.reserve(n);
    Names.reserve(n);
    Grids.reserve(n * kGridPoints);
}

void TSearchIndex::Add(int64_t id, std::string name, const std::vector<float>& grid)
{
    // A grid of any other length is not added, and nothing reports it.
    if (grid.size() == static_cast<size_t>(kGridPoints))
        Add(id, std::move(name), grid.data());
}

// grid must point to at least kGridPoints floats; row k of Grids starts at k * kGridPoints.
void TSearchIndex::Add(int64_t id, std::string name, const float* grid)
{
    Ids.push_back(id);
    Names.push_back(std::move(name));
    Grids.insert(Grids.end(), grid, grid + kGridPoints);
}

std::vector<TSearchHit> SearchIndex(const TSearchIndex& index, const std::vector<float>& query,
                                    TSearchMeasure measure, const std::vector<uint8_t>& mask, int top)
{
    std::vector<TSearchHit> hits;
    // Wrong sizes, or a top below 1, give no hits.
    if (query.size() != static_cast<size_t>(kGridPoints) || mask.size() != query.size() || top < 1)
        return hits;
    const bool derivative = measure == TSearchMeasure::DerivativeCorrelation;
    const std::vector<float> q = derivative ? GridDerivative(query) : query;
    // This buffer is refilled for each spectrum; its two ends are never written and stay NaN,
    // matching GridDerivative.
    std::vector<float> d(kGridPoints, std::numeric_limits<float>::quiet_NaN());
    std::vector<std::pair<double, size_t>> scored;
    scored.reserve(index.Size());
    for (size_t k = 0; k < index.Size(); ++k) {
        const float* g = index.Grids.data() + k * kGridPoints;
        if (derivative) {
            for (int i = 1; i + 1 < kGridPoints; ++i)
                d[static_cast<size_t>(i)] = g[i + 1] - g[i - 1];
            g = d.data();
        }
        const double hqi = HitQuality(measure, q.data(), g, mask.data(), kGridPoints);
        // Spectra scoring -1 (too few points, or flat) are left out.
        if (hqi >= 0)
            scored.emplace_back(hqi, k);
    }
    // One more than top is ranked, so that the last reported hit has a next score for its Gap.
    const size_t keep = std::min(scored.size(), static_cast<size_t>(top) + 1);
    std::partial_sort(
        scored.begin(), scored.begin() + static_cast<long>(keep), scored.end(),
        [](auto& x, auto& y) { return x.first > y.first || (x.first == y.first && x.second < y.second); });
    for (size_t i = 0; i < keep && i < static_cast<size_t>(top); ++i) {
        const auto [hqi, k] = scored[i];
        // With top 2 and scores 90, 85 and 70, the gaps are 5 and 15; with only 90 and 85 scored,
        // the second gap is 85, taken against 0.
        const double next = i + 1 < keep ? scored[i + 1].first : 0.0;
        hits.push_back({index.Ids[k], index.Names[k], hqi, hqi - next});
    }
    return hits;
}
