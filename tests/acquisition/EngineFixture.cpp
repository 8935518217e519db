/*
 * Sets up the shared test scaffolding. TestGuiApp creates one offscreen QGuiApplication per
 * process and hands it to every fixture. TModelFolderTest gives each test a fresh folder and a
 * graph on an image, and NewModel builds a model over them. EngineTest brings up the simulator,
 * graph and rig, then starts the worker and waits for its first state report. RunAndWait and Ended
 * judge a command by the busy and failure messages recorded after a mark.
 */
#include "tests/acquisition/EngineFixture.h"

#include <unistd.h>

#include <cstdlib>

QGuiApplication& TestGuiApp()
{
    // Qt keeps references to argc and argv, so they are static and outlive the never-deleted
    // application.
    static int argc = 1;
    static char name[] = "zq735-tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        // An overwrite flag of 0 lets a QT_QPA_PLATFORM already set in the environment win.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

void TModelFolderTest::SetUp()
{
    TestGuiApp();
    // The process id and test name keep concurrent runs and tests apart, and the removal clears
    // what an earlier run with the same name left.
    Dir = std::filesystem::temp_directory_path() /
          (Prefix + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
    Canvas.fill(Qt::white);
    Surface = std::make_unique<TSpImage>(nullptr, &Canvas, 0, 0, Canvas.width(), Canvas.height());
    Graph = std::make_unique<TSpGraph735>(nullptr, Surface.get());
    Graph->SetStartRanges();
}

void TModelFolderTest::TearDown()
{
    // The model refers to the graph and the graph draws on the surface, so they go in that order
    // before the folder is removed.
    Model.reset();
    Graph.reset();
    Surface.reset();
    std::filesystem::remove_all(Dir);
}

void TModelFolderTest::NewModel()
{
    // The old model is destroyed before the new one is built over the same folder, so two never
    // exist at once.
    Model.reset();
    Model = std::make_unique<TApparaZQ735>(Sink, *Graph, Dir.string());
}

void EngineTest::StartEngine(TSimOptions options)
{
    DataDir = std::filesystem::temp_directory_path() /
              ("zq735-engine-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(DataDir);
    std::filesystem::create_directories(DataDir);
    // This runs before the rig and its model exist, so files placed here are present when the
    // model reads the folder.
    if (PrepareDataDir)
        PrepareDataDir(DataDir);

    // A Speed of exactly 1.0 counts as not chosen and becomes SimSpeed (40).
    if (options.Speed == 1.0)
        options.Speed = SimSpeed;
    Sim = std::make_unique<TSimPtyHost>(options);
    std::string error;
    ASSERT_TRUE(Sim->Start(&error)) << error;

    Canvas.fill(Qt::white);
    Surface = std::make_unique<TSpImage>(nullptr, &Canvas, 0, 0, Canvas.width(), Canvas.height());
    Graph = std::make_unique<TSpGraph735>(nullptr, Surface.get());
    Graph->SetStartRanges();
    const std::string device = DeviceFor ? DeviceFor(Sim->DevicePath()) : Sim->DevicePath();
    Rig = std::make_unique<TInstrumentRig>(Sink, *Graph, DataDir.string());
    Model = &Rig->Model();
    Rig->AttachChannel(device, std::make_unique<TListPortEnumerator>(std::vector<std::string>{}));
    Task = Rig->Task();
    Rig->StartWorker();
    ASSERT_TRUE(WaitUntil([&] { return Task->IsRunning(); }));
    // Commands find the channel opened by the worker's first idle pass, whose
    // connection check reports a state: a request made before that would meet
    // a closed port.
    ASSERT_TRUE(WaitUntil([&] { return Sink.Count(UM_STATE) > 0; }));
}

void EngineTest::StopEngine()
{
    // Nothing to do when no engine was started or it was already stopped, since TearDown calls
    // this again.
    if (!Rig)
        return;
    // A worker that has not ended by then is still joined when the rig goes:
    // the test hangs there, where the fault is.
    Rig->Shutdown([&] { Sink.Pump(std::chrono::milliseconds(20)); },
                  std::chrono::milliseconds(WaitLimitMs(30000)));
    // The raw pointers into the rig are cleared before the rig goes. The simulator is reset after
    // it, so the channel closes before its terminal does.
    Task = nullptr;
    Model = nullptr;
    Rig.reset();
    Graph.reset();
    Surface.reset();
    Sim.reset();
    std::filesystem::remove_all(DataDir);
}

bool EngineTest::RunAndWait(const std::function<void()>& request, int timeoutMs)
{
    // Only messages after this mark count, so busy messages from earlier commands cannot end the
    // wait.
    const size_t before = Sink.Messages.size();
    request();
    return WaitUntil([&] { return Ended(before); }, timeoutMs);
}

bool EngineTest::Ended(size_t mark)
{
    // A busy-ended message (L=1) counts only after a busy-started one (L=0). For a stale L=1
    // followed by L=0 and then L=1, the first is skipped and the last ends the command with
    // LastResult 0.
    bool started = false;
    for (size_t i = mark; i < Sink.Messages.size(); ++i) {
        const TRecordedMessage& m = Sink.Messages[i];
        started = started || (m.Msg == UM_BUSY && m.L == 0);
        if (started && m.Msg == UM_BUSY && m.L == 1) {
            LastResult = 0;
            return true;
        }
        if (started && m.Msg == UM_TASK_FAILED) {
            LastResult = static_cast<int>(m.L);
            return true;
        }
    }
    return false;
}

void EngineTest::SetScanParams(float from, float to, int speed, int response, int count)
{
    // Starting from CurrentParams keeps every field not given here.
    TMeasureParams p = Model->CurrentParams();
    p.XStart = from;
    p.XEnd = to;
    p.Speed = static_cast<uint8_t>(speed);
    p.Response = static_cast<uint8_t>(response);
    p.ScanCount = count;
    Model->SetParams(p);
}
