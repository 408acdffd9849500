// Fuzzes every command of the protocol against the module's side of the
// line: the first input byte chooses the command, the next ones its
// arguments, the rest are the module's replies (FuzzLine.h).
#include "FuzzSupport.h"
#include "ProtocolOps.h"

#include "link/CProgressIF.h"

namespace
{
using fuzzsupport::Check;
using P = CModuleProtocol;

struct CheckedProgress : CProgressIF
{
    void SetProgress(float fraction) override
    {
        Check(fraction >= 0.0f && fraction <= 1.0f, "progress fraction within 0..1");
        last = fraction;
    }
    float GetProgress() const override { return last; }
    float last = 0;
};

unsigned Get16(const QByteArray& b, int i)
{
    return (unsigned(uint8_t(b[i])) << 8) | uint8_t(b[i + 1]);
}

// How far a correct reader may read into a reply: past every busy reply of
// the right command, then the final reply's header and what its length field
// (or, where the length is not examined, the command's own count) announces.
long long ReadBound(const QByteArray& reply, int replyCode, int fixedPayload, int countedPayload)
{
    long long pos = 0;
    const long long available = reply.size();
    for (;;) {
        if (pos + 4 > available)
            return available;
        const uint8_t code = uint8_t(reply[int(pos)]);
        const unsigned length = Get16(reply, int(pos) + 1);
        const uint8_t status = uint8_t(reply[int(pos) + 3]);
        if (code == replyCode && status == P::kStatusBusy && length >= 4) {
            pos += length;
            continue;
        }
        if (code != replyCode || status != P::kStatusOk)
            return pos + 4;
        if (countedPayload >= 0)
            return pos + 4 + countedPayload;
        return pos + std::max<long long>(length, 4 + fixedPayload);
    }
}

// The fixed payload a command reads after a successful header, and the
// length field it requires (0: not examined).
struct Shape
{
    int code;
    int payload;
    int length;
};

Shape ShapeOf(int op)
{
    using namespace fuzzops;
    switch (op) {
    case kGetProtocolVersion: return {0x80, 1, 5};
    case kGetModuleStatus: return {0x81, 5, 9};
    case kWriteConfigHeader: return {0x82, 0, 0};
    case kGetModuleType: return {0x83, 1, 5};
    case kSetModuleType: return {0x9F, 0, 4};
    case kReadFpgaRevision: return {0x84, 2, 6};
    case kReadLutRevision: return {0xA2, 2, 6};
    case kGetReleaseVersion: return {0x95, 2, 6};
    case kSetReleaseVersion: return {0x96, 0, 4};
    case kGetModuleName: return {0x97, 8, 12};
    case kSetModuleName: return {0x98, 0, 4};
    case kGetBoardAssembly: return {0x99, 9, 13};
    case kSetBoardAssembly: return {0x9A, 0, 4};
    case kGetSerialNumber: return {0x9B, 8, 12};
    case kSetSerialNumber: return {0x9C, 0, 4};
    case kWriteDeviceMemory: return {0x9D, 0, 0};
    case kReadDeviceMemory: return {0x9E, 1, 0};
    case kRebootModule: return {0xA0, 0, 0};
    default: return {0x8A, 0, 0};
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzline::Arguments args(data, size);
    const int op = args.Operation() % fuzzops::kCommandCount;
    const Shape shape = ShapeOf(op);
    const QList<fuzzline::Reply> replies = fuzzline::Replies(data, size);

    FakeSerial serial;
    serial.Open(1);
    fuzzline::Script(serial, data, size);
    CheckedProgress progress;
    P protocol(&serial, &progress);
    protocol.SetClock([&serial] { return serial.NowMs(); });

    fuzzops::CommandOutputs out;
    const int result = fuzzops::RunCommand(protocol, args, out);
    Check(fuzzops::IsProtocolResult(result), "result is 0 or a protocol result");
    // The version question that opens every identification reads past whole
    // replies to other requests (left by a host that went away) and asks once
    // more after a reply cut in two; every other command asks once and reads
    // its own reply only.
    const bool rereads = op == fuzzops::kGetProtocolVersion;
    Check(serial.mWrites.size() <= (rereads ? 2u : 1u), "one request per command (two for the version question)");

    const bool sent = !serial.mWrites.isEmpty();
    for (const QByteArray& request : serial.mWrites) {
        Check(request.size() >= 3 && uint8_t(request[0]) == shape.code, "request carries the command code");
        Check(int(Get16(request, 1)) == request.size(), "request length field matches its size");
    }
    const QByteArray reply = replies.isEmpty() ? QByteArray() : replies[0].bytes;
    int counted = -1;
    if (op == fuzzops::kReadDeviceMemory)
        counted = 1 + args.Byte(6);
    if (!rereads) {
        const long long bound = ReadBound(reply, shape.code + 0x40, shape.payload, counted);
        Check(serial.mBytesRead <= bound, "nothing read past what the reply announced");
    }

    if (result == 0 && !rereads) {
        Check(sent, "success needs a request");
        // The final reply: after the busy replies, with the length the command requires.
        long long pos = 0;
        while (uint8_t(reply[int(pos) + 3]) == P::kStatusBusy)
            pos += Get16(reply, int(pos) + 1);
        const unsigned length = Get16(reply, int(pos) + 1);
        Check(shape.length == 0 || int(length) == shape.length, "reply length as the command requires");
        Check(serial.mBytesRead == pos + 4 + (counted >= 0 ? counted : shape.payload),
              "success reads exactly the reply's payload");
        Check(out.text.size() <= 9 && !out.text.contains(QChar(0)), "texts within their field, without zeros");
        Check(out.type == -77 || (out.type >= 0 && out.type <= 254), "module type 0..254");
        Check(out.status.mRunState == -1 || (out.status.mRunState >= 0 && out.status.mRunState <= 127),
              "run state 0..127");
        Check(out.status.mStatusFlag == 0 || out.status.mStatusFlag == 1, "status flag 0 or 1");
    } else if (result == 0) {
        Check(sent, "success needs a request");
    } else {
        const bool local = result == P::kBadInterface || result == P::kImageTooLarge;
        Check(local != sent, "local refusals send nothing, other failures follow a request");
        Check(serial.PendingInput() == 0, "a failure drains the input");
        Check(out.version == fuzzops::CommandOutputs::kPreset && out.major == fuzzops::CommandOutputs::kPreset
                  && out.minor == fuzzops::CommandOutputs::kPreset && out.type == -77
                  && out.text == QLatin1String("preset") && out.status.mRunState == -1,
              "outputs untouched on failure");
        if (op == fuzzops::kReadDeviceMemory) {
            for (unsigned char byte : out.memory)
                Check(byte == fuzzops::CommandOutputs::kPreset, "memory untouched on failure");
        }
    }
    return 0;
}
