/*
 * Holds the layout of the module's messages: which lengths a request code allows, how big-endian
 * fields are read, and how replies are framed. Requests are checked in two stages, HeaderPlausible
 * on the code and length field alone, BodyConsistent on the whole request. Lengths count the
 * complete message, header included.
 */
#include "WireProtocol.h"

namespace calyxsim
{

namespace
{

// Busy replies carry this many filler bytes.
constexpr int kBusyFiller = 2;

}

RequestShape ShapeOf(uint8_t code)
{
    switch (code) {
    case kGetProtocolVersion:
    case kGetModuleStatus:
    case kGetModuleType:
    case kEndTransfer:
    case kGetReleaseVersion:
    case kGetModuleName:
    case kGetBoardAssembly:
    case kGetSerialNumber:
    case kRebootModule: return {3, false};
    case kReadFpgaRevision: return {7, false};
    case kBeginCncAppUpdate: return {5, false};
    case kBeginFpgaUpdate: return {13, false};
    case kReadDataChunk: return {5, false};
    case kBeginBlockWrite:
    case kBeginBlockRead: return {7, false};
    case kSetReleaseVersion: return {5, false};
    case kSetModuleName:
    case kSetSerialNumber: return {11, false};
    case kSetBoardAssembly: return {12, false};
    case kReadDeviceMemory: return {10, false};
    case kSetModuleType: return {4, false};
    case kBeginLutUpdate: return {18, false};
    case kReadLutRevision: return {10, false};
    case kWriteConfigHeader: return {4, true};
    case kWriteDataChunk: return {5, true};
    case kWriteDeviceMemory: return {10, true};
    default: return {0, false};
    }
}

bool IsCommand(uint8_t code)
{
    return ShapeOf(code).length != 0;
}

bool HeaderPlausible(uint8_t code, int length)
{
    const RequestShape shape = ShapeOf(code);
    if (shape.length == 0)
        return false;
    return shape.variable ? length >= shape.length : length == shape.length;
}

// The cast keeps bytes of 0x80 and above positive where char is signed. None of the three readers
// checks the index, so i and the bytes it reads after it must lie inside b.
uint8_t U8(const QByteArray& b, int i) { return static_cast<uint8_t>(b[i]); }
uint16_t U16(const QByteArray& b, int i) { return static_cast<uint16_t>(U8(b, i) << 8 | U8(b, i + 1)); }
uint32_t U32(const QByteArray& b, int i)
{
    return static_cast<uint32_t>(U8(b, i)) << 24 | static_cast<uint32_t>(U8(b, i + 1)) << 16
        | static_cast<uint32_t>(U8(b, i + 2)) << 8 | U8(b, i + 3);
}

// Needs at least the bytes ShapeOf demands, since the count sits in the fixed part. A chunk write
// with 01 00 in bytes 3 and 4 carries 256 bytes and must be 261 long.
bool BodyConsistent(const QByteArray& request)
{
    switch (U8(request, 0)) {
    case kWriteDataChunk: return request.size() == U16(request, 3) + 5;
    case kWriteDeviceMemory: return request.size() == U8(request, 9) + 10;
    default: return true;
    }
}

// The length counts the four header bytes, so a busy reply with its two filler bytes announces 00
// 06.
QByteArray Reply(uint8_t code, uint8_t status, const QByteArray& payload)
{
    const int length = 4 + payload.size();
    QByteArray r;
    r.reserve(length);
    r.append(static_cast<char>(code));
    r.append(static_cast<char>((length >> 8) & 0xFF));
    r.append(static_cast<char>(length & 0xFF));
    r.append(static_cast<char>(status));
    r.append(payload);
    return r;
}

QByteArray BusyReply(uint8_t replyCode)
{
    return Reply(replyCode, kStatusBusy, QByteArray(kBusyFiller, '\0'));
}

QByteArray RejectedReply()
{
    return Reply(kReplyRejected, kStatusRejected);
}

}
