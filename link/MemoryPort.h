#pragma once
// A port with the instrument's side held in memory: a reply that arrives all
// at once or a chunk at each wait, a record of every byte written, and a
// clock of its own that a wait with nothing to bring moves on by the whole
// wait, so that a silent instrument costs the polls' bookkeeping only, never
// their milliseconds. For the command-set fuzz target and for tests of the
// channel's failures, which a real device cannot be made to show on demand.
//
// Safe to share between threads as the channel shares its port; its waits
// never block, so a byte posted by another thread is simply sent at the
// holder's next poll.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/BytePort.h"

class TMemoryPort : public TBytePort {
public:
    TMemoryPort();
    ~TMemoryPort() override = default;

    // The instrument's reply from now on, replacing what was left of the last
    // one; forgets what was written. `chunk` > 0 lets that many more bytes
    // arrive at each wait of the program and at each read that finds nothing
    // (0: all of it at once), so that reads also meet streams that are there
    // only in part. The first chunk is there at once.
    void SetReply(const uint8_t* data, size_t size, size_t chunk = 0);
    void SetReply(const std::vector<uint8_t>& reply, size_t chunk = 0)
    {
        SetReply(reply.data(), reply.size(), chunk);
    }
    // What the port took since the last SetReply.
    std::vector<uint8_t> Written() const;

    // The port takes `bytes` more bytes, then refuses every write, as an
    // adapter pulled in the middle of a command; nullopt takes every byte.
    void LimitWrites(std::optional<size_t> bytes);
    // PurgeInput and Flush fail (the driver refusing) while set.
    void FailPurge(bool fail);

    void SetPortName(const std::string& name) override;
    const std::string& PortName() const override { return FPortName; }

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return FOpen.load(std::memory_order_acquire); }

    unsigned Write(const uint8_t* bytes, unsigned count) override;
    // Takes what has arrived; when that is not enough, waits for one more
    // chunk at a time until none comes.
    int Read(uint8_t* buffer, unsigned count) override;
    // Drops what has arrived and was not read.
    bool PurgeInput() override;
    bool Flush() override;
    int BytesWaiting() override;

    // Brings the next chunk; when none comes, the clock moves on by `us`.
    // `wakeFd` is not watched: no wait here ever blocks.
    void WaitInput(long us, int wakeFd) override;
    // Brings the next chunk and moves the clock on to `until`.
    void SleepUntil(Clock::time_point until, int wakeFd) override;
    Clock::time_point Now() const override;

    const TCommTimeouts& Timeouts() const override { return FTimeouts; }
    const TLineSettings& LineSettings() const override { return FLine; }

private:
    // Lets the next chunk arrive; true when some did. The caller holds FMutex.
    bool Arrive();

    mutable std::mutex FMutex;
    std::vector<uint8_t> FReply;
    size_t FArrived = 0;  // bytes of the reply the program may see
    size_t FRead = 0;     // bytes it has taken
    size_t FChunk = 0;
    std::vector<uint8_t> FWritten;
    std::optional<size_t> FWritesLeft;
    bool FPurgeFails = false;
    Clock::time_point FNow;

    std::atomic<bool> FOpen{false};
    std::string FPortName{"memory"};
    TCommTimeouts FTimeouts;
    TLineSettings FLine;
};
