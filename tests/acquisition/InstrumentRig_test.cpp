// How the instrument side ends: a worker waiting for the window thread ends
// only while that thread is served, within the limit or not at all; a rig
// without a worker, or dropped with one running, ends without waiting for
// anybody. Over a silent in-memory instrument, so that commands fail at once.

#include "acquisition/InstrumentRig.h"

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "acquisition/ZQ735Task.h"
#include "link/MemoryPort.h"
#include "tests/acquisition/EngineFixture.h"

namespace {

using namespace std::chrono_literals;

// Tells when the worker has begun to wait for an error to be shown.
class TErrorWaitSink : public TRecordingSink {
public:
    std::atomic<bool> ErrorOffered{false};

    void ShowError(const std::string& text) override
    {
        ErrorOffered = true;
        TRecordingSink::ShowError(text);
    }
};

class InstrumentRigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestGuiApp();
        Canvas.fill(Qt::white);
        Surface = std::make_unique<TSpImage>(nullptr, &Canvas, 0, 0, Canvas.width(), Canvas.height());
        Graph = std::make_unique<TSpGraph735>(nullptr, Surface.get());
        NewRig();
    }

    // Nothing here gets as far as writing a file, and no baseline is read.
    void NewRig() { Rig = std::make_unique<TInstrumentRig>(Sink, *Graph, "/dev/null"); }

    static std::unique_ptr<TSpComm> SilentChannel()
    {
        return std::make_unique<TSpComm>(std::unique_ptr<TBytePort>(new TMemoryPort));
    }

    // Waits without serving the window thread; false on time-out.
    static bool Await(const std::function<bool()>& pred)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitLimitMs(10000));
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    TErrorWaitSink Sink;
    QImage Canvas{800, 500, QImage::Format_RGB32};
    std::unique_ptr<TSpImage> Surface;
    std::unique_ptr<TSpGraph735> Graph;
    std::unique_ptr<TInstrumentRig> Rig;
};

TEST_F(InstrumentRigTest, AWorkerWaitingForTheWindowThreadEndsOnlyWhileThatThreadIsServed)
{
    Rig->AttachChannel(SilentChannel());
    Rig->StartWorker();
    // A request made before the loop runs is dropped by its start.
    ASSERT_TRUE(Await([&] { return Rig->Task()->IsRunning(); }));
    // The reset fails on the silent instrument, and the worker waits until
    // its error has been shown on the window thread.
    Rig->Task()->RequestReset();
    ASSERT_TRUE(Await([&] { return Sink.ErrorOffered.load(); }));

    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    const auto idle = [&] {
        ++calls;
        std::this_thread::sleep_for(1ms);
    };
    EXPECT_FALSE(Rig->Shutdown(idle, 200ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_GT(calls, 0);
    // Nothing was torn down: the caller may still try again.
    EXPECT_NE(Rig->Task(), nullptr);
    EXPECT_TRUE(Rig->WorkerStarted());
    EXPECT_TRUE(Sink.Errors.empty());

    EXPECT_TRUE(Rig->Shutdown([&] { Sink.Pump(20ms); }, std::chrono::milliseconds(WaitLimitMs(10000))));
    EXPECT_EQ(Sink.Errors.size(), 1u);
    EXPECT_EQ(Rig->Task(), nullptr);
    EXPECT_FALSE(Rig->WorkerStarted());
    // The channel (and the model) stay for what the owner does after the worker.
    EXPECT_NE(Rig->Channel(), nullptr);
}

TEST_F(InstrumentRigTest, WithoutAWorkerShutdownWaitsForNothing)
{
    const struct {
        const char* Name;
        bool Channel;
    } cases[] = {{"model only", false}, {"channel and task, no worker", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        NewRig();
        if (c.Channel)
            Rig->AttachChannel(SilentChannel());
        int calls = 0;
        EXPECT_TRUE(Rig->Shutdown([&] { ++calls; }));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(Rig->Task(), nullptr);
        Rig.reset();
    }
}

TEST_F(InstrumentRigTest, ARigDroppedWithItsWorkerRunningEndsIt)
{
    Rig->AttachChannel(SilentChannel());
    Rig->StartWorker();
    ASSERT_TRUE(Await([&] { return Rig->Task()->IsRunning(); }));
    // Would hang in the join if the worker's loop were not asked to end.
    Rig.reset();
}

}  // namespace
