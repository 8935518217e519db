#pragma once
// The single channel to the instrument: bytes and little-endian 16/32-bit
// values with bounded waiting, serialised by a re-entrant lock.
//
// Results: a TLinkResult (the command set builds its own codes and texts on
// them).
// A budget of N "polls" is N ms of waiting. The wait sleeps in poll(2) on the
// device, or for the time the missing bytes take to come, so a worker waiting
// on the instrument wakes a few times per wait, not once a millisecond.

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/SpMutex.h"
#include "link/BytePort.h"
#include "link/UsbCommPort.h"

enum TLinkResult : int {
    LinkOk = 0,
    LinkNotOpen = -1,     // the port is not open
    LinkTimeout = -2,     // the bytes did not come within the wait
    LinkShortRead = -3,   // fewer bytes came than were counted as waiting
    LinkWriteFailed = -4  // the port took not every byte
};

class TSpComm {
public:
    static constexpr int ReadPolls = 2000;

    // The instrument's USB-serial adapter, found through `enumerator` (null:
    // libserialport's list) unless a fixed device is set.
    explicit TSpComm(std::unique_ptr<TPortEnumerator> enumerator = nullptr);
    // Any other port (one answering from memory); Open opens it as it is named.
    explicit TSpComm(std::unique_ptr<TBytePort> port);
    ~TSpComm();
    TSpComm(const TSpComm&) = delete;
    TSpComm& operator=(const TSpComm&) = delete;

    // 0, or -1 when the port cannot be opened or its stale input cannot be
    // purged (it is closed again: a reply to a command of the last session
    // would be taken for the answer to the first of this one).
    int Open();
    int Close();
    int IsConnected() const { return FConnected.load(std::memory_order_acquire); }

    // Writes return 0, -1 when the port is not open, -4 when the port took
    // not every byte (the adapter was pulled, the write timed out).
    int WriteByte(uint8_t b);
    // Sends one byte without ever waiting for the channel lock: for the
    // window thread's stop byte. When another thread holds the lock (a read
    // polling for up to two seconds), the byte is left to that thread, which
    // sends it at its next poll or when it lets the lock go, whichever comes
    // first: at once, as a waiting holder is woken for it. -1 when the port is not open,
    // -4 when it was sent here and the port did not take it. Whichever thread
    // sends it, a byte the port did not take is also kept for UrgentLost().
    int PostUrgent(uint8_t b);
    // True once after a byte handed to PostUrgent was not taken by the port
    // (also when the lock's holder sent it, where no caller is left to tell).
    bool UrgentLost() { return FUrgentLost.exchange(false); }
    int ReadByte(uint8_t& b);
    int WriteWord(int value);
    int ReadWord(int16_t& value);
    int WriteDword(int value);
    int ReadDword(int32_t& value);
    int Read(uint8_t* buffer, int count);

    // Lock-free waits, so that the window thread's stop byte can pass while
    // the worker waits for a stream. 0 when the port is not open.
    int WaitAny(int polls);
    int WaitFor(int polls, int n);
    // A fixed pause of the command set, on the port's clock and never
    // stretched by the time scale (see base/TimeScale.h); takes no lock.
    void DelayMs(double ms);

    TBytePort& Port() { return *FPort; }
    // The device the adapter's search is bypassed for; a port handed in is
    // given it as its name (ECommError{6} while that port is open).
    void SetFixedDevice(const std::string& path);

private:
    // Up to `polls` polls while fewer than `n` bytes wait; returns the count last seen.
    int PollFor(int polls, int n);
    // Sends the byte PostUrgent left, when the lock can be had without waiting.
    // False when it was sent and the port did not take it.
    bool FlushUrgent();
    // Sends it; the caller holds the lock. False when the port did not take it.
    bool SendUrgent();
    // Empties the wake-up descriptor PostUrgent signals a sleeping wait on.
    void DrainWake();
    static void OnLockReleased(void* self) { static_cast<TSpComm*>(self)->FlushUrgent(); }

    std::unique_ptr<TBytePort> FPort;
    // FPort when it is the adapter's serial port, else null.
    TUsbCommPort* FUsb = nullptr;
    TSpHandoffMutex FLock{&TSpComm::OnLockReleased, this};
    // 0x100 | the byte PostUrgent could not send itself, or 0.
    std::atomic<int> FUrgent{0};
    std::atomic<int> FConnected{0};
    std::atomic<bool> FUrgentLost{false};
    // eventfd written when a byte is left to a waiting holder (-1 if none could be made).
    int FWake = -1;
};
