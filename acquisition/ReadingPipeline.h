#pragma once
// The reading pipeline of the worker thread: the samples of a point, their
// two demodulated sums, the reading the sums give with the instrument's
// coefficients and the five-point smoothing of a scan's points (their
// division by the baselines is TBaselines::Correct). A stream delivers
// samples in chunks that do not keep to point borders: Gather collects them
// into whole points. Worker thread only.

#include <algorithm>
#include <cstdint>
#include <span>

#include "acquisition/ReadingConversion.h"

class TInstrumentStatus;

class TReadingPipeline {
public:
    static constexpr int SampleBufferWords = 1000;

    explicit TReadingPipeline(const TInstrumentStatus& status) : FStatus(status) {}

    // The buffer a single point's samples are read into.
    int16_t* Samples() { return FSamples; }
    // The reading of the first `periods` periods in Samples().
    float ReadPoint(int periods, uint8_t kind);
    // The two sums of the first `periods` periods in Samples().
    int32_t BufferSumA(int periods) const { return SumA(Buffer(periods), periods); }
    int32_t BufferSumB(int periods) const { return SumB(Buffer(periods), periods); }
    // A reading from two sums, with the system block's coefficients.
    float Convert(int32_t a, int32_t b, uint8_t kind);

    // A stream's points from now on: `periods` periods each, read as `kind`;
    // `steps` grating steps per point when the grating moves with them (a
    // wavenumber scan), 0 when it stands (a time drive). Leftover samples of
    // an earlier stream never shift this one's points.
    void BeginGathering(int periods, int steps, uint8_t kind);
    int GatherSteps() const { return FGatherSteps; }
    // Takes a chunk of stream samples; calls onPoint(reading) for every
    // point the chunk completes.
    template <class F>
    void Gather(const int16_t* samples, int count, F&& onPoint)
    {
        const int perPoint = std::min(FGatherPeriods * kSamplesPerPeriod, SampleBufferWords);
        if (FGathered >= perPoint)
            FGathered = 0;
        for (int i = 0; i < count; ++i) {
            FSamples[FGathered++] = samples[i];
            if (FGathered >= perPoint) {
                FGathered = 0;
                onPoint(Convert(SumA({FSamples, static_cast<size_t>(perPoint)}, FGatherPeriods),
                                SumB({FSamples, static_cast<size_t>(perPoint)}, FGatherPeriods),
                                FGatherKind));
            }
        }
    }

    // A scan's points pass the smoothing, which lags two points.
    void ResetSmoothing() { FSmoother.Reset(); }
    bool Smooth(float v, float& out) { return FSmoother.Push(v, out); }
    int Smoothed() const { return FSmoother.Count; }

private:
    std::span<const int16_t> Buffer(int periods) const
    {
        return {FSamples, static_cast<size_t>(std::clamp(periods * kSamplesPerPeriod, 0, SampleBufferWords))};
    }

    const TInstrumentStatus& FStatus;
    TReadingConverter FConverter;
    TSmoother FSmoother;
    int16_t FSamples[SampleBufferWords] = {};
    int FGathered = 0;
    int FGatherPeriods = 4;
    int FGatherSteps = 10;
    uint8_t FGatherKind = 0;
};
