#pragma once
// The instrument side of the program in one piece: the channel to the
// instrument, the instrument model, the task engine over both and the worker
// thread that runs it. The window, the command-line front end and the engine
// tests each hold one, so that the parts are made and ended in the one order
// they depend on each other in, and the worker is always ended the same way.
//
// Made in steps, because the window has work to do in between: the model
// first (its parameters and files are read and the operator may be asked
// about them before anything talks to the instrument), then the channel and
// the task, then, where wanted, the worker. Window thread throughout.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/SpComm.h"

class TApparaZQ735;
class TMessageSink;
class TSpGraph735;
class TThrTask;
class TZQ735Task;

class TInstrumentRig {
public:
    // The model over `dataDir` (where it reads BK100.dat at once). The sink
    // and the graph are not owned and must outlive the rig.
    TInstrumentRig(TMessageSink& sink, TSpGraph735& graph, const std::string& dataDir);
    // A worker still running is asked to end and joined without serving the
    // window thread: one that waits for it then never ends. Use Shutdown.
    ~TInstrumentRig();
    TInstrumentRig(const TInstrumentRig&) = delete;
    TInstrumentRig& operator=(const TInstrumentRig&) = delete;

    TApparaZQ735& Model() { return *FModel; }
    // Null until AttachChannel and after Shutdown.
    TZQ735Task* Task() const { return FTask.get(); }
    TSpComm* Channel() const { return FChannel.get(); }
    bool WorkerStarted() const;

    // The channel, opened by the worker's first pass: `fixedDevice`, or when
    // that is empty the USB adapter found through `enumerator` (null:
    // libserialport's list). Then the task engine over channel and model.
    // Once per rig.
    void AttachChannel(const std::string& fixedDevice, std::unique_ptr<TPortEnumerator> enumerator = nullptr);
    // The same with a channel made by the caller (one over another port).
    void AttachChannel(std::unique_ptr<TSpComm> channel);
    // Starts the task engine's loop on its own thread; after AttachChannel.
    void StartWorker();

    // Ends the task engine: its loop is asked to end and a motor or stream
    // still running is stopped, then, while the worker's loop runs on,
    // `serve` is called over and over. The worker may be waiting for the
    // window thread (an Invoke, an error to show), so `serve` must do that
    // thread's work, briefly (a few milliseconds a call). The worker is then
    // joined and the task gone; model and channel stay until the rig goes.
    // False when the loop had not ended after `limit`: then nothing is ended
    // or joined, and the caller either calls this again or leaves the process
    // without the worker (destroying the rig would wait for it for good).
    // Without a task or a worker this ends what there is and returns true.
    bool Shutdown(const std::function<void()>& serve,
                  std::optional<std::chrono::milliseconds> limit = std::nullopt);

private:
    // In the order they are made; each is ended before the ones it works on.
    std::unique_ptr<TSpComm> FChannel;
    std::unique_ptr<TApparaZQ735> FModel;
    std::unique_ptr<TZQ735Task> FTask;
    std::unique_ptr<TThrTask> FWorker;
};
