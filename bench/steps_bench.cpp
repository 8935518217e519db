// The processing steps on the real abscissa, each on a 3601-point curve
// (4000 -> 400 cm-1 every 1 cm-1), as one command costs the window thread.
// Goals: 0.5 ms each, the rubber band 1 ms, the automatic subtraction factor
// over 1000 points 2 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/ProcessingSteps.h"

namespace {

// Builds a 3601-point curve from a sloped baseline, a small sine ripple and twelve Lorentzian
// bands. Band b is centred at 400 + b*3600/13 cm-1 (b=1 near 676.9, b=12 near 3723.1) with
// half-width 4 + b. scale multiplies only the band heights, so Curve(0.5) has the same baseline
// with half-height bands.
TDocCurve Curve(double scale)
{
    TDocCurve c;
    c.Params.Mode = 1;
    c.Info.XDataFrom = 4000, c.Info.XDataTo = 400, c.Info.SplitX = 2000;
    c.Info.Seg1Count = 2001, c.Info.Seg2Count = 1601, c.Info.Capacity = 3601, c.Info.PointCount = 3601;
    c.Values.resize(3601);
    for (int32_t i = 0; i < 3601; ++i) {
        // x is the curve's own abscissa at index i, the same one the steps work on, so the bands
        // sit where the steps see them.
        const double x = c.ExactAbscissaAt(i);
        double y = 0.05 + 1e-5 * x + 0.002 * std::sin(x * 7.7);
        for (int b = 1; b <= 12; ++b) {
            const double d = (x - 400.0 - b * 3600.0 / 13.0) / (4.0 + b);
            y += scale * 0.8 / (1.0 + d * d);
        }
        c.Values[static_cast<size_t>(i)] = static_cast<float>(y);
    }
    return c;
}

// Parses from word 0. A refusal throws with the parser's message, so a bad word list stops the
// program instead of timing nothing.
TProcessStep Parse(const std::vector<std::string>& words)
{
    TProcessStep s;
    std::string error;
    size_t i = 0;
    if (!ParseProcessStep(words, i, s, error))
        throw std::runtime_error(error);
    return s;
}

void BM_Step(benchmark::State& state, std::vector<std::string> words)
{
    const TDocCurve original = Curve(1.0), reference = Curve(0.5);
    const TProcessStep step = Parse(words);
    // Every operand the step names (r.ir in subtract and average) is bound to the same half-scale
    // reference curve. A step with no operands gets an empty list.
    const std::vector<const TDocCurve*> operands(step.Operands.size(), &reference);
    TDocCurve c;
    for (auto _ : state) {
        // ApplyProcessStep writes its result into c, so each iteration must start again from the
        // untouched curve. Otherwise results would compound, for instance resampling already
        // resampled data. The copy is kept out of the timing.
        state.PauseTiming();
        c = original;
        state.ResumeTiming();
        const std::string refused = ApplyProcessStep(c, step, operands);
        // A non-empty string is the step's refusal; the run is marked failed with it rather than
        // reporting a time.
        if (!refused.empty())
            state.SkipWithError(refused.c_str());
        benchmark::DoNotOptimize(c.Values.data());
    }
}

}  // namespace

// Each capture passes its words as the step's command line. The benchmark name gets the capture
// label, and results are reported in milliseconds.
BENCHMARK_CAPTURE(BM_Step, rubber, std::vector<std::string>{"baseline", "rubber"})
    ->Unit(benchmark::kMillisecond);
// A degree-3 baseline through five anchor wavenumbers spread over the whole range.
BENCHMARK_CAPTURE(BM_Step, points,
                  std::vector<std::string>{"baseline", "points", "3900,3000,2200,1300,500", "--degree", "3"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, sg25_4_2, std::vector<std::string>{"sg", "25", "4", "2"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, normalize, std::vector<std::string>{"normalize", "area"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, resample, std::vector<std::string>{"resample", "0.7"})
    ->Unit(benchmark::kMillisecond);
// The factor fitted over 1000 points (1700-700 cm-1), then the subtraction.
BENCHMARK_CAPTURE(BM_Step, subtract_auto, std::vector<std::string>{"subtract", "r.ir", "--auto", "1700-700"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, average, std::vector<std::string>{"average", "r.ir"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Step, atr, std::vector<std::string>{"atr"})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
