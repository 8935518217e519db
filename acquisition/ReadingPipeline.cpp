/*
 * Makes readings from the sample buffer, or from two given sums. Before every conversion it copies
 * the system block's zero and full coefficients and its stray-light switch into the converter, so
 * each reading uses the current block.
 */
#include "acquisition/ReadingPipeline.h"

#include "acquisition/InstrumentStatus.h"

float TReadingPipeline::ReadPoint(int periods, uint8_t kind)
{
    return Convert(BufferSumA(periods), BufferSumB(periods), kind);
}

float TReadingPipeline::Convert(int32_t a, int32_t b, uint8_t kind)
{
    const TSystemBlock sb = FStatus.SystemBlock();
    FConverter.K = sb.ZeroCoef;
    FConverter.D = sb.FullCoef;
    FConverter.StrayLightCorr = sb.StrayLightCorr != 0;
    return FConverter.Convert(a, b, kind);
}

void TReadingPipeline::BeginGathering(int periods, int steps, uint8_t kind)
{
    FGathered = 0;
    FGatherPeriods = periods;
    FGatherSteps = steps;
    FGatherKind = kind;
}
