/*
 * Tests the conversion of a point's two demodulated sums into one reading of a given kind: plain
 * transmittance and absorbance, the pull of weak signals toward the previous reading, the
 * stray-light option, the zero and full references that calibrate K and D, and the cases with
 * empty sums. They also cover the two-point-lagged smoother, baseline division and the sums A and
 * B over 60-sample periods. StoreReference must set K before D, since D's expected value uses the
 * K already stored. Convert also leaves each result in PrevValue for the next call.
 */
#include "acquisition/ReadingConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A fresh converter pulls toward 100, as the zero-sum case below also shows, and the pulled result
// becomes PrevValue, so successive weak readings chain.
TEST(ReadingConversion, WeakSignalIsPulledTowardThePreviousReading)
{
    TReadingConverter c;
    // h = 400, e = 200, t = 50, energy 0.742 % of full scale.
    EXPECT_NEAR(c.Convert(100, 300, KindTransmittance), 99.258f, 1e-3);
    EXPECT_NEAR(c.PrevValue, 99.258f, 1e-3);
}

// With K = 1 and D = 100, t = 100 × (1,500,000 − 500,000) / 2,000,000 = 50, and absorbance is 2 −
// log10(t).
TEST(ReadingConversion, StrongSignalPassesUnchanged)
{
    TReadingConverter c;
    // h = 2e6, e = 1e6: t = 50 with energy far above 25 %.
    EXPECT_FLOAT_EQ(c.Convert(500000, 1500000, KindTransmittance), 50.0f);
    EXPECT_FLOAT_EQ(c.Convert(500000, 1500000, KindAbsorbance), 2.0f - std::log10(50.0f));
    // t = 10 -> Abs 1.0
    EXPECT_NEAR(c.Convert(900000, 1100000, KindAbsorbance), 1.0f, 1e-6);
}

// With the option on, t of 2.3 and 1.8 both read 0.3, while 3.6 and 0.3 pass unchanged. With it
// off, 2.3 stays 2.3.
TEST(ReadingConversion, StrayLightCorrection)
{
    struct Case {
        // For example 977000 and 1023000: 100 × 46,000 / 2,000,000 = 2.3.
        int32_t a, b;  // sums giving t = 100 * (b - a) / (b + a) with K=1, D=100
        bool corr;
        float expected;
    } cases[] = {
        {977000, 1023000, true, 0.3f},                                  // t = 2.3
        {977000, 1023000, false, 2.3f}, {982000, 1018000, true, 0.3f},  // t = 1.8
        {964000, 1036000, true, 3.6f},                                  // t = 3.6 stays
        {997000, 1003000, true, 0.3f},                                  // t = 0.3 stays
    };
    for (const Case& k : cases) {
        // A new converter for each case, so no PrevValue carries from one case into the next.
        TReadingConverter c;
        c.StrayLightCorr = k.corr;
        EXPECT_NEAR(c.Convert(k.a, k.b, KindTransmittance), k.expected, 1e-3) << k.a << " " << k.corr;
    }
}

TEST(ReadingConversion, ReferencesAndDegenerateSums)
{
    TReadingConverter c;
    EXPECT_FLOAT_EQ(c.Convert(200, 300, KindZeroReference), 1.5f);
    // A zero first sum gives 1 rather than a division by zero.
    EXPECT_FLOAT_EQ(c.Convert(0, 300, KindZeroReference), 1.0f);
    EXPECT_FLOAT_EQ(c.Convert(100, 300, KindFullReference), 200.0f);
    EXPECT_FLOAT_EQ(c.Convert(300, 300, KindFullReference), 100.0f);
    // Zero sums give t = 0 with no energy, so the reading is the previous one, 100, in full.
    EXPECT_FLOAT_EQ(c.Convert(0, 0, KindTransmittance),
                    100.0f * (1 - 0.0f));  // h = 0 -> t = 0, pulled to 100
    // A kind the converter does not know reads 0.
    EXPECT_FLOAT_EQ(c.Convert(1, 2, 7), 0.0f);

    // Calibration: shutter closed gives K so that the closed beam reads 0,
    // the open beam gives D so that it reads 100.
    TReadingConverter cal;
    cal.StoreReference(-400000, 800000, KindZeroReference);  // closed: B = 2A in magnitude
    EXPECT_FLOAT_EQ(cal.K, 2.0f);
    // The expected D matches the open sums combined with K = 2: 3,000,000 + 2 × 500,000 over
    // 3,000,000 − 2 × 500,000. Storing the zero reference first matters.
    cal.StoreReference(500000, 3000000, KindFullReference);
    EXPECT_FLOAT_EQ(cal.D, 4000000.0f * 100.0f / 2000000.0f);
    EXPECT_NEAR(cal.Convert(500000, 3000000, KindTransmittance), 100.0f, 1e-3);
}

// Nothing comes out until the third push, so five inputs give three outputs. After Reset the lag
// starts over, and the first push again gives nothing.
TEST(Smoother, LagsTwoPointsAndRepeatsTheFirst)
{
    TSmoother s;
    const float in[] = {1, 2, 3, 4, 5};
    const float expected[] = {1.171875f, 1.9140625f, 3.0f};
    int outs = 0;
    for (float x : in) {
        float y = 0;
        if (s.Push(x, y)) {
            EXPECT_FLOAT_EQ(y, expected[outs++]);
        }
    }
    EXPECT_EQ(outs, 3);
    s.Reset();
    float y = 0;
    EXPECT_FALSE(s.Push(9, y));
}

// Division by a zero baseline is skipped and the value is returned as it is. An absorbance is
// corrected through its %T: 10 %T over 80 % gives 12.5 %T.
TEST(BaselineCorrection, DividesInTransmittanceTerms)
{
    EXPECT_FLOAT_EQ(CorrectByBaseline(40.0f, 80.0f, KindTransmittance), 50.0f);
    EXPECT_FLOAT_EQ(CorrectByBaseline(40.0f, 0.0f, KindTransmittance), 40.0f);
    // Abs 1 (10 %T) over an 80 % baseline: 12.5 %T.
    EXPECT_NEAR(CorrectByBaseline(1.0f, 80.0f, KindAbsorbance), 2.0f - std::log10(12.5f), 1e-5);
}

// Samples count as unsigned 16-bit, so −1 weighs 65535. Each sum is divided by the period count,
// truncating toward zero, and a count of 0 gives 0.
TEST(DemodulatedSums, HandMadePeriods)
{
    auto ramp = [](int periods) {
        std::vector<int16_t> s;
        for (int p = 0; p < periods; ++p)
            for (int i = 0; i < 60; ++i)
                s.push_back(static_cast<int16_t>(i));
        return s;
    };
    auto spike = [](int at, int16_t value, int periods) {
        std::vector<int16_t> s(static_cast<size_t>(periods) * 60, 0);
        s[static_cast<size_t>(at)] = value;
        return s;
    };
    struct Case {
        const char* Name;
        std::vector<int16_t> Samples;
        int P;
        int32_t A, B;
    };
    const Case cases[] = {
        // Both patterns add as many places as they subtract.
        {"flat", std::vector<int16_t>(60, 1000), 1, 0, 0},
        // A: (0..5) + (36..59) - (6..35) = 15 + 1140 - 615
        // B: (0..3) + (19..33) + (49..59) - (4..18) - (34..48) = 6 + 390 + 594 - 165 - 615
        {"ramp", ramp(1), 1, 540, 210},
        {"ramp, two periods", ramp(2), 2, 540, 210},
        {"unsigned sample added", spike(0, -1, 1), 1, 65535, 65535},
        {"unsigned sample subtracted", spike(10, -1, 1), 1, -65535, -65535},
        {"A subtracts, B adds", spike(20, 7, 1), 1, -7, 7},
        {"A adds, B subtracts", spike(40, 7, 1), 1, 7, -7},
        {"truncates toward zero", spike(60, 3, 2), 2, 1, 1},
        {"truncates toward zero, negative", spike(70, 3, 2), 2, -1, -1},
        {"samples beyond P periods ignored", spike(60, 9, 2), 1, 0, 0},
        {"no periods", ramp(1), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SumA(c.Samples, c.P), c.A);
        EXPECT_EQ(SumB(c.Samples, c.P), c.B);
    }
}

}  // namespace
