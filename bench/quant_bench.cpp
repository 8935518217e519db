// Quantitation with PLS1 as an operator meets it: calibrating 50 standards
// of 1800 points with leave-one-out over 1 to 10 factors (goal 1 s), and
// predicting one unknown spectrum with the calibrated method, resampling
// included (goal 1 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "quant/Calibration.h"

namespace {

constexpr int Points = 1800;
constexpr int Standards = 50;

// Three overlapping bands in changing proportions, with a little
// deterministic noise, on 2 cm-1 above 2000 and 1 cm-1 below.
TQuantStandard Mixture(int i)
{
    uint64_t state = 7919u * static_cast<uint64_t>(i + 1);
    auto noise = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * 0.002;
    };
    TQuantStandard s;
    const double c1 = 0.1 + 0.02 * i, c2 = 0.2 + 0.1 * ((7 * i) % 11), c3 = 0.5 + 0.05 * ((3 * i) % 13);
    s.Concentrations = {c1};
    for (int k = 0; k < Points; ++k) {
        const double x = k < 500 ? 3000.0 - 2.0 * k : 2000.0 - (k - 500);
        const double d1 = (x - 1700) / 25, d2 = (x - 1650) / 20, d3 = (x - 2100) / 60;
        s.X.push_back(x);
        s.Y.push_back(0.02 + c1 * std::exp(-0.5 * d1 * d1) + c2 * 0.8 / (1 + d2 * d2) +
                      c3 * std::exp(-0.5 * d3 * d3) + noise());
    }
    return s;
}

TQuantMethod Method()
{
    TQuantMethod m;
    m.Name = "bench";
    TQuantAnalyte a;
    a.Name = "A";
    a.Measure = EQuantMeasure::Pls;
    a.Region = {3000, 701};
    a.MaxFactors = 10;
    a.Folds = 0;  // leave-one-out
    m.Analytes = {a};
    return m;
}

std::vector<TQuantStandard> Set()
{
    std::vector<TQuantStandard> s;
    for (int i = 0; i < Standards; ++i)
        s.push_back(Mixture(i));
    return s;
}

void BM_QuantPlsCalibrate(benchmark::State& state)
{
    const std::vector<TQuantStandard> standards = Set();
    for (auto _ : state) {
        TQuantMethod m = Method();
        const std::string e = CalibrateQuantMethod(m, standards);
        if (!e.empty())
            state.SkipWithError(e.c_str());
        benchmark::DoNotOptimize(m.Analytes[0].Calibration.Coef.data());
    }
}
BENCHMARK(BM_QuantPlsCalibrate)->Unit(benchmark::kMillisecond);

void BM_QuantPlsPredict(benchmark::State& state)
{
    TQuantMethod m = Method();
    if (const std::string e = CalibrateQuantMethod(m, Set()); !e.empty())
        throw std::runtime_error(e);
    const TQuantStandard unknown = Mixture(Standards + 3);
    for (auto _ : state) {
        const std::vector<TQuantPrediction> p = PredictQuant(m, unknown.X, unknown.Y);
        benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_QuantPlsPredict)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
