/*
 * Simulates the instrument's side of the serial line as a state machine that takes host bytes in
 * and releases reply bytes at set times. Feed passes each byte to Take, which either gathers
 * little-endian argument bytes or hands a new code to Begin; Begin and Complete echo the command,
 * queue replies or start a motor or sample run (FBusy). Each output byte waits in FOut with a
 * ready time, and Read releases the bytes at the line's byte rate. When FOut runs dry, Refill
 * makes the next step report or sample word, and each run ends with a result tail. The fault in
 * force when a command begins shapes its echo, tails, pauses and drops.
 */
#include "sim/SimInstrument.h"

#include <algorithm>
#include <cmath>

namespace {

// A normal tail is this byte twice followed by the result code; PutTail changes that shape under
// the tail faults.
constexpr uint8_t Marker = 0xD0;
constexpr uint8_t ResultDone = 0xD1;
constexpr uint8_t ResultFailed = 0xD2;
constexpr uint8_t ResultStopped = 0xD3;
constexpr uint8_t StatusPresent = 0xE0;

// Motor commands are not listed here: MotorOfCode recognises them in pairs of codes.
enum : uint8_t {
    CmdConnect = 0x02,
    CmdReset = 0x20,
    CmdSpeed = 0x61,
    CmdResponse = 0x63,
    CmdSlit = 0x66,
    CmdSensor = 0x80,
    CmdScan = 0x90,
    CmdOnePoint = 0x94,
    CmdTimeDrive = 0x95,
};

// Move and SetPosition clamp positions to Min..Max inclusive.
struct TMotorRange {
    int Min;
    int Max;
    double StepsPerSecond;
};
// Indexed by motor number; 3 is no motor.
constexpr TMotorRange Motors[5] = {
    {-1000, 32600, 2000}, {0, 1200, 400}, {0, 1200, 600}, {0, 0, 0}, {0, 200, 200},
};

bool ValidMotor(int motor)
{
    return motor >= 0 && motor < 5 && motor != 3;
}

// Motor of a RunMotor code, -1 when the code is not one.
int MotorOfCode(uint8_t code)
{
    // Clearing the low bit maps both codes of a pair to one motor, e.g. 0x46 and 0x47 both give
    // Slit. Complete reads that bit as the direction, where a set bit means downward.
    switch (code & 0xFE) {
        case 0x40:
            return TSimInstrument::Grating;
        case 0x44:
            return TSimInstrument::Filter;
        case 0x46:
            return TSimInstrument::Slit;
        case 0x48:
            return TSimInstrument::Shutter;
        default:
            return -1;
    }
}

// Argument bytes a command code takes; -1 for a byte that is no command.
int ArgumentBytes(uint8_t code)
{
    // A motor command carries a four-byte step count.
    if (MotorOfCode(code) >= 0)
        return 4;
    switch (code) {
        case CmdConnect:
        case CmdReset:
        case CmdSensor:
            return 0;
        case CmdSpeed:
        case CmdResponse:
        case CmdSlit:
        case CmdOnePoint:
            return 2;
        case CmdScan:
        case CmdTimeDrive:
            return 4;
        default:
            return -1;
    }
}

// Step reports go out at most this often (at Speed 1), so that a slow
// motor does not fill the line with one-step bytes.
constexpr double ReportInterval = 0.020;

// Seconds the instrument waits for the rest of an argument (real time, times
// the time scale: it guards against the program, not against the simulated
// mechanics).
constexpr double ArgumentPatience = 1.0;

}  // namespace

// XOR-ing the seed gives the noise generator a different stream from the position draws below,
// which use options.Seed as it is.
TSimInstrument::TSimInstrument(const TSimOptions& options) : FNoiseRng(options.Seed ^ 0x9E3779B9u)
{
    // Invalid options fall back to defaults: Speed and TimeScale to 1, Noise to 0. FByteTime is
    // seconds per byte at the line rate, so Speed 2 halves it.
    FSpeed = std::isfinite(options.Speed) && options.Speed > 0 ? options.Speed : 1.0;
    FByteTime = 1.0 / (LineBytesPerSecond * FSpeed);
    FTimeScale = std::isfinite(options.TimeScale) && options.TimeScale >= 1 ? options.TimeScale : 1.0;
    FNoise = std::isfinite(options.Noise) && options.Noise > 0 ? options.Noise : 0.0;
    // The result is ignored, so a bad fault text leaves FFault as it was initialised.
    TSimFault::Parse(options.Fault, FFault);

    std::mt19937 rng(options.Seed);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // One start in four puts the grating inside the sensor window; the rest land anywhere from
    // -800 to its maximum, so runs begin both on and off the sensor.
    FPosition[Grating] =
        uniform(0, 3) == 0 ? uniform(0, SensorWindow - 1) : uniform(-800, Motors[Grating].Max);
    FPosition[Slit] = uniform(0, Motors[Slit].Max);
    FPosition[Filter] = uniform(0, Motors[Filter].Max);
    FPosition[Shutter] = uniform(0, Motors[Shutter].Max);
}

// --- Motors -------------------------------------------------------------

int TSimInstrument::MinPosition(int motor)
{
    return ValidMotor(motor) ? Motors[motor].Min : 0;
}
int TSimInstrument::MaxPosition(int motor)
{
    return ValidMotor(motor) ? Motors[motor].Max : 0;
}
double TSimInstrument::StepsPerSecond(int motor)
{
    return ValidMotor(motor) ? Motors[motor].StepsPerSecond : 0;
}

int TSimInstrument::Position(int motor) const
{
    return ValidMotor(motor) ? FPosition[motor] : 0;
}

void TSimInstrument::SetPosition(int motor, int steps)
{
    if (ValidMotor(motor))
        FPosition[motor] = std::clamp(steps, Motors[motor].Min, Motors[motor].Max);
}

void TSimInstrument::Move(int motor, int delta)
{
    // The sum is taken in long long so that a large delta cannot overflow int before the clamp.
    // `motor` must already be valid, because nothing checks it here.
    const long long p = static_cast<long long>(FPosition[motor]) + delta;
    FPosition[motor] = static_cast<int>(std::clamp<long long>(p, Motors[motor].Min, Motors[motor].Max));
}

double TSimInstrument::WavenumberAt(int steps)
{
    // The scale has two linear pieces: 5 steps per cm-1 down to 2000 cm-1 at 10000 steps, then 10
    // steps per cm-1. For example, 15000 steps give 1500 and -1000 steps give 4200.
    return steps <= 10000 ? 4000.0 - steps / 5.0 : 2000.0 - (steps - 10000) / 10.0;
}

bool TSimInstrument::OnPositionSensor() const
{
    return std::abs(FPosition[Grating]) <= SensorWindow;
}

TSimBeam TSimInstrument::Beam() const
{
    return {Wavenumber(), FPosition[Filter], FPosition[Slit], FPosition[Shutter]};
}

bool TSimInstrument::SetFault(const std::string& kindArg, std::string* error)
{
    return TSimFault::Parse(kindArg, FFault, error);
}

// --- Input --------------------------------------------------------------

void TSimInstrument::Feed(const uint8_t* data, size_t n, TSimTime now)
{
    for (size_t i = 0; i < n; ++i)
        Take(data[i], now.count());
}

void TSimInstrument::Take(uint8_t b, double t)
{
    // After a hangup every later byte is ignored.
    if (FHangup)
        return;
    // While a motor or sample run is in progress, only StopByte has any effect; every other byte
    // is dropped, not saved as a command.
    if (FBusy != TBusy::None) {
        if (b == StopByte)
            Stop(t);
        return;
    }
    // A partial argument that waited past its deadline is abandoned, and this byte then starts a
    // new command.
    if (FArgNeeded > 0 && t > FArgDeadline)
        FArgNeeded = 0;
    if (FArgNeeded > 0) {
        // Each argument byte renews the deadline; bytes are stored little-endian, the first byte
        // lowest.
        FArgDeadline = t + ArgumentPatience * FTimeScale;
        FArg |= static_cast<uint32_t>(b) << (8 * FArgGot);
        if (++FArgGot == FArgNeeded) {
            FArgNeeded = 0;
            Complete(t);
        }
        return;
    }
    Begin(b, t);
}

void TSimInstrument::Begin(uint8_t code, double t)
{
    // The fault is copied so that a SetFault call during the command does not change it. Hold and
    // drop are reset so that leftovers from the previous command do not carry over.
    FCommandFault = FFault;
    // A slipped scale holds for the whole command, like any other fault.
    FOptics.SetSampleShift(FCommandFault.Kind == TSimFaultKind::WavenumberOffset ? FCommandFault.Arg : 0);
    FHoldUntil = 0;
    FDropLeft = 0;
    switch (FCommandFault.Kind) {
        case TSimFaultKind::Hangup:
            FHangup = true;
            // A hangup also discards any reply bytes still waiting in the queue.
            FOut.clear();
            return;
        case TSimFaultKind::Silent:
            return;
        case TSimFaultKind::Pause:
            FHoldUntil = t + FaultPause();
            break;
        default:
            break;
    }

    // An unknown code gets no echo and is ignored; under the wrong-echo fault the command ends
    // after its altered echo, and no arguments are read.
    const int args = ArgumentBytes(code);
    if (args < 0 || !PutEcho(code, t))
        return;
    FCommand = code;
    if (args > 0) {
        FArgNeeded = args;
        FArgGot = 0;
        FArg = 0;
        // Counted from when the echo will have gone out.
        FArgDeadline = std::max({t, FLineFree, FOut.empty() ? t : FOut.back().Ready}) +
                       static_cast<double>(FOut.size()) * FByteTime + ArgumentPatience * FTimeScale;
        return;
    }
    // Under the echo-only fault, a command with no arguments ends with its echo.
    if (FCommandFault.Kind == TSimFaultKind::EchoOnly)
        return;
    switch (code) {
        case CmdConnect:
            // Connect is answered with the status byte alone, with no tail.
            Midway(t, TPart::Reply);
            Put(StatusPresent, t);
            break;
        case CmdSensor:
            Midway(t, TPart::Reply);
            // The reply word is 0x0080 when the grating is within SensorWindow of 0, and 0
            // otherwise.
            PutWord(OnPositionSensor() ? 0x0080 : 0x0000, t);
            PutTail(ResultDone, t);
            break;
        case CmdReset: {
            // Reset drives the grating |p| steps toward 0. A grating already at 0 gets a count of
            // 0, which StartMotor answers at once with a done tail.
            const int p = FPosition[Grating];
            StartMotor(Grating, p > 0 ? -1 : 1, static_cast<uint32_t>(std::abs(p)), t);
            break;
        }
        default:
            break;
    }
}

void TSimInstrument::Complete(double t)
{
    if (FCommandFault.Kind == TSimFaultKind::EchoOnly)
        return;
    const uint8_t code = FCommand;
    // The step count is echoed back, then the run goes on in RefillMotor; the low bit of the code
    // selects direction -1.
    if (const int motor = MotorOfCode(code); motor >= 0) {
        PutDword(FArg, t);
        StartMotor(motor, (code & 1) ? -1 : 1, FArg, t);
        return;
    }
    switch (code) {
        case CmdSpeed:
        case CmdResponse:
        case CmdSlit: {
            Midway(t, TPart::Reply);
            PutWord(static_cast<uint16_t>(FArg), t);
            // The argument is read as signed 16-bit, so 0xFFFF means -1 and is refused. The limits
            // are Speed 1..1000, Response 1..100 and Slit 0..1000; a value outside them leaves the
            // setting unchanged and gets a failed tail.
            const int v = static_cast<int16_t>(FArg);
            int* setting = code == CmdSpeed ? &FStepsPerPoint : code == CmdResponse ? &FPeriods : &FSlitCode;
            const int lowest = code == CmdSlit ? 0 : 1;
            const int highest = code == CmdResponse ? 100 : 1000;
            const bool usable = v >= lowest && v <= highest;
            if (usable)
                *setting = v;
            PutTail(usable ? ResultDone : ResultFailed, t);
            break;
        }
        case CmdScan:
            PutDword(FArg, t);
            // A scan takes its point count from the argument and its periods per point from the
            // last accepted Response setting.
            StartSamples(TStream::Scan, FArg, FPeriods, t);
            break;
        case CmdTimeDrive:
            PutDword(FArg, t);
            StartSamples(TStream::TimeDrive, FArg, FPeriods, t);
            break;
        case CmdOnePoint:
            PutWord(static_cast<uint16_t>(FArg), t);
            // A one-point acquisition takes its periods from its own argument instead of FPeriods.
            StartSamples(TStream::OnePoint, 1, static_cast<int>(FArg & 0xFFFF), t);
            break;
        default:
            break;
    }
}

void TSimInstrument::StartMotor(int motor, int direction, uint32_t count, double t)
{
    // A zero count answers with a done tail at once and starts no run, so FBusy stays unchanged.
    if (count == 0) {
        PutTail(ResultDone, t);
        return;
    }
    FMotor = TMotorRun{};
    FMotor.Motor = motor;
    FMotor.Direction = direction;
    FMotor.Total = count;
    FMotor.Start = t;
    // LastReport is set one interval before the start so that NextReportTime does not hold back
    // the first report.
    FMotor.LastReport = t - ReportInterval / FSpeed;
    FBusy = TBusy::Motor;
}

void TSimInstrument::StartSamples(TStream kind, uint64_t points, int periods, double t)
{
    FSamples = TSampleRun{};
    FSamples.Kind = kind;
    FSamples.Periods = periods;
    // A point without samples would make a stream that never moves on.
    FSamples.Points = periods > 0 ? points : 0;
    const uint64_t perPoint = static_cast<uint64_t>(periods) * TSimOptics::SamplesPerPeriod;
    // The midway point is half the stream's words, but never later than the end of the first
    // point. For example, 10 points of 2 periods give a half of 10 periods' words, capped to 2
    // periods' words; one point of 3 periods gives 1.5 periods' words.
    FSamples.Midway = std::min(FSamples.Points * perPoint / 2, perPoint);
    // An empty stream has no midway point, so no midway fault fires for it.
    FSamples.MidwayDone = FSamples.Midway == 0;
    FSamples.NextPointAt = t;
    FBusy = TBusy::Samples;
}

void TSimInstrument::Stop(double t)
{
    // Stopping a motor cuts its total to the steps already made, or to the steps already reported
    // if that is more, and the run then ends with a stopped tail. If every step is already made,
    // the stop has no effect.
    if (FBusy == TBusy::Motor && !FMotor.Stopped) {
        const uint32_t made = StepsMadeBy(t);
        if (made < FMotor.Total) {
            FMotor.Total = std::max(made, FMotor.Reported);
            FMotor.Stopped = true;
            FMotor.StopAt = t;
        }
    } else if (FBusy == TBusy::Samples && FSamples.Kind != TStream::OnePoint) {
        if (!FSamples.Stopped)
            FSamples.StopAt = t;
        FSamples.Stopped = true;
    }
}

// --- Output -------------------------------------------------------------

void TSimInstrument::Put(uint8_t v, double ready)
{
    // Under the drop fault, bytes are swallowed while the counter set by Midway lasts.
    if (FDropLeft > 0) {
        --FDropLeft;
        return;
    }
    // The hold applies only to the next byte put. Later bytes queue behind it on the line, so the
    // rest of the reply is delayed as well.
    FOut.push_back({v, std::max(ready, FHoldUntil)});
    FHoldUntil = 0;
}

void TSimInstrument::PutWord(uint16_t v, double ready)
{
    // The low byte goes first; PutDword below follows the same order.
    Put(static_cast<uint8_t>(v & 0xFF), ready);
    Put(static_cast<uint8_t>(v >> 8), ready);
}

void TSimInstrument::PutDword(uint32_t v, double ready)
{
    for (int i = 0; i < 4; ++i)
        Put(static_cast<uint8_t>(v >> (8 * i)), ready);
}

bool TSimInstrument::PutEcho(uint8_t code, double t)
{
    if (FCommandFault.Kind == TSimFaultKind::WrongEcho) {
        // For example, 0x90 is echoed as 0x6F; returning false ends the command.
        Put(static_cast<uint8_t>(code ^ 0xFF), t);
        return false;
    }
    Put(code, t);
    return true;
}

void TSimInstrument::PutTail(uint8_t result, double ready)
{
    // The tail faults change the shape: the short tail is D0 D0 with no result byte, and the bad
    // tail is D0 D1 followed by the result.
    switch (FCommandFault.Kind) {
        case TSimFaultKind::ShortTail:
            Put(Marker, ready);
            Put(Marker, ready);
            break;
        case TSimFaultKind::BadTail:
            Put(Marker, ready);
            Put(ResultDone, ready);
            Put(result, ready);
            break;
        default:
            Put(Marker, ready);
            Put(Marker, ready);
            Put(result, ready);
            break;
    }
}

// Midway runs at most once per reply or stream. `part` decides which faults apply: the pause
// faults hold the next byte, drop arms the byte counter, and garbage inserts stray bytes into step
// streams.
void TSimInstrument::Midway(double t, TPart part)
{
    switch (FCommandFault.Kind) {
        case TSimFaultKind::StreamPause:
            if (part == TPart::Samples)
                FHoldUntil = t + FaultPause();
            break;
        case TSimFaultKind::ScanPause:
            if (part == TPart::Samples && FSamples.Kind != TStream::OnePoint)
                FHoldUntil = t + FaultPause();
            break;
        case TSimFaultKind::StepPause:
            if (part == TPart::Steps)
                FHoldUntil = t + FaultPause();
            break;
        case TSimFaultKind::Drop:
            FDropLeft = FCommandFault.Arg;
            break;
        case TSimFaultKind::Garbage:
            if (part == TPart::Steps) {
                // Noise on the line: a plausible step count, then a result code
                // with no markers before it, then another stray byte.
                Put(0x17, t);
                Put(ResultFailed, t);
                Put(0x5A, t);
            }
            break;
        default:
            break;
    }
}

size_t TSimInstrument::Read(uint8_t* out, size_t max, TSimTime now)
{
    const double t = now.count();
    size_t n = 0;
    // Bytes leave in order, and each one takes FByteTime starting from the later of when the line
    // is free and when the byte is ready. When Refill returns false, the run has nothing due yet.
    while (n < max) {
        if (FOut.empty()) {
            if (!Refill(t))
                break;
            continue;
        }
        const TOutByte& b = FOut.front();
        const double done = std::max(FLineFree, b.Ready) + FByteTime;
        // A byte that would not finish by `now` stays queued, and FLineFree is left unchanged.
        if (done > t)
            break;
        out[n++] = b.Value;
        FLineFree = done;
        FOut.pop_front();
    }
    return n;
}

std::vector<uint8_t> TSimInstrument::Read(TSimTime now)
{
    std::vector<uint8_t> all;
    uint8_t buf[4096];
    size_t n;
    // The loop ends on the first call that has no byte due at `now`.
    while ((n = Read(buf, sizeof buf, now)) > 0)
        all.insert(all.end(), buf, buf + n);
    return all;
}

std::optional<TSimTime> TSimInstrument::NextEvent() const
{
    // Gives the earliest time a Read could return a byte. Queued bytes come first, and a run is
    // consulted only once the queue is empty.
    if (!FOut.empty())
        return TSimTime(std::max(FLineFree, FOut.front().Ready) + FByteTime);
    switch (FBusy) {
        case TBusy::Motor:
            // Once every step is reported the tail is next, no earlier than the last report or the
            // stop.
            if (FMotor.Reported >= FMotor.Total)
                return TSimTime(std::max({FLineFree, FMotor.LastReport, FMotor.StopAt}) + FByteTime);
            return TSimTime(std::max(FLineFree, NextReportTime()) + FByteTime);
        case TBusy::Samples: {
            double at = std::max(FLineFree, FSamples.StopAt);
            // Only a time drive, at the start of a point, waits for that point's time; any other
            // stream word can go as soon as the line is free.
            if (FSamples.Kind == TStream::TimeDrive && FSamples.Word == 0 && !FSamples.Stopped)
                at = std::max(at, FSamples.NextPointAt);
            return TSimTime(at + FByteTime);
        }
        case TBusy::None:
            break;
    }
    return std::nullopt;
}

bool TSimInstrument::Idle() const
{
    // Argument bytes still awaited also count as activity.
    return FBusy == TBusy::None && FOut.empty() && FArgNeeded == 0;
}

bool TSimInstrument::Refill(double now)
{
    switch (FBusy) {
        case TBusy::Motor:
            return RefillMotor(now);
        case TBusy::Samples:
            return RefillSamples(now);
        case TBusy::None:
            break;
    }
    return false;
}

uint32_t TSimInstrument::StepsMadeBy(double t) const
{
    // The 1e-6 keeps a step that falls exactly at time t from being lost to rounding. The result
    // is clamped to 0..Total.
    const double made = std::floor((t - FMotor.Start) * MotorPace(FMotor.Motor) + 1e-6);
    if (made <= 0)
        return 0;
    return made >= FMotor.Total ? FMotor.Total : static_cast<uint32_t>(made);
}

double TSimInstrument::NextReportTime() const
{
    // Not before the next step is made, nor sooner than one report interval
    // after the last one, unless a full byte's worth is waiting.
    const double nextStep = FMotor.Start + (FMotor.Reported + 1.0) / MotorPace(FMotor.Motor);
    const double interval = FMotor.LastReport + ReportInterval / FSpeed;
    // When the steps made by the last report already fill a report byte, the next report is due at
    // once.
    if (static_cast<int64_t>(StepsMadeBy(FMotor.LastReport)) - FMotor.Reported >= MaxStepsPerByte)
        return FMotor.LastReport;
    return std::max(nextStep, interval);
}

bool TSimInstrument::RefillMotor(double now)
{
    TMotorRun& m = FMotor;
    if (m.Reported >= m.Total) {
        // The tail is ready no earlier than the last report or the stop, and a stopped run gets
        // ResultStopped instead of ResultDone.
        PutTail(m.Stopped ? ResultStopped : ResultDone, std::max(m.LastReport, m.StopAt));
        FBusy = TBusy::None;
        return true;
    }
    const double at = NextReportTime();
    if (at > now)
        return false;
    const uint32_t n =
        std::min<uint32_t>(MaxStepsPerByte, std::max(StepsMadeBy(at), m.Reported + 1) - m.Reported);
    Move(m.Motor, m.Direction * static_cast<int>(n));
    m.Reported += n;
    m.LastReport = at;
    Put(static_cast<uint8_t>(n), at);
    // For example, with a total of 10 steps, the midway fault fires once 5 steps have been
    // reported.
    if (!m.MidwayDone && 2ull * m.Reported >= m.Total) {
        m.MidwayDone = true;
        Midway(std::max(at, FLineFree), TPart::Steps);
    }
    return true;
}

uint16_t TSimInstrument::NextSampleWord()
{
    // The level comes from the word's index within a period, so every period repeats one pattern;
    // noise, when set, adds a Gaussian draw scaled by FNoise.
    double level = FLevels[static_cast<size_t>(FSamples.Word % TSimOptics::SamplesPerPeriod)];
    if (FNoise > 0)
        level += FNoise * FGauss(FNoiseRng);
    return TSimOptics::ToWord(level);
}

bool TSimInstrument::RefillSamples(double now)
{
    TSampleRun& s = FSamples;
    if (s.Stopped || s.Point >= s.Points) {
        // A stopped run ends after the words already queued; the points it has not reached are
        // never sent.
        PutTail(s.Stopped ? ResultStopped : ResultDone, s.StopAt);
        FBusy = TBusy::None;
        return true;
    }
    double ready = 0;
    // At the start of each point, a time drive waits for its time, and a scan first steps the
    // grating by FStepsPerPoint, also before the first point. The levels are then recomputed from
    // the current beam.
    if (s.Word == 0) {
        if (s.Kind == TStream::TimeDrive) {
            if (s.NextPointAt > now)
                return false;
            ready = s.NextPointAt;
            // A time drive therefore produces one point every 1/FSpeed seconds.
            s.NextPointAt += 1.0 / FSpeed;
        } else if (s.Kind == TStream::Scan) {
            Move(Grating, FStepsPerPoint);
        }
        FLevels = TSimOptics::PeriodLevels(FOptics.Sums(Beam()));
    }
    // A ready time of 0 lets a word leave as soon as the line is free; only the first word of a
    // time-drive point is tied to that point's time.
    PutWord(NextSampleWord(), ready);
    ++s.WordsSent;
    // A point is complete after Periods × SamplesPerPeriod words.
    if (++s.Word == s.Periods * TSimOptics::SamplesPerPeriod) {
        s.Word = 0;
        ++s.Point;
    }
    if (!s.MidwayDone && s.WordsSent >= s.Midway) {
        s.MidwayDone = true;
        Midway(std::max(FLineFree, ready), TPart::Samples);
    }
    return true;
}
