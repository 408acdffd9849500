#pragma once

// The host side of a virtual module's port without any protocol logic: opens
// the port name, writes request bytes and reads replies with deadlines. For
// tests that check the module's bytes on the wire.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <initializer_list>

namespace testsupport
{

class SimRawPort
{
public:
    SimRawPort() = default;
    ~SimRawPort() { Close(); }
    SimRawPort(const SimRawPort&) = delete;
    SimRawPort& operator=(const SimRawPort&) = delete;

    // Opens the port raw at 38400 baud (non-blocking descriptor).
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return mFd >= 0; }

    void Write(const QByteArray& bytes);
    // Exactly n bytes, or fewer when the deadline passes or the line hangs up.
    QByteArray Read(int n, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // One reply packet: the 4-byte header and the payload its length field announces.
    QByteArray ReadPacket(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // The first reply that is not a busy reply; *busy counts the busy replies before it.
    QByteArray ReadReply(int* busy = nullptr, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Write a request, read its final reply.
    QByteArray Exchange(const QByteArray& request, int* busy = nullptr);

private:
    bool Wait(short events, std::chrono::milliseconds timeout);

    int mFd = -1;
};

// Byte helpers for building requests.
QByteArray Bytes(std::initializer_list<int> values);
QByteArray Be16(int value);
QByteArray Be32(uint32_t value);
// A request packet: code, big-endian total length (header included), payload.
QByteArray Request(int code, const QByteArray& payload = QByteArray());
// The status byte of a reply, -1 when the reply is too short to have one.
int StatusOf(const QByteArray& reply);

}
