/*
 * Exchanges raw packets with a serial port and builds the requests for it. Exchange() writes a
 * request and goes through ReadReply() and ReadPacket() down to Read(), which gathers bytes until
 * its deadline. While no port is open mFd is -1, and Write() and Read() do nothing. Read failures
 * show as short or empty results; Write() gives up silently.
 */
#include "support/SimRawPort.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport
{

bool SimRawPort::Open(const QString& path)
{
    Close();
    // O_NOCTTY keeps the port from becoming the controlling terminal; O_CLOEXEC keeps programs
    // started later from holding it open.
    mFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (mFd < 0)
        return false;
    termios tio {};
    if (tcgetattr(mFd, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetspeed(&tio, B38400);
        tcsetattr(mFd, TCSANOW, &tio);
    }
    return true;
}

void SimRawPort::Close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

bool SimRawPort::Wait(short events, std::chrono::milliseconds timeout)
{
    pollfd p {mFd, events, 0};
    // A hangup or error counts as ready too, so that the caller's next read or write meets it.
    return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

void SimRawPort::Write(const QByteArray& bytes)
{
    int done = 0;
    while (mFd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(mFd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += static_cast<int>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        else if (!Wait(POLLOUT, std::chrono::milliseconds(1000)))
            return;
    }
}

QByteArray SimRawPort::Read(int n, std::chrono::milliseconds timeout)
{
    QByteArray out;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (mFd >= 0 && out.size() < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !Wait(POLLIN, left))
            break;
        char buffer[512];
        const ssize_t got = ::read(mFd, buffer, std::min<size_t>(static_cast<size_t>(n - out.size()), sizeof buffer));
        if (got > 0)
            out.append(buffer, static_cast<int>(got));
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            break; // hung up
    }
    return out;
}

QByteArray SimRawPort::ReadPacket(std::chrono::milliseconds timeout)
{
    const QByteArray header = Read(4, timeout);
    if (header.size() < 4)
        return header;
    // The casts keep bytes from 0x80 up from turning negative. Length bytes 0x01 0x04 give 260,
    // header included, so 256 payload bytes are read, with a timeout of their own.
    const int length = static_cast<uint8_t>(header[1]) << 8 | static_cast<uint8_t>(header[2]);
    return header + Read(length - 4, timeout);
}

QByteArray SimRawPort::ReadReply(int* busy, std::chrono::milliseconds timeout)
{
    int seen = 0;
    for (;;) {
        const QByteArray packet = ReadPacket(timeout);
        // A reply cut short of its header is not busy, so silence ends the loop; each busy reply
        // starts the timeout afresh.
        const bool isBusy = packet.size() >= 4 && static_cast<uint8_t>(packet[0]) != 0xFF && packet[3] == 0x02;
        if (!isBusy) {
            if (busy)
                *busy = seen;
            return packet;
        }
        ++seen;
    }
}

QByteArray SimRawPort::Exchange(const QByteArray& request, int* busy)
{
    Write(request);
    return ReadReply(busy);
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

QByteArray Be16(int value)
{
    return Bytes({(value >> 8) & 0xFF, value & 0xFF});
}

QByteArray Be32(uint32_t value)
{
    return Bytes({static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>(value & 0xFF)});
}

QByteArray Request(int code, const QByteArray& payload)
{
    // The request header is 3 bytes, one less than a reply's, as it has no status: code 0x81
    // without payload becomes 81 00 03.
    return Bytes({code}) + Be16(3 + payload.size()) + payload;
}

int StatusOf(const QByteArray& reply)
{
    return reply.size() >= 4 ? static_cast<uint8_t>(reply[3]) : -1;
}

}
