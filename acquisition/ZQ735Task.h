#pragma once
// The instrument's task engine. Its loop runs on the worker thread: when no
// command is pending it connects and shows one reading every pass; when the
// window has stored a command it runs it to the end through the command set.
// The window reaches it only through the request operations and Stop.

#include <atomic>
#include <cstdint>

#include "acquisition/SpCmd735.h"
#include "acquisition/SpTaskBase.h"
#include "link/FTime.h"

class TApparaZQ735;
class TSpComm;

enum TTaskCommand : uint8_t {
    CmdNone = 0,
    CmdReset = 1,
    CmdGoto = 2,
    CmdApply = 3,
    CmdScan = 4,
    CmdCalibrate = 5,
    CmdConnect = 6,
};

class TZQ735Task : public TSpTaskBase {
public:
    // The reset's closing stage (announced as a phase of kind 0 after the
    // four motors) in parts: the parameters 2, the shutter into the beam 1,
    // the zero reference 2, the shutter out 1, the 100 % reference 2 (the
    // references' one-second waits and readings take the longest).
    static constexpr int kResetClosingParts = 8;

    TZQ735Task(TApparaZQ735& model, TSpComm& channel);

    // --- window thread ------------------------------------------------------
    // Each request replaces one still pending. A Stop from a reset or
    // calibration request on ends it, as it does a scan.
    void RequestReset()
    {
        FScanStop = false;
        FPending = CmdReset;
    }
    void RequestGoto(float x)
    {
        FGotoTarget = x;
        FPending = CmdGoto;
    }
    void RequestApply() { FPending = CmdApply; }
    // A Stop from here on, even before the worker picks the scan up, ends it.
    void RequestScan(int n)
    {
        FScanStop = false;
        FScanPoints = n;
        FPending = CmdScan;
    }
    // The 100 % or background baseline scan: the model is told what the
    // scan is for, then the scan is requested.
    void RequestHundredScan();
    void RequestBackgroundScan();
    void RequestCalibrate()
    {
        FScanStop = false;
        FPending = CmdCalibrate;
    }
    // Waits until the loop runs, so that the request is not lost before it starts.
    void RequestConnect();
    // The stop byte goes to the instrument without waiting for the worker
    // (TSpCmd735::SendStop); the running motor or stream ends with 211, and
    // a scan ends wherever it is: in its parameter and positioning phase, at
    // its first point, between segments or in a segment. A reset or a
    // calibration ends with 211 after the motor or step it was in.
    void Stop();

    // Asks the loop to end without waiting for it: an owner that must keep
    // serving the worker's window-thread calls meanwhile (Invoke, error boxes)
    // uses this and waits for IsFinished itself instead of Shutdown.
    void RequestShutdown() { SetStopRequested(true); }

    int PendingCommand() const { return FPending.load(); }
    int CurrentCommand() const { return FCurrent.load(); }
    bool IsRunning() const { return FRunning.load(); }
    TSpCmd735& Cmd() { return FCmd; }

    // --- worker thread ----------------------------------------------------------
    void Run() override;
    void OnMotorSteps(int motor, int steps) override;
    int OnScanData(const int16_t* samples, int count) override;
    void OnWait(int phase, int value) override;

    // The procedures, each returning negative on failure, 211 when stopped.
    int IdlePass();
    int ConnectCheck();
    int ApplyParams();
    int ApplyFilterSlit();
    int GotoWavenumber(float x);
    int SystemReset();
    int CalibrateReferences();
    int WavenumberScan();
    int TimeDrive();
    int MeasurePoint(float& out, int periods);
    float LastValue() const { return FLastValue; }

private:
    int RunCommand(int command);
    // Parts of the reset's closing stage done (nothing outside a reset).
    void ClosingPartDone(int parts);
    int Periods() const;
    int StepsPerPointNow() const;

    TApparaZQ735& FModel;
    TSpComm& FChannel;
    TSpCmd735 FCmd;
    std::atomic<uint8_t> FPending{CmdNone};
    std::atomic<uint8_t> FCurrent{CmdNone};
    std::atomic<bool> FRunning{false};
    FTime FTimer;
    std::atomic<float> FGotoTarget{4000.0f};
    std::atomic<int32_t> FScanPoints{0};
    std::atomic<bool> FScanStop{false};

    // Worker thread only. The streams deliver into a chunk buffer of their
    // own; the model's reading pipeline gathers the chunks into points.
    static constexpr int ChunkWords = TSpCmd735::kMaxChunkWords;
    int16_t FChunk[ChunkWords] = {};
    float FLastValue = 0.0f;
    // A reset phase whose motor steps are its progress is running.
    bool FResetMotorPhase = false;
};
