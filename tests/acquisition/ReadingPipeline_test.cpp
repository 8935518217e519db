// The reading pipeline takes a stream's samples in chunks that do not keep to
// point borders, and the instrument status the connect and motor reports.

#include "acquisition/ReadingPipeline.h"

#include <gtest/gtest.h>

#include <vector>

#include "acquisition/InstrumentStatus.h"

namespace {

// Status is declared first so that it exists when the reader is built over it.
struct Pipeline {
    TInstrumentStatus Status;
    TReadingPipeline Reader{Status};
};

// Samples vary along the stream, and 700 is taken off the first 30 of every 60, so point readings
// differ and are not zero.
std::vector<int16_t> Stream(int words)
{
    std::vector<int16_t> s(static_cast<size_t>(words));
    for (int i = 0; i < words; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(2000 + (i * 37) % 900 - (i % 60 < 30 ? 700 : 0));
    return s;
}

}  // namespace

TEST(ReadingPipeline, ChunksAcrossPointBordersGiveTheReadingsOfWholePoints)
{
    // The 17 extra words never complete a point, so the streamed run must give exactly five
    // readings, not six.
    constexpr int periods = 2, points = 5, perPoint = periods * kSamplesPerPeriod;
    const std::vector<int16_t> stream = Stream(points * perPoint + 17);  // and part of a sixth

    // Each point read on its own, as a single measurement reads it.
    Pipeline whole;
    std::vector<float> expected;
    for (int p = 0; p < points; ++p) {
        // The reference path: each point's samples are copied into the reader's own buffer and
        // read in one call.
        std::copy_n(stream.begin() + p * perPoint, perPoint, whole.Reader.Samples());
        expected.push_back(whole.Reader.ReadPoint(periods, KindEnergy));
    }

    // Chunk sizes from a single word up to more than the whole stream. Whatever the split, the
    // readings must equal the reference exactly.
    for (const int chunk : {1, 7, 59, 120, 121, 1000}) {
        SCOPED_TRACE(chunk);
        Pipeline streamed;
        streamed.Reader.BeginGathering(periods, 10, KindEnergy);
        std::vector<float> got;
        for (size_t at = 0; at < stream.size(); at += static_cast<size_t>(chunk)) {
            // The last chunk is cut to what remains of the stream.
            const int n = static_cast<int>(std::min(stream.size() - at, static_cast<size_t>(chunk)));
            streamed.Reader.Gather(stream.data() + at, n, [&](float v) { got.push_back(v); });
        }
        EXPECT_EQ(got, expected);
    }
}

TEST(ReadingPipeline, ANewStreamDropsTheLeftoversOfTheLastOne)
{
    constexpr int periods = 1, perPoint = periods * kSamplesPerPeriod;
    const std::vector<int16_t> stream = Stream(perPoint);
    Pipeline p;
    p.Reader.BeginGathering(periods, 0, KindEnergy);
    int points = 0;
    const auto count = [&](float) { ++points; };
    p.Reader.Gather(stream.data(), perPoint - 1, count);  // a stopped stream's part point
    // Without this drop the one sample below would complete the old part point and give a reading.
    p.Reader.BeginGathering(periods, 0, KindEnergy);
    p.Reader.Gather(stream.data(), 1, count);
    EXPECT_EQ(points, 0);
    p.Reader.Gather(stream.data() + 1, perPoint - 1, count);
    EXPECT_EQ(points, 1);
}

TEST(InstrumentStatus, ConnectStatusAndResetEndGiveTheStateShown)
{
    struct Case {
        int before;
        int status;
        int shown, after;
    };
    // A status of 0xE0 lifts None and Checking to Present but leaves Ready as it is. A Checking
    // status is shown, yet a Ready instrument keeps its state.
    const Case cases[] = {
        {StateNone, 0xE0, StatePresent, StatePresent},      // it answered
        {StateChecking, 0xE0, StatePresent, StatePresent},  //
        {StateReady, 0xE0, StateReady, StateReady},         // a reset instrument stays ready
        {StatePresent, StateChecking, StateChecking, StateChecking},
        {StateReady, StateChecking, StateChecking, StateReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " + " << c.status);
        TInstrumentStatus s;
        s.SetState(c.before);
        EXPECT_EQ(s.TakeStatus(c.status), c.shown);
        EXPECT_EQ(s.State(), c.after);
    }
    // Any nonzero reset result leaves the instrument Present; only 0 makes it Ready.
    for (const int result : {-3, 210, 211}) {
        TInstrumentStatus s;
        s.ResetEnded(result);
        EXPECT_EQ(s.State(), StatePresent) << result;
    }
    TInstrumentStatus s;
    s.ResetEnded(0);
    EXPECT_EQ(s.State(), StateReady);
}

TEST(InstrumentStatus, MotorStepsMoveTheTrackedPositions)
{
    TInstrumentStatus s;
    const TSystemBlock sb = s.SystemBlock();
    // 500 grating steps at 5 steps per cm-1 from the 4000 cm-1 reference.
    ASSERT_EQ(sb.StepsAbove, 5);
    // AddMotorSteps returns the motor's new position, and the wavenumber follows the grating: 500
    // steps at 5 a cm-1 is 100 cm-1 below 4000.
    EXPECT_EQ(s.AddMotorSteps(MotorGrating, 500), 39000);
    EXPECT_FLOAT_EQ(s.CurrentWavenumber(), 3900.0f);
    EXPECT_FLOAT_EQ(s.CurrentParams().CurrentX, 3900.0f);
    EXPECT_EQ(s.AddMotorSteps(MotorSlit, 12), 12);
    EXPECT_EQ(s.AddMotorSteps(MotorSlit, -2), 10);
    EXPECT_EQ(s.AddMotorSteps(MotorFilter, 3), 3);
    EXPECT_EQ(s.AddMotorSteps(MotorShutter, 4), 4);
    // Motor numbers without a motor give no position.
    EXPECT_EQ(s.AddMotorSteps(3, 4), std::nullopt);  // no motor of that number

    // Finding the grating's reference sets its position back to 0 and the current wavenumber back
    // to 4000.
    EXPECT_EQ(s.ReferenceFound(MotorGrating), 40000);
    EXPECT_EQ(s.GratingPosition(), 0);
    EXPECT_FLOAT_EQ(s.CurrentParams().CurrentX, 4000.0f);
    EXPECT_EQ(s.ReferenceFound(MotorSlit), 0);
    EXPECT_EQ(s.SlitPosition(), 0);
}
