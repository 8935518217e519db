/*
 * Creates a pseudo-terminal that stands in for a serial instrument: the code under test opens the
 * slave path, while the test writes to and reads from the master. Send writes until every byte is
 * taken, and Receive reads until it has enough or a scaled deadline passes.
 */
#include "tests/support/PtyPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/TestTime.h"

TPtyPeer::TPtyPeer()
{
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char name[128];
    if (::ptsname_r(FMaster, name, sizeof name) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    FPath = name;
    // Holding the slave open keeps the raw 9600-baud settings in place between openers, and keeps
    // master reads from failing while no other process has the path open.
    FSlaveKeep = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FSlaveKeep < 0)
        throw std::runtime_error("cannot open " + FPath);
    termios tio{};
    ::tcgetattr(FSlaveKeep, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    ::tcsetattr(FSlaveKeep, TCSANOW, &tio);
}

TPtyPeer::~TPtyPeer()
{
    if (FSlaveKeep >= 0)
        ::close(FSlaveKeep);
    if (FMaster >= 0)
        ::close(FMaster);
}

void TPtyPeer::Send(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(FMaster, bytes.data() + done, bytes.size() - done);
        if (w <= 0)
            throw std::runtime_error("pseudo-terminal write failed");
        done += static_cast<size_t>(w);
    }
}

std::vector<uint8_t> TPtyPeer::Receive(size_t n, int timeoutMs)
{
    std::vector<uint8_t> out;
    // The deadline is fixed once, so the total wait stays within the scaled timeout however many
    // partial reads it takes.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ScaledMs(timeoutMs));
    while (out.size() < n) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                .count();
        if (left <= 0)
            break;
        pollfd p{FMaster, POLLIN, 0};
        // A timeout, a poll error or a hangup ends the loop, and the caller gets whatever arrived.
        // A short vector is how a silent peer shows.
        if (::poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLIN))
            break;
        uint8_t buf[256];
        // Reading no more than is still wanted leaves any extra bytes on the master for the next
        // Receive.
        const ssize_t r = ::read(FMaster, buf, std::min(sizeof buf, n - out.size()));
        if (r <= 0)
            break;
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}
