#pragma once

// The module side of the serial protocol: request framing and replies, the
// command set, block and firmware transfers, busy replies, safe-boot firmware,
// status registers and fault switches. A VirtualModule knows nothing about
// file descriptors: bytes go in with Receive(), replies come out of Advance()
// at the times the module sends them. The Simulator moves them over a pty.
// Not thread-safe by itself; the Simulator serialises every access.

#include "sim/FirmwareIndex.h"
#include "sim/Kite3dStatusRegs.h"
#include "sim/KiteStatusRegs.h"
#include "sim/ModuleState.h"
#include "sim/Moth2StatusRegs.h"
#include "sim/SimTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace calyxsim
{

class Replay;

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// What crossed a module's line: bytes from the host, bytes to the host, and
// the busy replies among the latter (each sent in full).
struct LineCounts
{
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;
    uint64_t busyReplies = 0;
};

struct ModuleOptions
{
    int port = 0;
    Model model = Model::Kite3g;
    QString stateFile;      // empty: state lives in memory only
    QString baseDir;        // installation whose catalogs identify received images
    int chunkSize = 256;    // announced in every begin reply (1..65535)
    int rebootDelayMs = 1500;
    bool throttle = false;  // model the 38400 baud line in both directions
    int eraseBusyCount = 4; // busy replies while flash is erased before a firmware begin reply
    int endBusyCount = 2;   // busy replies before the end reply of a firmware transfer
    int busyIntervalMs = 100;
    int protocolVersion = 1;
    int reappearOn = -1;    // port it comes back on after a reboot or a timed replug; -1: its own
    // Identity overrides, applied over the factory or stored state at start.
    std::optional<QString> name;
    std::optional<QString> board;
    std::optional<QString> serial;
    // Simulated input signal, "key=value" assignments of the model (see SetInput).
    QStringList input;
    // Set: the module plays this recording instead of executing requests (VirtualModuleReplay.cpp).
    std::shared_ptr<Replay> replay;
};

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

// The bytes of the last write transfer to one target.
struct ImageRecord
{
    uint32_t announced = 0; // size named by the begin request
    QByteArray data;        // bytes received so far
    int chunks = 0;
    bool complete = false;  // all bytes and the end of transfer arrived and were accepted
};

// Keys of ImageRecord targets.
namespace ImageKey
{
inline QString Application() { return QStringLiteral("app"); }
inline QString Fpga(int device) { return QStringLiteral("fpga:%1").arg(device); }
inline QString LookupTable(int fpgaDevice, int lutId) { return QStringLiteral("lut:%1:%2").arg(fpgaDevice).arg(lutId); }
inline QString Block(int fpgaId, int blockId) { return QStringLiteral("block:%1:%2").arg(fpgaId).arg(blockId); }
}

class VirtualModule
{
public:
    // Status bytes the module answers with.
    static constexpr uint8_t kStatusOk = 0x00;
    static constexpr uint8_t kStatusBusy = 0x02;
    static constexpr uint8_t kStatusBadArgument = 0xFD; // size, count or header out of range
    static constexpr uint8_t kStatusNoTarget = 0xFE;    // nothing at these coordinates, no transfer open
    static constexpr uint8_t kStatusRejected = 0xFF;
    static constexpr uint8_t kReplyRejected = 0xFF;
    // A request whose last byte is followed by this much silence before it is
    // complete is thrown away.
    static constexpr std::chrono::milliseconds kPartialRequestTimeout{500};
    // Line time of one byte at 38400 baud, 10 bits per byte.
    static constexpr std::chrono::nanoseconds kByteTime{260417};

    // What the module asks of its port after a reply has gone out.
    struct Departure
    {
        bool drain = false; // let the host read what was sent before the port goes away
        int replugMs = -1;  // come back after this delay; -1: stay away
    };

    explicit VirtualModule(const ModuleOptions& options);

    const ModuleOptions& Options() const { return mOptions; }
    ModuleOptions& MutableOptions() { return mOptions; }
    int Port() const { return mOptions.port; }

    // Power: PowerUp boots the application if flash holds one, else the safe-boot
    // firmware. PowerDown drops everything in flight.
    void PowerUp(TimePoint now);
    void PowerDown();
    bool IsPowered() const { return mPowered; }

    // Bytes from the host.
    void Receive(const char* data, int size, TimePoint now);
    // Handles every request that is complete by now and appends the bytes that
    // are due to *out. Returns when the module next needs attention
    // (TimePoint::max() when it waits for the host).
    TimePoint Advance(TimePoint now, QByteArray* out);
    // Set once a reply with a departure (reboot, unplug fault) has gone out.
    std::optional<Departure> TakeDeparture();
    // Event lines for the program's output ("image ...", "reboot ...").
    QStringList TakeEvents();

    // Observation.
    const ModuleState& State() const { return mState; }
    bool RunsApplication() const { return mRunsApplication; }
    uint64_t RequestCount(int code) const { return mCounters[static_cast<uint8_t>(code)]; }
    LineCounts Line() const { return mLine; }
    void ResetCounters()
    {
        mCounters.fill(0);
        mLine = LineCounts();
    }
    std::optional<ImageRecord> Image(const QString& key) const;
    QStringList ImageKeys() const;
    QByteArray StatusRegisters() const { return mRegisters; }
    const HardwareLayout* Layout() const;

    // Control.
    void AddFault(const Fault& fault) { mFaults.push_back(fault); }
    // Removes every fault switch; busy replies of a busy fault that have not
    // begun to go out are dropped (the module is no longer busy).
    void ClearFaults();
    const std::vector<Fault>& Faults() const { return mFaults; }
    void SetRegister(int address, uint8_t value);
    void SetMemory(uint8_t interface, uint8_t device, uint32_t address, uint8_t value);
    // Changes the simulated input signal ("key=value" assignments of the
    // model, all or none) and recomputes the status registers from it and the
    // configuration word. Registers set with SetRegister keep their value
    // until the next input or configuration change.
    bool SetInput(const QStringList& assignments, QString* error = nullptr);
    // Set when the input of the options could not be applied.
    QString InputError() const { return mInputError; }
    uint8_t Memory(uint8_t interface, uint8_t device, uint32_t address) const;
    // Changes the persistent state (and saves it when a state file is in use).
    template <typename Fn>
    void UpdateState(Fn&& fn)
    {
        const int layoutType = LayoutTypeId();
        fn(mState);
        StateChanged(layoutType);
    }
    QString SaveError() const { return mSaveError; }
    // Set when the state file exists but could not be read; the module then
    // never writes it (so a damaged file is not replaced by a factory state).
    QString LoadError() const { return mLoadError; }

private:
    enum class TransferKind
    {
        None,
        BlockWrite,
        BlockRead,
        Application,
        Fpga,
        LookupTable,
    };

    struct Transfer
    {
        TransferKind kind = TransferKind::None;
        uint8_t a = 0; // FPGA id (blocks) or FPGA device (images)
        uint8_t b = 0; // block id or lookup table id
        uint32_t size = 0;
        uint32_t done = 0; // bytes written or read so far
        int chunks = 0;
        QByteArray data;
        QString imageKey;
    };

    struct Output
    {
        TimePoint due;
        QByteArray bytes;
        int sent = 0;
        std::optional<Departure> departure;
        int slowdown = 1; // line time of a byte in units of kByteTime (above 1: a trickle)
        bool fromFault = false; // a busy reply of a busy fault
        bool busy = false;      // a busy reply (of a busy fault or of the request's own busy run)
    };

    // The outcome of one request.
    struct Plan
    {
        std::vector<std::pair<std::chrono::milliseconds, QByteArray>> busy; // busy replies and their delays
        std::chrono::milliseconds replyDelay{0};
        QByteArray reply; // empty: no reply
        std::optional<Departure> departure;
    };

    bool ParseOne(TimePoint now, TimePoint* wake);
    void Handle(const QByteArray& request, TimePoint at);
    void HandleReplay(const QByteArray& request, TimePoint at);
    Plan Execute(const QByteArray& request);
    bool AvailableInSafeBoot(uint8_t code) const;
    void Enqueue(TimePoint at, const Plan& plan, int stormBusy, int lengthDelta, uint8_t code, int slowdown);

    Plan BeginFirmware(const QByteArray& req);
    Plan BeginBlock(const QByteArray& req, bool write);
    Plan WriteChunk(const QByteArray& req);
    Plan ReadChunk(const QByteArray& req);
    Plan EndTransfer();
    bool UnplugNow(Plan* plan);
    bool FailChunkNow(Plan* plan);
    void Abandon();

    QByteArray Reply(uint8_t code, uint8_t status, const QByteArray& payload = QByteArray()) const;
    QByteArray BusyReply(uint8_t replyCode) const;
    QByteArray ChunkSizePayload() const;
    void AddBusyRun(Plan* plan, uint8_t code, int count) const;
    Version Identify(ImageKind kind, const QByteArray& image) const;

    int LayoutTypeId() const;
    void StateChanged(int previousLayoutType);
    void Persist();
    // Recomputes the registers that follow the input signal and the
    // configuration word.
    void RecomputeStatus();
    void Event(const QString& text) { mEvents.append(text); }

    ModuleOptions mOptions;
    ModuleState mState;
    bool mPowered = false;
    bool mRunsApplication = false;

    std::deque<char> mIn;
    std::deque<TimePoint> mInArrival;
    TimePoint mLineInFree{};
    TimePoint mLineOutFree{};
    std::deque<Output> mOut;
    std::optional<Departure> mDeparture;

    Transfer mTransfer;
    std::map<QString, ImageRecord> mImages;
    std::vector<Fault> mFaults;
    std::optional<int> mShortRead; // short read limit for the request at hand
    std::array<uint64_t, 256> mCounters{};
    LineCounts mLine;
    QByteArray mRegisters;
    Kite3dStatusRegs mKite3dSignals;
    std::map<std::tuple<uint8_t, uint8_t, uint32_t>, uint8_t> mMemory;
    QStringList mEvents;
    QString mSaveError;
    QString mLoadError;
    KiteInputSignal mKiteInput;
    Moth2InputSignal mMoth2Input;
    QString mInputError;
};

}
