#pragma once
// A byte port as the channel to the instrument uses it: the serial device in
// the field, a reply held in memory where no device should be touched. The
// port also owns the clock the channel's waits are measured on, so that a
// port answering from memory can let time pass as fast as its waits are made.

#include <chrono>
#include <cstdint>
#include <string>

// The only exception of the system. Code 6: the port name was changed while
// the port was open.
struct ECommError {
    uint8_t Code = 0;
    uint32_t LastError = 0;  // errno when the error was raised
};

// Line settings the port is opened with. Only these four are ours; every
// other terminal setting comes from the driver, then is forced raw.
struct TLineSettings {
    uint32_t BaudRate = 9600;
    uint8_t ByteSize = 8;
    uint8_t Parity = 0;    // none
    uint8_t StopBits = 0;  // one stop bit
};

// Read/write time-outs in milliseconds.
struct TCommTimeouts {
    uint32_t ReadIntervalTimeout = 0;
    uint32_t ReadTotalTimeoutMultiplier = 0;
    uint32_t ReadTotalTimeoutConstant = 0;
    uint32_t WriteTotalTimeoutMultiplier = 0;
    uint32_t WriteTotalTimeoutConstant = 0;
};

class TBytePort {
public:
    using Clock = std::chrono::steady_clock;

    TBytePort() = default;
    virtual ~TBytePort() = default;
    TBytePort(const TBytePort&) = delete;
    TBytePort& operator=(const TBytePort&) = delete;

    // Throws ECommError{6} while the port is open.
    virtual void SetPortName(const std::string& name) = 0;
    virtual const std::string& PortName() const = 0;

    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Safe from any thread: the window thread asks it before a stop byte.
    virtual bool IsOpen() const = 0;

    // One byte at a time, each drained; stops at the first failure. Returns
    // the bytes written: fewer than `count` when the port failed or timed out.
    virtual unsigned Write(const uint8_t* bytes, unsigned count) = 0;
    // One read of `count` bytes under the port's time-outs. When fewer arrive,
    // a 0 byte is stored right behind them. Returns the bytes read (0 on failure).
    virtual int Read(uint8_t* buffer, unsigned count) = 0;
    // Both false when the port is not open or the driver refused.
    virtual bool PurgeInput() = 0;
    virtual bool Flush() = 0;
    // Bytes received and not yet read; 0 when the query fails.
    virtual int BytesWaiting() = 0;

    // Waits for up to `us` microseconds or until input arrives (or the peer
    // hangs up), or `wakeFd` (-1: none) becomes readable. Used by the
    // channel's waits instead of spinning.
    virtual void WaitInput(long us, int wakeFd) = 0;
    // Sleeps until `until` on Now()'s clock, or less when `wakeFd` (-1:
    // none) becomes readable.
    virtual void SleepUntil(Clock::time_point until, int wakeFd) = 0;
    // The clock the two waits above are measured on. The channel's waits ask
    // it rather than the system clock.
    virtual Clock::time_point Now() const = 0;

    virtual const TCommTimeouts& Timeouts() const = 0;
    virtual const TLineSettings& LineSettings() const = 0;
};
