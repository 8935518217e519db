// Library search over many spectra, archiving one scanned spectrum, and the
// audit trail: appending a row, checking a long chain, a login.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <map>
#include <random>

#include "archive/Archive.h"
#include "archive/ArchiveFiles.h"
#include "archive/ArchiveSearch.h"
#include "archive/LibrarySearch.h"
#include "archive/Passwords.h"
#include "archive/SearchGrid.h"
#include "formats/SpectrumFiles.h"

namespace {

// Spectra of a few random bands each, as a real library's would differ.
std::vector<float> RandomGrid(std::mt19937& rng)
{
    // Twelve Gaussian bands on a 0.02 baseline; centres stay between 450 and 3950, so each band
    // lies mostly inside the grid and every grid point is finite.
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
    // Cached per size for the whole run, so the 100 000-spectrum index is built once for every
    // benchmark that uses it; std::map keeps the returned reference valid as other sizes are
    // added.
    static std::map<size_t, TSearchIndex> indexes;
    TSearchIndex& index = indexes[n];
    if (index.Size() == 0) {
        // The fixed seed gives the same library for every size; ids run from 1.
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
    // The query's seed differs from the library's, so the query is not a copy of the first entry.
    std::mt19937 rng(1);
    const std::vector<float> query = RandomGrid(rng);
    // The mask of a default request; the ten best hits are asked for.
    const std::vector<uint8_t> mask = SearchMaskOf(TSearchRequest{});
    for (auto _ : state)
        benchmark::DoNotOptimize(SearchIndex(index, query, measure, mask, 10));
}
// Two measures times two library sizes: four runs.
BENCHMARK(BM_LibrarySearch)
    ->ArgsProduct({{int(TSearchMeasure::Correlation), int(TSearchMeasure::DerivativeCorrelation)},
                   {10000, 100000}})
    ->Unit(benchmark::kMillisecond);

TDocCurve ScanCurve(int seed)
{
    TDocCurve c;
    // 2001 points from 4000 down to the split at 2000 and 1601 from 2000 to 400 share the split
    // point: 2001 + 1601 - 1 = 3601.
    c.Info.XDataFrom = 4000, c.Info.XDataTo = 400, c.Info.SplitX = 2000;
    c.Info.Seg1Count = 2001, c.Info.Seg2Count = 1601, c.Info.Capacity = 3601, c.Info.PointCount = 3601;
    // The seed shifts the sine's phase, so each call gives another curve, around 50 plus or minus
    // 40.
    for (int i = 0; i < 3601; ++i)
        c.Values.push_back(static_cast<float>(50 + 40 * std::sin((i + seed) / 30.0)));
    return c;
}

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
    const TDocCurve c = ScanCurve(0);
    int64_t id = 0;
    // Every iteration adds one more row, so the archive grows through the run.
    for (auto _ : state)
        if (!archive->Add(c, ScanDateNow(), {}, id, error))
            state.SkipWithError(error.c_str());
}
BENCHMARK(BM_ArchiveAddScan)->Unit(benchmark::kMillisecond);

// Loading the search index of an archive of 10 000 scans (a tenth of the
// goal's 100 000: the load is one pass over the grid table, so it scales
// with the count), with the index's bytes per spectrum.
void BM_LoadIndex(benchmark::State& state)
{
    // Static, so the archive outlives a run and the 10 000 scans are added only when listing finds
    // it empty.
    static QTemporaryDir dir;
    const std::string path = (dir.path() + "/index.sqlite").toStdString();
    std::string error;
    auto archive = TArchive::Open(path, error);
    std::vector<TArchiveEntry> some;
    if (archive && archive->List({}, some, error) && some.empty()) {
        for (int k = 0; k < state.range(0) && archive; ++k) {
            int64_t id = 0;
            // A failed add drops the archive, which ends the filling and reports the error below.
            if (!archive->Add(ScanCurve(k), {}, {}, id, error))
                archive.reset();
        }
    }
    if (!archive) {
        state.SkipWithError(error.c_str());
        return;
    }
    TSearchIndex index;
    for (auto _ : state)
        if (!archive->LoadIndex("", index, error))
            state.SkipWithError(error.c_str());
    state.counters["spectra"] = static_cast<double>(index.Size());
    // 901 floats of 4 bytes each: 3604 bytes.
    state.counters["grid_bytes_per_spectrum"] = kGridPoints * sizeof(float);
}
BENCHMARK(BM_LoadIndex)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A library import of 1000 JCAMP-DX files, a 3601-point scan each.
void BM_ImportJcamp1000(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    std::string text, error;
    // One exported curve is written 1000 times, under different names.
    if (!ExportText({ScanCurve(0)}, {}, TExportFormat::Jcamp, text, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int k = 0; k < 1000; ++k)
        if (!WriteTextFile(folder + "/s" + std::to_string(k) + ".jdx", text, error))
            state.SkipWithError(error.c_str());
    for (auto _ : state) {
        // The archive is removed and reopened outside the timing, so each pass imports into a new
        // file.
        state.PauseTiming();
        QFile::remove(dir.path() + "/a.sqlite");
        auto archive = TArchive::Open(folder + "/a.sqlite", error);
        state.ResumeTiming();
        int64_t lib = 0;
        std::vector<std::string> files;
        if (!archive || !archive->LibraryId("bench", true, lib, error) ||
            !ArchivableFiles(folder, files, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // A file that fails marks the run as failed, but the remaining files are still imported.
        for (const std::string& f : files) {
            std::vector<TArchivedSpectrum> added;
            if (!ArchiveFile(*archive, f, {}, lib, added, error))
                state.SkipWithError(error.c_str());
        }
    }
}
BENCHMARK(BM_ImportJcamp1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// One audit row appended in a transaction of its own (SQLite): the cost every
// recorded action adds.
void BM_AuditAppend(benchmark::State& state)
{
    QTemporaryDir dir;
    std::string error;
    auto archive = TArchive::Open((dir.path() + "/audit.sqlite").toStdString(), error);
    if (!archive) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Each call appends to the same trail, so the trail grows through the run.
    int64_t seq = 0;
    for (auto _ : state)
        if (!archive->AppendAudit("bench", {"bench.append", "object", "", "old", "new", "reason"}, seq,
                                  error))
            state.SkipWithError(error.c_str());
}
BENCHMARK(BM_AuditAppend)->Unit(benchmark::kMillisecond);

// `audit verify` over a trail of 10 000 rows and no source files.
void BM_AuditVerify(benchmark::State& state)
{
    // Static for the same reason as in BM_LoadIndex: the 10 000 rows are appended once, when the
    // trail is empty.
    static QTemporaryDir dir;
    std::string error;
    auto archive = TArchive::Open((dir.path() + "/verify.sqlite").toStdString(), error);
    std::vector<TAuditRow> rows;
    if (archive && archive->AuditRows({}, rows, error) && rows.empty()) {
        for (int k = 0; k < state.range(0) && archive; ++k) {
            int64_t seq = 0;
            if (!archive->AppendAudit("bench", {"bench.append", std::to_string(k), "", "", "", ""}, seq,
                                      error))
                archive.reset();
        }
    }
    if (!archive) {
        state.SkipWithError(error.c_str());
        return;
    }
    // A check that fails, or a chain that is not intact, fails the run.
    TAuditCheck check;
    for (auto _ : state)
        if (!archive->CheckAudit(check, error) || !check.Intact())
            state.SkipWithError("the chain does not check");
}
BENCHMARK(BM_AuditVerify)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One password check at libsodium's interactive Argon2id cost: what a login
// waits for.
void BM_PasswordCheck(benchmark::State& state)
{
    std::string hash;
    // Hashed once, outside the loop, so only the verification is timed; the same password makes
    // every check a match.
    if (!HashPassword("bench-password-735", hash)) {
        state.SkipWithError("no hash");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordMatches(hash, "bench-password-735"));
}
BENCHMARK(BM_PasswordCheck)->Unit(benchmark::kMillisecond);

// Supplies main, which runs the benchmarks above.
BENCHMARK_MAIN();
