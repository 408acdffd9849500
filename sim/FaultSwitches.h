#pragma once

// The fault switches of a module: what they are and which of them a request
// meets.

#include <optional>
#include <vector>

namespace calyxsim
{

// A fault switch. Faults are matched against every complete request in the
// order they were set; several may apply to one request.
struct Fault
{
    enum class Kind
    {
        Busy,             // `value` busy replies right before the reply
        Status,           // reply with status `value` and no payload; the request has no effect
        Reject,           // reply code 0xFF; the request has no effect
        BadLength,        // the reply's length field is off by `value`
        Silence,          // no reply at all; the request has no effect
        UnplugAfterChunk, // vanish, without replying, when chunk `value` of a transfer arrives
        FailFpgaChunk,    // answer chunk `value` of an FPGA image transfer with `status`; the transfer is dropped
        ShortRead,        // chunk read replies carry at most `value` bytes (0: half of what was asked)
        Trickle,          // replies leave at 1/`value` of the 38400 baud line rate
    };

    Kind kind = Kind::Busy;
    int code = -1;     // command code it applies to; -1: every code
    int nth = 0;       // 0: every matching request; k > 0: only the k-th one after the fault was set
    int value = 0;
    int replugMs = -1; // UnplugAfterChunk: reappear after this delay; -1: stay away until plugged
    int status = 0;    // FailFpgaChunk: the status byte of the failing chunk's reply

    int seen = 0;      // matching requests so far
    bool spent = false;

    static Fault Busy(int count, int code = -1, int nth = 0) { return Make(Kind::Busy, code, nth, count); }
    static Fault Status(int status, int code, int nth = 0) { return Make(Kind::Status, code, nth, status); }
    static Fault Reject(int code, int nth = 0) { return Make(Kind::Reject, code, nth, 0); }
    static Fault BadLength(int code, int nth = 0, int delta = 1) { return Make(Kind::BadLength, code, nth, delta); }
    static Fault Silence(int code = -1, int nth = 0) { return Make(Kind::Silence, code, nth, 0); }
    static Fault UnplugAfterChunk(int chunk, int replugMs = -1)
    {
        Fault f = Make(Kind::UnplugAfterChunk, -1, 0, chunk);
        f.replugMs = replugMs;
        return f;
    }
    static Fault ShortRead(int maxBytes = 0) { return Make(Kind::ShortRead, 0x89, 0, maxBytes); }
    // A flash write that fails: the module answers an FPGA image's chunk with
    // an FPGA error status (0xFA, 0xF9 or 0xF8). nth counts the FPGA transfers
    // that reach that chunk (0: every one).
    static Fault FailFpgaChunk(int chunk, int status = kBadFpgaWriteStatus, int nth = 0)
    {
        Fault f = Make(Kind::FailFpgaChunk, -1, nth, chunk);
        f.status = status;
        return f;
    }
    static constexpr int kBadFpgaWriteStatus = 0xFA;
    static Fault Trickle(int divisor, int code = -1, int nth = 0) { return Make(Kind::Trickle, code, nth, divisor); }

private:
    static Fault Make(Kind kind, int code, int nth, int value)
    {
        Fault f;
        f.kind = kind;
        f.code = code;
        f.nth = nth;
        f.value = value;
        return f;
    }
};

// What the faults a request meets do to its answer.
struct FaultEffects
{
    int busy = 0;        // busy replies before the answer
    int lengthDelta = 0; // added to the reply's length field
    int slowdown = 1;    // line time of a reply byte in byte times
    bool silence = false;
    bool reject = false;
    std::optional<int> status;    // answer with this status and no payload
    std::optional<int> shortRead; // chunk read limit (0: half of what was asked)
};

class FaultSwitches
{
public:
    void Add(const Fault& fault) { mFaults.push_back(fault); }
    void Clear() { mFaults.clear(); }

    // The faults a complete request with this code meets (counts it for them).
    FaultEffects Meet(int code);
    // The unplug fault due when chunk `chunks` of a transfer has arrived;
    // spends it and returns its reappearance delay.
    std::optional<int> TakeUnplug(int chunks);
    // The failure due for chunk `chunk` of an FPGA image transfer; returns
    // the status of the failing reply.
    std::optional<int> TakeFpgaChunkFailure(int chunk);

private:
    std::vector<Fault> mFaults;
};

}
