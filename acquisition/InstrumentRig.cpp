#include "acquisition/InstrumentRig.h"

#include <stdexcept>

#include "acquisition/ApparaZQ735.h"
#include "acquisition/ThrTask.h"
#include "acquisition/ZQ735Task.h"

TInstrumentRig::TInstrumentRig(TMessageSink& sink, TSpGraph735& graph, const std::string& dataDir)
    : FModel(std::make_unique<TApparaZQ735>(sink, graph, dataDir))
{
}

TInstrumentRig::~TInstrumentRig()
{
    // Without this the worker's loop would never end and the join would hang.
    if (FTask && WorkerStarted()) {
        FTask->RequestShutdown();
        FTask->Stop();
    }
    // Spelled out, not left to the members' order: the worker runs the task,
    // the task works on model and channel.
    FWorker.reset();
    FTask.reset();
    FModel.reset();
    FChannel.reset();
}

bool TInstrumentRig::WorkerStarted() const
{
    return FWorker && FWorker->Started();
}

void TInstrumentRig::AttachChannel(const std::string& fixedDevice,
                                   std::unique_ptr<TPortEnumerator> enumerator)
{
    auto channel = std::make_unique<TSpComm>(std::move(enumerator));
    if (!fixedDevice.empty())
        channel->SetFixedDevice(fixedDevice);
    AttachChannel(std::move(channel));
}

void TInstrumentRig::AttachChannel(std::unique_ptr<TSpComm> channel)
{
    // A second channel would leave the task on the first one.
    if (FChannel)
        throw std::logic_error("TInstrumentRig: the channel is attached once");
    FChannel = std::move(channel);
    FTask = std::make_unique<TZQ735Task>(*FModel, *FChannel);
}

void TInstrumentRig::StartWorker()
{
    if (!FTask)
        throw std::logic_error("TInstrumentRig: the worker needs the channel and the task");
    if (!FWorker)
        FWorker = std::make_unique<TThrTask>(*FTask);
    FWorker->Resume();
}

bool TInstrumentRig::Shutdown(const std::function<void()>& serve,
                              std::optional<std::chrono::milliseconds> limit)
{
    if (!FTask)
        return true;
    FTask->RequestShutdown();
    // A motor or stream still running ends at once.
    FTask->Stop();
    if (WorkerStarted()) {
        const auto until = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
        while (!FTask->IsFinished()) {
            if (limit && std::chrono::steady_clock::now() >= until)
                return false;
            serve();
        }
    }
    FWorker.reset();
    FTask.reset();
    return true;
}
