// The in-memory port the command-set fuzz target and the channel's failure
// tests stand on: if it let bytes arrive out of order or too early, or its
// clock did not move, those would test a port no instrument behaves like.

#include "link/MemoryPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

const Bytes kReply = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

TEST(MemoryPort, ChunksArriveOneAtEachWaitAndReadsTakeThemInOrder)
{
    struct Case {
        size_t Chunk;
        std::vector<int> WaitingAfterWaits;  // at once, then after each wait
    };
    const Case cases[] = {
        {0, {10, 10}},
        {3, {3, 6, 9, 10, 10}},
        {4, {4, 8, 10}},
        {20, {10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chunk);
        TMemoryPort port;
        ASSERT_TRUE(port.Open());
        port.SetReply(kReply, c.Chunk);
        EXPECT_EQ(port.BytesWaiting(), c.WaitingAfterWaits[0]);
        for (size_t i = 1; i < c.WaitingAfterWaits.size(); ++i) {
            port.WaitInput(1000, -1);
            EXPECT_EQ(port.BytesWaiting(), c.WaitingAfterWaits[i]);
        }
        uint8_t buf[16];
        ASSERT_EQ(port.Read(buf, 10), 10);
        EXPECT_EQ(Bytes(buf, buf + 10), kReply);
        EXPECT_EQ(port.BytesWaiting(), 0);
    }
}

TEST(MemoryPort, ReadWaitsForFurtherChunksThenStopsShortWithAZeroBehind)
{
    TMemoryPort port;
    ASSERT_TRUE(port.Open());
    port.SetReply(kReply, 3);
    uint8_t buf[16];
    // 3 there, 3 more arrive while the read waits: a read spanning chunks.
    ASSERT_EQ(port.Read(buf, 5), 5);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(port.BytesWaiting(), 1);
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    ASSERT_EQ(port.Read(buf, 8), 5);
    EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{6, 7, 8, 9, 10, 0}));
    EXPECT_EQ(port.Read(buf, 1), 0);
}

TEST(MemoryPort, ClockMovesOnlyAsWaitsAreMade)
{
    TMemoryPort port;
    ASSERT_TRUE(port.Open());
    port.SetReply(kReply, 5);
    const auto t0 = port.Now();
    EXPECT_EQ(port.Now(), t0);
    // A wait that brings bytes ends with them, at once.
    port.WaitInput(2'000'000, -1);
    EXPECT_EQ(port.Now(), t0);
    // With nothing left to come, the whole wait passes.
    port.WaitInput(2'000'000, -1);
    EXPECT_EQ(port.Now(), t0 + 2s);
    port.SleepUntil(t0 + 3s, -1);
    EXPECT_EQ(port.Now(), t0 + 3s);
    // Never backwards.
    port.SleepUntil(t0 + 1s, -1);
    EXPECT_EQ(port.Now(), t0 + 3s);
}

TEST(MemoryPort, RecordsWhatItTookAndRefusesPastItsLimit)
{
    TMemoryPort port;
    const uint8_t out[] = {0x40, 0x0A, 0x00, 0x00, 0x00};
    EXPECT_EQ(port.Write(out, 5), 0u);  // closed
    ASSERT_TRUE(port.Open());
    EXPECT_EQ(port.Write(out, 1), 1u);
    EXPECT_EQ(port.Written(), (Bytes{0x40}));

    port.LimitWrites(2);
    EXPECT_EQ(port.Write(out + 1, 4), 2u);
    EXPECT_EQ(port.Write(out + 3, 1), 0u);
    EXPECT_EQ(port.Written(), (Bytes{0x40, 0x0A, 0x00}));

    port.LimitWrites(std::nullopt);
    EXPECT_EQ(port.Write(out + 3, 2), 2u);
    EXPECT_EQ(port.Written(), (Bytes{0x40, 0x0A, 0x00, 0x00, 0x00}));
    // A new reply is a new command: what went before is forgotten.
    port.SetReply(kReply);
    EXPECT_TRUE(port.Written().empty());
}

TEST(MemoryPort, PurgeDropsWhatArrivedAndCanBeMadeToFail)
{
    TMemoryPort port;
    EXPECT_FALSE(port.PurgeInput());  // closed
    ASSERT_TRUE(port.Open());
    port.SetReply(kReply, 4);
    EXPECT_TRUE(port.PurgeInput());
    EXPECT_EQ(port.BytesWaiting(), 0);
    port.WaitInput(1000, -1);
    uint8_t buf[4];
    ASSERT_EQ(port.Read(buf, 4), 4);
    EXPECT_EQ(buf[0], 5);

    port.FailPurge(true);
    EXPECT_FALSE(port.PurgeInput());
    EXPECT_FALSE(port.Flush());
}

TEST(MemoryPort, NameChangesOnlyWhileClosed)
{
    TMemoryPort port;
    port.SetPortName("bench");
    EXPECT_EQ(port.PortName(), "bench");
    ASSERT_TRUE(port.Open());
    try {
        port.SetPortName("other");
        ADD_FAILURE() << "renamed while open";
    } catch (const ECommError& e) {
        EXPECT_EQ(e.Code, 6);
    }
    EXPECT_EQ(port.PortName(), "bench");
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.BytesWaiting(), 0);
}

}  // namespace
