// Fuzzes the block and firmware transfers against the module's side of the
// line: begin reply, chunk replies (busy replies among them) and the
// end-of-transfer reply, with a short image chosen by the argument bytes.
#include "FuzzSupport.h"
#include "ProtocolOps.h"

#include "link/CProgressIF.h"

namespace
{
using fuzzsupport::Check;
using P = CModuleProtocol;

// Checks each fraction at the moment it is reported, so a bad value in the middle of a transfer is
// caught even if a later one is in range.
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
    // The casts stop a byte such as 0x80 from being sign-extended where char is signed. The bytes
    // 0x01 0x02 give 258.
    return (unsigned(uint8_t(b[i])) << 8) | uint8_t(b[i + 1]);
}

// These results can end a transfer without a purge, so the drained-input check does not apply to
// them. kUnusableChunkSize is not listed because WriteChunks purges before it returns that code.
bool IsLocalFailure(int result)
{
    switch (result) {
    case P::kNoMemory:
    case P::kStreamError:
    case P::kStreamShort:
    case P::kCopyInvalid:
    case P::kCopyRange:
    case P::kImageTooLarge:
        return true;
    default:
        return false;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzzline::Arguments args(data, size);
    const int op = args.Operation() % fuzzops::kTransferCount;

    FakeSerial serial;
    serial.Open(1);
    fuzzline::Script(serial, data, size);
    CheckedProgress progress;
    P protocol(&serial, &progress);
    protocol.SetClock([&serial] { return serial.NowMs(); });

    const std::string image = fuzzops::Image(args);
    std::string readBack;
    const int result = fuzzops::RunTransfer(protocol, args, image, readBack);
    Check(fuzzops::IsProtocolResult(result), "result is 0 or a protocol result");
    Check(result != P::kImageTooLarge, "short images always fit");

    // Every request is framed correctly; chunks carry the image in order.
    QByteArray sent;
    int ends = 0;
    for (int i = 0; i < serial.mWrites.size(); ++i) {
        const QByteArray& w = serial.mWrites[i];
        Check(w.size() >= 3 && int(Get16(w, 1)) == w.size(), "request length field matches its size");
        const uint8_t code = uint8_t(w[0]);
        Check(i == 0 || code == 0x88 || code == 0x89 || code == 0x8A, "only chunks and the end follow the begin");
        if (code == 0x88) {
            const unsigned n = Get16(w, 3);
            // Code, length and count take five bytes ahead of the data, so 10 data bytes make a
            // 15-byte request.
            Check(n > 0 && int(n) + 5 == w.size(), "chunk count matches its data");
            sent += w.mid(5);
        }
        if (code == 0x8A) {
            ++ends;
            Check(i == serial.mWrites.size() - 1, "the end request is the last one");
        }
    }
    // A prefix is enough here because a failed transfer stops partway; the full size is checked
    // below for success.
    Check(QByteArray::fromStdString(image).startsWith(sent), "chunks carry the image in order");

    if (result == 0) {
        Check(ends == 1, "a transfer ends with one end request");
        if (op == fuzzops::kReadBlock)
            Check(readBack.size() == image.size(), "block read fills the buffer");
        else
            Check(sent.size() == qsizetype(image.size()), "every byte of the image was sent");
        // Block transfers do not set a step total, though a block write still counts its chunks as
        // steps, so the bound applies to firmware transfers.
        Check(protocol.StepsDone() <= protocol.StepsTotal() || op == fuzzops::kWriteBlock || op == fuzzops::kReadBlock,
              "firmware steps within their total");
    } else if (!IsLocalFailure(result)) {
        Check(serial.PendingInput() == 0, "a reply failure drains the input");
    }
    return 0;
}
