#pragma once
// Library search and the identity test over an archive: what the window's
// "谱库检索" and "一致性检验" and zq735-cli's `library search` and `identity`
// all come down to.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/LibrarySearch.h"

struct TSearchRequest {
    std::string Library;  // empty: the whole archive
    TSearchMeasure Measure = TSearchMeasure::Correlation;
    int Top = 10;
    // Empty: 4000-400 cm-1. The CO2 band stays masked unless MaskCo2 is off.
    std::vector<TWavenumberRange> Regions;
    bool MaskCo2 = true;
};

// "4000-400 cm-1 (2400-2280 cm-1 masked)": the region a search compared.
std::string SearchRegionText(const TSearchRequest& request);
std::vector<uint8_t> SearchMaskOf(const TSearchRequest& request);

struct TSearchOutcome {
    std::vector<TSearchHit> Hits;
    size_t Searched = 0;  // spectra compared
};

bool SearchArchive(TArchive& archive, const TDocCurve& sample, const TSearchRequest& request,
                   TSearchOutcome& outcome, std::string& error);

struct TIdentityOutcome {
    double Quality = 0.0;
    bool Passed = false;
    std::string ReferenceName;
    int64_t ReferenceId = 0;
    int64_t RecordId = 0;  // the test's own record in the archive
};

// The sample against one archived reference, over the default region, with
// the result kept in the archive. False (with the reason) only when the test
// could not be made; a test that fails is a result.
bool IdentityTest(TArchive& archive, const TDocCurve& sample, const std::string& sampleName,
                  const std::string& sampleFile, int64_t reference, TSearchMeasure measure, double threshold,
                  TIdentityOutcome& outcome, std::string& error);
