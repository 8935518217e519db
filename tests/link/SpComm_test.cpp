// The channel over the in-memory port: what a real device cannot be made to
// do on demand (refuse a byte in the middle of a word, fail to purge), and
// the channel's waits measured on the port's clock.

#include "link/SpComm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "base/TimeScale.h"
#include "link/MemoryPort.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

class MemoryChannel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Comm.Open(), 0); }

    TMemoryPort* Port = new TMemoryPort;
    TSpComm Comm{std::unique_ptr<TBytePort>(Port)};
};

TEST_F(MemoryChannel, AWriteThePortDoesNotTakeWhollyFailsAndStopsThere)
{
    struct Case {
        const char* Name;
        size_t Taken;  // bytes the port takes before it refuses
        std::function<int(TSpComm&)> Write;
        int Result;
        Bytes Written;
    };
    const Case cases[] = {
        {"byte", 0, [](TSpComm& c) { return c.WriteByte(0x02); }, -4, {}},
        {"word, high byte refused", 1, [](TSpComm& c) { return c.WriteWord(0x1234); }, -4, {0x34}},
        {"word, both refused", 0, [](TSpComm& c) { return c.WriteWord(0x1234); }, -4, {}},
        {"dword, half taken", 2, [](TSpComm& c) { return c.WriteDword(0x12345678); }, -4, {0x78, 0x56}},
        {"dword, last byte refused",
         3,
         [](TSpComm& c) { return c.WriteDword(0x12345678); },
         -4,
         {0x78, 0x56, 0x34}},
        {"dword, all taken",
         4,
         [](TSpComm& c) { return c.WriteDword(0x12345678); },
         0,
         {0x78, 0x56, 0x34, 0x12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Port->SetReply({});
        Port->LimitWrites(c.Taken);
        EXPECT_EQ(c.Write(Comm), c.Result);
        EXPECT_EQ(Port->Written(), c.Written);
    }
}

TEST_F(MemoryChannel, AnUrgentByteThePortRefusesIsReportedOnce)
{
    Port->LimitWrites(0);
    EXPECT_EQ(Comm.PostUrgent(0x01), -4);
    EXPECT_TRUE(Comm.UrgentLost());
    EXPECT_FALSE(Comm.UrgentLost());

    Port->LimitWrites(std::nullopt);
    EXPECT_EQ(Comm.PostUrgent(0x01), 0);
    EXPECT_EQ(Port->Written(), Bytes{0x01});
    EXPECT_FALSE(Comm.UrgentLost());
}

TEST_F(MemoryChannel, APortWhoseInputCannotBePurgedIsNotConnected)
{
    ASSERT_EQ(Comm.Close(), 0);
    Port->FailPurge(true);
    EXPECT_EQ(Comm.Open(), -1);
    EXPECT_EQ(Comm.IsConnected(), 0);
    EXPECT_FALSE(Port->IsOpen());
    EXPECT_EQ(Comm.WriteByte(0x02), -1);

    Port->FailPurge(false);
    EXPECT_EQ(Comm.Open(), 0);
    EXPECT_EQ(Comm.IsConnected(), 1);
}

// The whole budget of a silent instrument passes on the port's clock, so
// that the fuzz target can run thousands of failed reads a second.
TEST_F(MemoryChannel, WaitsPassOnThePortsClockNotInRealTime)
{
    Port->SetReply({});
    const auto port0 = Port->Now();
    const auto real0 = Clock::now();
    uint8_t b = 0;
    EXPECT_EQ(Comm.ReadByte(b), -2);
    EXPECT_EQ(Comm.WaitFor(500, 1), 0);
    Comm.DelayMs(15);
    const auto budget =
        std::chrono::duration<double, std::milli>((TSpComm::ReadPolls + 500) * LinkTimeScale() + 15);
    // Less a millisecond for the rounding of the stretched budgets.
    EXPECT_GE(Port->Now() - port0,
              std::chrono::duration_cast<Clock::duration>(budget) - std::chrono::milliseconds(1));
    EXPECT_LT(Clock::now() - real0, std::chrono::milliseconds(500));

    // Bytes arriving a chunk per wait are waited for, and read in order.
    Port->SetReply({0x78, 0x56, 0x34, 0x12, 0xAB}, 1);
    int32_t d = 0;
    EXPECT_EQ(Comm.ReadDword(d), 0);
    EXPECT_EQ(d, 0x12345678);
    EXPECT_EQ(Comm.ReadByte(b), 0);
    EXPECT_EQ(b, 0xAB);
}

TEST(MemoryChannelName, AFixedDeviceNamesAPortHandedIn)
{
    auto* port = new TMemoryPort;
    TSpComm comm{std::unique_ptr<TBytePort>(port)};
    comm.SetFixedDevice("bench-7");
    EXPECT_EQ(comm.Port().PortName(), "bench-7");
    ASSERT_EQ(comm.Open(), 0);
    EXPECT_THROW(comm.SetFixedDevice("other"), ECommError);
}

}  // namespace
