#pragma once

// The input format of the fuzz targets that play the module's side of the
// line, shared with the program that records seed inputs:
//
//   operation (1 byte) | arguments (kArgumentBytes) | replies ...
//
// Each reply is: delay (1 byte, in 100 ms steps) | length (2 bytes, big-endian)
// | that many bytes (fewer at the end of the input). The n-th reply arrives on
// the scripted link that many milliseconds after the n-th request is written.
#include "support/FakeSerial.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace fuzzline
{
constexpr size_t kArgumentBytes = 8;
constexpr int kDelayStepMs = 100;

struct Reply
{
    int delayMs = 0;
    QByteArray bytes;
};

// Takes the operation and argument bytes from the front of an input; bytes
// missing at the end read as 0.
class Arguments
{
public:
    Arguments(const uint8_t* data, size_t size)
    {
        mOperation = size > 0 ? data[0] : 0;
        for (size_t i = 0; i < kArgumentBytes; ++i)
            mBytes[i] = (i + 1 < size) ? data[i + 1] : 0;
    }
    uint8_t Operation() const { return mOperation; }
    uint8_t Byte(size_t i) const { return i < kArgumentBytes ? mBytes[i] : 0; }
    unsigned Word(size_t i) const { return (unsigned(Byte(i)) << 8) | Byte(i + 1); }

private:
    uint8_t mOperation = 0;
    uint8_t mBytes[kArgumentBytes] = {};
};

inline QList<Reply> Replies(const uint8_t* data, size_t size)
{
    QList<Reply> replies;
    size_t pos = 1 + kArgumentBytes;
    while (pos < size) {
        Reply reply;
        reply.delayMs = data[pos] * kDelayStepMs;
        size_t length = 0;
        if (pos + 1 < size)
            length = size_t(data[pos + 1]) << 8;
        if (pos + 2 < size)
            length |= data[pos + 2];
        pos += 3;
        const size_t take = pos < size ? std::min(length, size - pos) : 0;
        reply.bytes = QByteArray(reinterpret_cast<const char*>(data) + std::min(pos, size), static_cast<qsizetype>(take));
        pos += take;
        replies.append(reply);
    }
    return replies;
}

// Scripts the replies of an input on the link, one per request.
inline void Script(FakeSerial& serial, const uint8_t* data, size_t size)
{
    for (const Reply& reply : Replies(data, size))
        serial.Script({FakeSerial::Piece{reply.delayMs, reply.bytes}});
}

inline QByteArray Encode(uint8_t operation, const QByteArray& arguments, const QList<Reply>& replies)
{
    QByteArray out;
    out.append(static_cast<char>(operation));
    QByteArray args = arguments.left(static_cast<qsizetype>(kArgumentBytes));
    args.append(QByteArray(static_cast<qsizetype>(kArgumentBytes) - args.size(), '\0'));
    out.append(args);
    for (const Reply& reply : replies) {
        out.append(static_cast<char>(std::min(255, reply.delayMs / kDelayStepMs)));
        out.append(static_cast<char>((reply.bytes.size() >> 8) & 0xFF));
        out.append(static_cast<char>(reply.bytes.size() & 0xFF));
        out.append(reply.bytes);
    }
    return out;
}
}
