/*
 * Plays the instrument's side from memory. FReply holds the reply, FArrived marks how much of it
 * the program may see, and FRead marks how much it has taken. FChunk sets how far FArrived moves
 * at each read that runs dry and at each wait. Written bytes are recorded in FWritten, and FNow is
 * a clock that moves only when a wait is made. Every member that touches this state takes FMutex,
 * and Arrive relies on its caller holding it.
 */
#include "link/MemoryPort.h"

#include <algorithm>
#include <cstring>

TMemoryPort::TMemoryPort() : FNow(Clock::now()) {}

void TMemoryPort::SetReply(const uint8_t* data, size_t size, size_t chunk)
{
    std::lock_guard guard(FMutex);
    // With null data and a nonzero size, the reply is stored empty.
    FReply.assign(data, data + (data != nullptr ? size : 0));
    FArrived = 0;
    FRead = 0;
    FChunk = chunk;
    FWritten.clear();
    Arrive();
}

std::vector<uint8_t> TMemoryPort::Written() const
{
    std::lock_guard guard(FMutex);
    return FWritten;
}

void TMemoryPort::LimitWrites(std::optional<size_t> bytes)
{
    std::lock_guard guard(FMutex);
    FWritesLeft = bytes;
}

void TMemoryPort::FailPurge(bool fail)
{
    std::lock_guard guard(FMutex);
    FPurgeFails = fail;
}

bool TMemoryPort::Arrive()
{
    const size_t before = FArrived;
    // For a 10-byte reply with a chunk of 4, FArrived goes 4, 8, 10 and then stays at 10, so
    // Arrive returns false.
    FArrived = FChunk == 0 ? FReply.size() : std::min(FReply.size(), FArrived + FChunk);
    return FArrived != before;
}

void TMemoryPort::SetPortName(const std::string& name)
{
    if (IsOpen())
        throw ECommError{6, 0};
    FPortName = name;
}

bool TMemoryPort::Open()
{
    // The serial port's own time-outs, so that whatever reads them sees the same.
    FTimeouts = TCommTimeouts{250, 9, 1500, 9, 1500};
    FOpen.store(true, std::memory_order_release);
    return true;
}

void TMemoryPort::Close()
{
    FOpen.store(false, std::memory_order_release);
}

unsigned TMemoryPort::Write(const uint8_t* bytes, unsigned count)
{
    if (count == 0 || bytes == nullptr || !IsOpen())
        return 0;
    std::lock_guard guard(FMutex);
    size_t taken = count;
    if (FWritesLeft) {
        // Once the limit reaches 0, every later write returns 0, and bytes past the limit are not
        // recorded.
        taken = std::min(taken, *FWritesLeft);
        *FWritesLeft -= taken;
    }
    FWritten.insert(FWritten.end(), bytes, bytes + taken);
    return static_cast<unsigned>(taken);
}

int TMemoryPort::Read(uint8_t* buffer, unsigned count)
{
    if (!IsOpen() || buffer == nullptr || count == 0)
        return 0;
    std::lock_guard guard(FMutex);
    // A read waits out its time-out for what has not arrived yet.
    unsigned got = 0;
    while (got < count) {
        // A read that has taken every arrived byte calls Arrive and stops when no more comes, so
        // it never blocks.
        if (FRead == FArrived && !Arrive())
            break;
        const size_t n = std::min<size_t>(count - got, FArrived - FRead);
        std::memcpy(buffer + got, FReply.data() + FRead, n);
        FRead += n;
        got += static_cast<unsigned>(n);
    }
    if (got < count)
        buffer[got] = 0;
    return static_cast<int>(got);
}

bool TMemoryPort::PurgeInput()
{
    if (!IsOpen())
        return false;
    std::lock_guard guard(FMutex);
    if (FPurgeFails)
        return false;
    // Only bytes that have arrived are dropped; later chunks still come.
    FRead = FArrived;
    return true;
}

bool TMemoryPort::Flush()
{
    if (!IsOpen())
        return false;
    std::lock_guard guard(FMutex);
    return !FPurgeFails;
}

int TMemoryPort::BytesWaiting()
{
    if (!IsOpen())
        return 0;
    std::lock_guard guard(FMutex);
    // The clamp keeps the cast to int from overflowing.
    return static_cast<int>(std::min<size_t>(FArrived - FRead, 1 << 30));
}

void TMemoryPort::WaitInput(long us, int)
{
    std::lock_guard guard(FMutex);
    // Time passes only when no chunk came, so a wait that brings data costs nothing on the clock.
    if (!Arrive() && us > 0)
        FNow += std::chrono::microseconds(us);
}

void TMemoryPort::SleepUntil(Clock::time_point until, int)
{
    std::lock_guard guard(FMutex);
    Arrive();
    // The max keeps the clock from going back when `until` is already past.
    FNow = std::max(FNow, until);
}

TBytePort::Clock::time_point TMemoryPort::Now() const
{
    std::lock_guard guard(FMutex);
    return FNow;
}
