/*
 * Compares a sample curve with archived spectra on the common grid. A library search scores it
 * against a whole loaded index. The identity test scores it against one reference and records the
 * outcome in the archive. Both compare only the points a mask selects, built from the requested
 * regions (default 4000-400 cm-1) less the CO2 band.
 */
#include "archive/ArchiveSearch.h"

#include <cstdio>

#include "archive/SearchGrid.h"

namespace {
std::string RangeText(const TWavenumberRange& r)
{
    char s[48];
    // %g drops trailing zeros: {4000, 400} gives "4000-400", and {2400.5, 2280} gives
    // "2400.5-2280".
    std::snprintf(s, sizeof s, "%g-%g", r.From, r.To);
    return s;
}
}  // namespace

std::string SearchRegionText(const TSearchRequest& request)
{
    const std::vector<TWavenumberRange>& regions =
        request.Regions.empty() ? DefaultSearchRegions() : request.Regions;
    std::string t;
    for (const TWavenumberRange& r : regions)
        t += (t.empty() ? "" : ", ") + RangeText(r);
    t += " cm-1";
    if (request.MaskCo2)
        t += " (" + RangeText(Co2Band().front()) + " cm-1 masked)";
    return t;
}

std::vector<uint8_t> SearchMaskOf(const TSearchRequest& request)
{
    // An empty static vector makes both branches of the conditional lvalues of the same type, so
    // neither band list is copied.
    static const std::vector<TWavenumberRange> none;
    return SearchMask(request.Regions.empty() ? DefaultSearchRegions() : request.Regions,
                      request.MaskCo2 ? Co2Band() : none);
}

bool SearchArchive(TArchive& archive, const TDocCurve& sample, const TSearchRequest& request,
                   TSearchOutcome& outcome, std::string& error)
{
    std::vector<float> query;
    if (!GridOfCurve(sample, query, error))
        return false;
    TSearchIndex index;
    if (!archive.LoadIndex(request.Library, index, error))
        return false;
    // Searched counts every indexed spectrum, including those that SearchIndex drops as not
    // comparable.
    outcome.Searched = index.Size();
    outcome.Hits = SearchIndex(index, query, request.Measure, SearchMaskOf(request), request.Top);
    return true;
}

bool IdentityTest(TArchive& archive, const TDocCurve& sample, const std::string& sampleName,
                  const std::string& sampleFile, int64_t reference, TSearchMeasure measure, double threshold,
                  TIdentityOutcome& outcome, std::string& error)
{
    std::vector<float> a, b;
    if (!GridOfCurve(sample, a, error) || !archive.GridOf(reference, b, error))
        return false;
    TDocCurve refCurve;
    TScanDateTime date;
    TArchiveEntry entry;
    // The reference entry is read for its name; a missing reference stops the test before any
    // record is made.
    if (!archive.Get(reference, refCurve, date, entry, error))
        return false;
    // HitQuality expects derivatives for this measure, so both grids are differentiated here.
    if (measure == TSearchMeasure::DerivativeCorrelation) {
        a = GridDerivative(a);
        b = GridDerivative(b);
    }
    // The test uses a default request, 4000-400 cm-1 with the CO2 band masked, whatever the search
    // settings are.
    const std::vector<uint8_t> mask = SearchMaskOf(TSearchRequest{});
    const double q = HitQuality(measure, a.data(), b.data(), mask.data(), kGridPoints);
    // No record is written when the test cannot be made; a failed comparison is recorded in the
    // same way as a pass.
    if (q < 0) {
        error = "样品与参比谱线在检验区间内没有足够的共同数据点";
        return false;
    }
    outcome.Quality = q;
    // The comparison is inclusive: a quality exactly at the threshold passes.
    outcome.Passed = q >= threshold;
    outcome.ReferenceName = entry.Name;
    outcome.ReferenceId = reference;
    TArchive::TIdentityRecord r;
    r.SampleName = sampleName;
    r.SampleFile = sampleFile;
    r.Reference = reference;
    r.Measure = measure;
    r.Threshold = threshold;
    r.Quality = q;
    r.Passed = outcome.Passed;
    return archive.RecordIdentityTest(r, outcome.RecordId, error);
}
