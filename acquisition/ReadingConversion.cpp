/*
 * Turns one point's raw detector samples into a reading. The two demodulated sums are combined
 * with the zero coefficient K and full-scale coefficient D into %T, Abs, energy or a reference
 * coefficient, and calibration readings are fed back into K and D. Scan points then pass the
 * five-point smoother and may be divided by a baseline. The converter's PrevValue carries over
 * between calls, so the order of conversions matters.
 */
#include "acquisition/ReadingConversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

float TReadingConverter::Convert(int32_t sumA, int32_t sumB, uint8_t kind)
{
    const float A = static_cast<float>(sumA);
    const float B = static_cast<float>(sumB);
    // h and e are the sum and difference of the zero-weighted first sum and the second sum.
    // Example: K 1, D 100, A 100, B 300 give h 400, e 200, and a raw %T of 100 * 200 / 400 = 50.
    const float h = K * A + B;
    const float e = B - K * A;
    const float m = std::fabs(h * 0.075976f);
    constexpr float energyPercent = 100.0f / 4095.0f;

    switch (kind) {
        case KindTransmittance:
        case KindAbsorbance: {
            float t = std::fabs(h) >= 1e-7f ? std::fabs(D * e / h) : 0.0f;
            // c is the signal energy in percent of 4095. Weak signals are pulled toward the
            // previous reading: by c*4 % of the gap when c is 5 to 25, by c*2 % below 5. In the
            // example, m = 400 * 0.075976 ≈ 30.4 and c ≈ 0.74. With P 100, t becomes 100 + 0.74 *
            // (50 - 100) * 0.02 ≈ 99.26.
            const float c = std::fabs(m * energyPercent);
            const float P = PrevValue;
            if (c >= 5.0f && c < 25.0f)
                t = P + c * (t - P) * 0.04f;
            else if (c < 5.0f)
                t = P + c * (t - P) * 0.02f;
            if (StrayLightCorr) {
                // Only a t in (0.5, 3.5] is changed, and only once: after the subtraction t is at
                // most 0.5, which no later k matches. For example, 1.2 falls under k 2 and becomes
                // 0.2.
                for (int k = 1; k <= 6; ++k) {
                    if (0.5f * k < t && t <= 0.5f * (k + 1))
                        t = t - 0.5f * k;
                }
            }
            // PrevValue keeps the %T value, before any conversion to absorbance. An Abs reading is
            // 2 - log10(%T), so 10 %T gives 1 A. A t of zero or below is returned unconverted.
            PrevValue = t;
            if (kind == KindAbsorbance && t > 0.0f)
                t = 2.0f - std::log10(std::fabs(t));
            return t;
        }
        case KindEnergy:
            return m * energyPercent;
        case KindZeroReference:
            // Near-zero sums fall back to the neutral coefficients, K 1 and D 100.
            return std::fabs(A) >= 1e-7f ? std::fabs(B / A) : 1.0f;
        case KindFullReference:
            return std::fabs(e) >= 1e-7f ? h * 100.0f / e : 100.0f;
        default:
            return 0.0f;
    }
}

void TReadingConverter::StoreReference(int32_t a, int32_t b, uint8_t kind)
{
    const float v = Convert(a, b, kind);
    if (kind == KindZeroReference)
        K = v;
    else if (kind == KindFullReference)
        D = v;
}

bool TSmoother::Push(float x, float& y)
{
    // The weights add up to 256 and are scaled by 1/256, so a constant input comes out unchanged.
    auto S = [this] {
        return (-22.0f * W[0] + 88.0f * W[1] + 124.0f * W[2] + 88.0f * W[3] - 22.0f * W[4]) * 0.00390625f;
    };
    // The first two inputs are only stored in W[2] and W[3]. The third gives the first output,
    // S(x0, x0, x0, x1, x2). The fourth gives S(x0, x0, x1, x2, x3), and from the fifth on the
    // window holds five real inputs. So n inputs give n - 2 outputs.
    if (Count < 2) {
        W[2 + Count] = x;
        ++Count;
        return false;
    }
    W[4] = x;
    if (Count == 2) {
        Count = 3;
        W[0] = W[1] = W[2];
        y = S();
        W[1] = W[2];
        W[2] = W[3];
        W[3] = W[4];
        return true;
    }
    if (Count == 3)
        W[0] = W[1];
    ++Count;
    y = S();
    W[0] = W[1];
    W[1] = W[2];
    W[2] = W[3];
    W[3] = W[4];
    return true;
}

bool HundredValuesUsable(const float* values, int n)
{
    if (values == nullptr || n < 1)
        return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i]) || !(values[i] > 0.0f))
            return false;
    return true;
}

float CorrectByBaseline(float y, float r, uint8_t mode)
{
    // A baseline value at or near zero leaves y as it is.
    if (!(std::fabs(r) > 1e-7f))
        return y;
    // In Abs mode, y is turned into %T, divided by r and turned back. For y 1 and r 50, 10 %T
    // becomes 20 %T, which is 0.699 A. A %T value is scaled directly: 45 over a 90 % baseline
    // gives 50.
    if (mode == KindAbsorbance)
        return 2.0f - std::log10(std::fabs(100.0f * std::pow(10.0f, 2.0f - y) / r));
    return 100.0f * y / r;
}

namespace {

// Sign of each place in a period: the detector signal is chopped, so one part
// of the period is added and the other subtracted.
using TSigns = std::array<int8_t, kSamplesPerPeriod>;

constexpr TSigns MakeSigns(std::initializer_list<std::pair<int, int>> plus)
{
    // Every place starts at -1, and the listed inclusive ranges become +1.
    TSigns s{};
    for (auto& v : s)
        v = -1;
    for (auto [from, to] : plus)
        for (int i = from; i <= to; ++i)
            s[static_cast<size_t>(i)] = 1;
    return s;
}

constexpr TSigns kSignsA = MakeSigns({{0, 5}, {36, 59}});
constexpr TSigns kSignsB = MakeSigns({{0, 3}, {19, 33}, {49, 59}});

int32_t DemodSum(std::span<const int16_t> samples, int periods, const TSigns& signs)
{
    if (periods < 1)
        return 0;
    // When the span is shorter than periods × 60, the loop stops early and the missing samples add
    // nothing.
    const size_t n = std::min(samples.size(), static_cast<size_t>(periods) * kSamplesPerPeriod);
    // 64-bit so that no period count can overflow; equal to 32-bit arithmetic
    // wherever that does not.
    int64_t total = 0;
    for (size_t i = 0; i < n; ++i)
        total += signs[i % kSamplesPerPeriod] * static_cast<int64_t>(static_cast<uint16_t>(samples[i]));
    // The quotient's size is at most 60 × 65535 = 3,932,100, so the narrowing to 32 bits cannot
    // overflow. The integer division truncates toward zero.
    return static_cast<int32_t>(total / periods);
}

}  // namespace

int32_t SumA(std::span<const int16_t> samples, int periods)
{
    return DemodSum(samples, periods, kSignsA);
}

int32_t SumB(std::span<const int16_t> samples, int periods)
{
    return DemodSum(samples, periods, kSignsB);
}
