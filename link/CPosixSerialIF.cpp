/*
 * Drives a serial port through a non-blocking tty descriptor and poll, so that reads and writes
 * wait no longer than a computed deadline. Opening claims the port and remembers the settings and
 * modem lines it finds before it switches to raw 38400 baud; closing puts them back while the
 * descriptor is still valid. An interrupt sets a flag and signals an eventfd that reads and writes
 * poll beside the line, and both stay in force until waits are resumed.
 */
#include "link/CPosixSerialIF.h"

#include "link/Log.h"
#include "link/PortPattern.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

// Longest drain of the input: a module that keeps sending (a stream of busy
// replies) would otherwise hold a purge for as long as it sends.
constexpr int kPurgeLimitMs = 500;

// Clamped to 0 once the deadline has passed, because poll takes a negative timeout as an endless
// wait.
int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool ConfigureLine(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CSIZE is a mask over the size bits, so it is cleared before CS8 is set. CLOCAL makes the
    // line usable without a carrier signal.
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // With software flow control on, the data bytes 0x11 and 0x13 would be swallowed as XON and
    // XOFF.
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once with what is there; all waiting is left to poll.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}

CPosixSerialIF::CPosixSerialIF(const QString& pattern)
    : mWakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    , mPattern(pattern.isEmpty() ? PortPattern::Current() : pattern)
{
}

CPosixSerialIF::~CPosixSerialIF()
{
    Close();
    if (mWakeFd >= 0)
        ::close(mWakeFd);
}

void CPosixSerialIF::InterruptWaits()
{
    // Set before the eventfd is signalled, so a poll woken by it finds the flag already true.
    mInterrupted = true;
    if (mWakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(mWakeFd, &one, sizeof one);
    }
}

void CPosixSerialIF::ResumeWaits()
{
    if (mWakeFd >= 0) {
        uint64_t value = 0;
        // One read resets the counter however many interrupts were added up, and returns at once
        // if there were none.
        [[maybe_unused]] const ssize_t n = ::read(mWakeFd, &value, sizeof value);
    }
    mInterrupted = false;
}

void CPosixSerialIF::PrepareDiscovery()
{
}

QString CPosixSerialIF::PortPath(int portNumber) const
{
    return PortPattern::PathFor(mPattern, portNumber);
}

// On failure no port is open, even if one was before the call, and mLastOpenError holds the reason
// as an errno value.
bool CPosixSerialIF::Open(int portNumber)
{
    if (IsOpen())
        Close();

    const QByteArray path = PortPath(portNumber).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        mLastOpenError = errno;
        qCDebug(lcLink) << "open" << path << "failed:" << std::strerror(mLastOpenError);
        return false;
    }
    if (!isatty(fd)) {
        ::close(fd);
        mLastOpenError = ENOTTY;
        return false;
    }
    // TIOCEXCL keeps other users out, but not root; the advisory lock covers
    // every cooperating program including a second copy of this one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Taken before close, which may change errno. A lock held elsewhere becomes EBUSY, which
        // DescribeOpenError reports as a busy port.
        mLastOpenError = (errno == EWOULDBLOCK) ? EBUSY : errno;
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        mLastOpenError = errno;
        ::close(fd);
        return false;
    }
    // Must come before ConfigureLine, or the settings saved would be our own. If either query
    // fails the port still opens, and RestoreLine leaves that part alone.
    mFoundLineKnown = ::tcgetattr(fd, &mFoundLine) == 0;
    mFoundModemLinesKnown = ::ioctl(fd, TIOCMGET, &mFoundModemLines) == 0;
    mNotAModule = false;
    if (!ConfigureLine(fd))
        qCDebug(lcLink, "GetCommTimeouts error %d ", errno);

    mHandle = fd;
    mPortNumber = portNumber;
    mLastOpenError = 0;
    return true;
}

bool CPosixSerialIF::Close()
{
    if (!IsOpen())
        return false;
    RestoreLine();
    ::ioctl(mHandle, TIOCNXCL);
    const bool ok = ::close(mHandle) == 0;
    mHandle = -1;
    mPortNumber = -1;
    return ok;
}

void CPosixSerialIF::RestoreLine()
{
    if (mFoundLineKnown) {
        termios line = mFoundLine;
        // The last close of a line with HUPCL lowers DTR, which resets or
        // hangs up many devices: one that is no module keeps its DTR.
        if (mNotAModule)
            line.c_cflag &= ~tcflag_t(HUPCL);
        if (::tcsetattr(mHandle, TCSANOW, &line) != 0)
            qCDebug(lcLink) << "line settings not restored:" << std::strerror(errno);
    }
    if (mFoundModemLinesKnown) {
        // Only DTR and RTS are put back. If DTR was found up and RTS down, raise holds DTR and
        // lower holds RTS.
        int raise = mFoundModemLines & (TIOCM_DTR | TIOCM_RTS);
        int lower = ~mFoundModemLines & (TIOCM_DTR | TIOCM_RTS);
        if (raise)
            ::ioctl(mHandle, TIOCMBIS, &raise);
        if (lower)
            ::ioctl(mHandle, TIOCMBIC, &lower);
    }
    mFoundLineKnown = false;
    mFoundModemLinesKnown = false;
    mNotAModule = false;
}

// Returns the number of bytes read, which is below count after a timeout, an interrupt or a line
// error, and 0 on a closed port.
int CPosixSerialIF::Read(void* buffer, int count)
{
    if (!IsOpen() || count <= 0)
        return 0;

    auto* out = static_cast<unsigned char*>(buffer);
    int got = 0;
    long long totalMs = kTotalTimeoutConstantMs + static_cast<long long>(kTotalTimeoutMultiplierMs) * count;
    if (mReadTimeoutCapMs > 0)
        totalMs = std::min<long long>(totalMs, mReadTimeoutCapMs);
    const auto total = Clock::now() + std::chrono::milliseconds(totalMs);
    while (got < count && !mInterrupted) {
        // The first byte may take the whole remaining time; after it, a gap longer than
        // kIntervalTimeoutMs ends the read.
        int wait = MsUntil(total);
        if (got > 0)
            wait = std::min(wait, kIntervalTimeoutMs);
        pollfd p[2] = {{mHandle, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        const int r = ::poll(p, mWakeFd >= 0 ? 2 : 1, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (r == 0 || mInterrupted)
            break;
        // Error and hang-up events also go on to read, whose result ends the loop; skipping them
        // would make poll return at once again and again.
        if (!(p[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)))
            continue;
        const ssize_t n = ::read(mHandle, out + got, static_cast<size_t>(count - got));
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // End of file or a vanished device (EIO after hang-up): nothing more will come.
        break;
    }
    return got;
}

// Writes first and polls only when the line takes no more bytes. The caller is not told of a short
// write; it is only logged.
void CPosixSerialIF::Write(const void* buffer, int count)
{
    if (!IsOpen() || count <= 0)
        return;

    const auto* in = static_cast<const unsigned char*>(buffer);
    int sent = 0;
    const auto total = Clock::now()
        + std::chrono::milliseconds(kTotalTimeoutConstantMs + static_cast<long long>(kTotalTimeoutMultiplierMs) * count);
    while (sent < count && !mInterrupted) {
        const ssize_t n = ::write(mHandle, in + sent, static_cast<size_t>(count - sent));
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            break;
        pollfd p[2] = {{mHandle, POLLOUT, 0}, {mWakeFd, POLLIN, 0}};
        const int r = ::poll(p, mWakeFd >= 0 ? 2 : 1, MsUntil(total));
        if (r == 0 || (r < 0 && errno != EINTR) || (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) || mInterrupted)
            break;
    }
    if (sent < count)
        qCDebug(lcLink, "Could not send all data to serial device %d %d", sent, count);
}

// Drops input until the line has been quiet for kDrainWaitMs. The eventfd is not polled here, so
// an interrupt is noticed when the current short wait ends.
void CPosixSerialIF::Purge()
{
    if (!IsOpen())
        return;
    unsigned char sink[4096];
    // What still arrives after kPurgeLimitMs goes to the next read.
    const auto limit = Clock::now() + std::chrono::milliseconds(kPurgeLimitMs);
    while (!mInterrupted && Clock::now() < limit) {
        pollfd p{mHandle, POLLIN, 0};
        const int r = ::poll(&p, 1, kDrainWaitMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0 || !(p.revents & POLLIN))
            return;
        const ssize_t n = ::read(mHandle, sink, sizeof sink);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return;
    }
}

QString DescribeOpenError(int error)
{
    switch (error) {
    case 0:
        return QString();
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("no such device");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied (add the user to the dialout group and log in again)");
    case EBUSY:
        return QStringLiteral("port is busy (in use by another program)");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
