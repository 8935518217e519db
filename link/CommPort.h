#pragma once
// One serial device opened raw at 9600 8N1, read and written synchronously
// with the instrument's time-outs (termios + poll on the device path).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "link/BytePort.h"

class TCommPort : public TBytePort {
public:
    TCommPort();
    ~TCommPort() override;

    // Throws ECommError{6} while the port is open.
    void SetPortName(const std::string& name) override;
    const std::string& PortName() const override { return FPortName; }

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return FOpen.load(std::memory_order_acquire); }

    // One byte at a time, each drained; stops at the first failure (a byte
    // whose drain fails is not counted). Returns the bytes written: fewer than
    // `count` when the port failed or timed out.
    unsigned Write(const uint8_t* bytes, unsigned count) override;
    // One read of `count` bytes under the port's time-outs. When fewer arrive,
    // a 0 byte is stored right behind them. Returns the bytes read (0 on failure).
    int Read(uint8_t* buffer, unsigned count) override;
    bool PurgeInput() override;
    bool Flush() override;
    // Bytes received and not yet read; 0 when the query fails.
    int BytesWaiting() override;

    // Waits on the device for up to `us` microseconds or until input arrives
    // (or the peer hangs up), or `wakeFd` becomes readable.
    void WaitInput(long us, int wakeFd) override;
    // Sleeps until `until`, or less when `wakeFd` becomes readable.
    void SleepUntil(Clock::time_point until, int wakeFd) override;
    // The system's steady clock: a device's bytes come in real time.
    Clock::time_point Now() const override;

    const TCommTimeouts& Timeouts() const override { return FTimeouts; }
    const TLineSettings& LineSettings() const override { return FLine; }

protected:
    std::atomic<bool> FOpen{false};
    TCommTimeouts FTimeouts;
    std::string FPortName;
    TLineSettings FLine;
    std::atomic<int> FHandle{-1};
};
