#pragma once

// The module's side of the wire protocol: command codes, request shapes,
// status bytes and the framing of replies.
//
// The command numbers repeat the host's on purpose. The simulator stays
// independent of the host code, so that the tests check the host against the
// wire protocol instead of against the host's own table: a wrong number on
// either side makes them fail.

#include <QByteArray>

#include <cstdint>

namespace calyxsim
{

// Command codes.
enum : uint8_t
{
    kGetProtocolVersion = 0x80,
    kGetModuleStatus = 0x81,
    kWriteConfigHeader = 0x82,
    kGetModuleType = 0x83,
    kReadFpgaRevision = 0x84,
    kBeginCncAppUpdate = 0x86,
    kBeginFpgaUpdate = 0x87,
    kWriteDataChunk = 0x88,
    kReadDataChunk = 0x89,
    kEndTransfer = 0x8A,
    kBeginBlockWrite = 0x8B,
    kBeginBlockRead = 0x8C,
    kGetReleaseVersion = 0x95,
    kSetReleaseVersion = 0x96,
    kGetModuleName = 0x97,
    kSetModuleName = 0x98,
    kGetBoardAssembly = 0x99,
    kSetBoardAssembly = 0x9A,
    kGetSerialNumber = 0x9B,
    kSetSerialNumber = 0x9C,
    kWriteDeviceMemory = 0x9D,
    kReadDeviceMemory = 0x9E,
    kSetModuleType = 0x9F,
    kRebootModule = 0xA0,
    kBeginLutUpdate = 0xA1,
    kReadLutRevision = 0xA2,
};

// A reply's code is its request's code plus this.
constexpr uint8_t kReplyOffset = 0x40;

// Status bytes the module answers with.
constexpr uint8_t kStatusOk = 0x00;
constexpr uint8_t kStatusBusy = 0x02;
constexpr uint8_t kStatusBadArgument = 0xFD; // size, count or header out of range
constexpr uint8_t kStatusNoTarget = 0xFE;    // nothing at these coordinates, no transfer open
constexpr uint8_t kStatusRejected = 0xFF;
constexpr uint8_t kReplyRejected = 0xFF;

// Request lengths: exact for fixed requests, a lower bound (and a body check
// once complete) for the variable ones. 0: not a command of this module.
struct RequestShape
{
    int length;
    bool variable;
};

RequestShape ShapeOf(uint8_t code);
bool IsCommand(uint8_t code);
// Whether a header with this code and length field may start a request.
bool HeaderPlausible(uint8_t code, int length);
// Variable requests carry their own byte count; it must agree with the length.
bool BodyConsistent(const QByteArray& request);

// Big-endian fields of a request or reply.
uint8_t U8(const QByteArray& b, int i);
uint16_t U16(const QByteArray& b, int i);
uint32_t U32(const QByteArray& b, int i);

QByteArray Reply(uint8_t code, uint8_t status, const QByteArray& payload = QByteArray());
QByteArray BusyReply(uint8_t replyCode);
QByteArray RejectedReply();

}
