// Library search over many spectra, and archiving one scanned spectrum.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <random>

#include "archive/Archive.h"
#include "archive/ArchiveSearch.h"
#include "archive/LibrarySearch.h"
#include "archive/SearchGrid.h"

namespace {

// Spectra of a few random bands each, as a real library's would differ.
std::vector<float> RandomGrid(std::mt19937& rng)
{
    std::uniform_real_distribution<double> centre(450, 3950), width(4, 40), height(0.05, 1.5);
    std::vector<double> a(kGridPoints, 0.02);
    for (int b = 0; b < 12; ++b) {
        const double c = centre(rng), w = width(rng), h = height(rng);
        for (int i = 0; i < kGridPoints; ++i)
            a[static_cast<size_t>(i)] += h * std::exp(-0.5 * std::pow((GridX(i) - c) / w, 2));
    }
    return std::vector<float>(a.begin(), a.end());
}

const TSearchIndex& IndexOf(size_t n)
{
    static std::map<size_t, TSearchIndex> indexes;
    TSearchIndex& index = indexes[n];
    if (index.Size() == 0) {
        std::mt19937 rng(735);
        for (size_t k = 0; k < n; ++k)
            index.Add(static_cast<int64_t>(k + 1), "spectrum", RandomGrid(rng));
    }
    return index;
}

void BM_LibrarySearch(benchmark::State& state)
{
    const auto measure = static_cast<TSearchMeasure>(state.range(0));
    const TSearchIndex& index = IndexOf(static_cast<size_t>(state.range(1)));
    std::mt19937 rng(1);
    const std::vector<float> query = RandomGrid(rng);
    const std::vector<uint8_t> mask = SearchMaskOf(TSearchRequest{});
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchIndex(index, query, measure, mask, 10));
}
BENCHMARK(BM_LibrarySearch)
    ->ArgsProduct({{int(TSearchMeasure::Correlation), int(TSearchMeasure::DerivativeCorrelation)},
                   {10000, 100000}})
    ->Unit(benchmark::kMillisecond);

// A full-range scan at 1 cm-1 into a SQLite archive.
void BM_ArchiveAddScan(benchmark::State& state)
{
    QTemporaryDir dir;
    std::string error;
    auto archive = TArchive::Open((dir.path() + "/bench.sqlite").toStdString(), error);
    if (!archive) {
        state.SkipWithError(error.c_str());
        return;
    }
    TDocCurve c;
    c.Info.XDataFrom = 4000, c.Info.XDataTo = 400, c.Info.SplitX = 2000;
    c.Info.Seg1Count = 2001, c.Info.Seg2Count = 1601, c.Info.Capacity = 3601, c.Info.PointCount = 3601;
    for (int i = 0; i < 3601; ++i)
        c.Values.push_back(static_cast<float>(50 + 40 * std::sin(i / 30.0)));
    int64_t id = 0;
    for (auto _ : state)
        if (!archive->Add(c, ScanDateNow(), {}, id, error))
            state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ArchiveAddScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
