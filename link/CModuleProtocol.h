#pragma once

#include "link/ExchangeRecorder.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <istream>
#include <vector>

class CProgressIF;
class CSerialIF;

// Request/reply protocol of a module: framing, the reply reader with busy
// replies and progress accounting, every command, block and firmware transfers.
// Every operation returns a protocol result: 0 on success, negative otherwise.
// Outputs are written only on success. Not locked: one thread at a time.
class CModuleProtocol
{
public:
    // Protocol results.
    enum Result : int {
        kOk = 0,
        kUnknownStatus = -1,
        kRejected = -2,
        kTimeout = -4,
        kBadLength = -5,
        kWrongReply = -6,
        kZeroChunkSize = -7,
        // The same result for a chunk size whose chunks cannot be framed.
        kUnusableChunkSize = -7,
        kCountMismatch = -8,
        kNoMemory = -9,
        kStreamError = -10,
        kStreamShort = -11,
        kCopyInvalid = -12,
        kCopyRange = -13,
        kChunkOverrun = -14,
        kImageTooLarge = -15, // image, block or header does not fit its size or length field
        kBadInterface = -16,
        kModuleErrorFC = -17,
        kModuleErrorFB = -18,
        kModuleErrorFA = -19,
        kModuleErrorF9 = -20,
        kModuleErrorF8 = -21,
        // The module kept answering busy beyond the request's busy time limit.
        kStayedBusy = -22,
    };

    // Command codes; a reply carries the code plus 0x40, or 0xFF when rejected.
    enum Command : uint8_t {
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

    static constexpr uint8_t kReplyOffset = 0x40;
    static constexpr uint8_t kRejectCode = 0xFF;
    static constexpr uint8_t kStatusOk = 0x00;
    static constexpr uint8_t kStatusBusy = 0x02;
    static constexpr int kNameSize = 8;
    static constexpr int kSerialNumberSize = 8;
    static constexpr int kBoardAssemblySize = 9;
    static constexpr uint32_t kProvisionalSteps = 200;
    // Chunk read replies announcing 0 bytes that are tolerated in a row.
    static constexpr int kMaxEmptyChunkReplies = 16;
    // Packets carry a 16-bit total length: 3 header bytes plus at most this
    // much request payload, and 5 chunk header bytes plus at most this much data.
    static constexpr int kMaxRequestPayload = 0xFFFF - 3;
    static constexpr unsigned kMaxChunkData = 0xFFFF - 5;
    // Longest time one request may keep the reader in busy replies. The
    // slowest model's whole update is estimated at 12 minutes; no single
    // erase takes longer than that.
    static constexpr int64_t kBusyTimeLimitMs = 12 * 60 * 1000;
    // Busy time limit of every other request (status and register reads,
    // settings and identity writes, identification). Longer than the 2.5 s a
    // silent line is given for one reply header, so a module that needs a
    // little more than that and says so with busy replies still gets through;
    // short enough that a module stuck in busy replies is reported within
    // seconds instead of holding its link for minutes.
    static constexpr int64_t kShortBusyTimeLimitMs = 3000;

    // Whether a command drains stale input before it writes its request.
    enum class PurgeFirst : bool { No = false, Yes = true };

    // A monotonic clock in milliseconds; the busy time limit is measured on it.
    using Clock = std::function<int64_t()>;

    CModuleProtocol(CSerialIF* serial, CProgressIF* progress);

    // Replaces the clock (tests run on a virtual one); an empty clock restores the steady clock.
    void SetClock(Clock clock);

    // The link's recent exchanges, recorded always.
    ExchangeRecorder& Recorder() { return mRecorder; }
    const ExchangeRecorder& Recorder() const { return mRecorder; }

    // What the reply reader does with a whole reply to a request other than
    // the one it waits for.
    enum class StaleReplies : bool { Refuse = false, Skip = true };

    // Reply reader: on 0 the final reply's header is in header and its payload waits.
    // With StaleReplies::Skip, replies to other requests (a module still
    // answering what an earlier run asked) are read past within the busy time limit.
    int ReadReplyHeader(unsigned char header[4], int expectedCode, StaleReplies stale = StaleReplies::Refuse);
    // The busy time limit of the requests sent now.
    int64_t BusyTimeLimitMs() const { return mBusyCapMs > 0 ? std::min(mBusyLimitMs, mBusyCapMs) : mBusyLimitMs; }
    // Caps the busy time limit of the requests sent until it is lifted with
    // 0 (a background read that must report a stuck module quickly).
    void SetBusyTimeLimitCap(int64_t ms) { mBusyCapMs = ms; }

    // Progress accounting.
    void ResetProgress();
    void SetProgressTotal(unsigned n);
    void StepProgress();
    uint32_t BusyTicks() const { return mBusyTicks; }
    uint32_t StepsDone() const { return mStepsDone; }
    uint32_t StepsTotal() const { return mStepsTotal; }

    // The module status reply: firmware versions, status flag and what the
    // module runs (0 safe boot, 1 application).
    struct ModuleStatus
    {
        uint8_t mSafeBootMajor = 0;
        uint8_t mSafeBootMinor = 0;
        uint8_t mCncAppMajor = 0;
        uint8_t mCncAppMinor = 0;
        int mStatusFlag = 0;
        int mRunState = -1;
    };

    // Commands.
    int GetProtocolVersion(unsigned char& version);
    int GetModuleStatus(ModuleStatus& status);
    // Sends the configuration header image (the module description's bytes).
    int WriteConfigHeader(const QByteArray& image);
    int GetModuleType(int& type);
    int SetModuleType(int type);
    int ReadFpgaRevision(int interface, int device, unsigned registerAddress, unsigned char& major, unsigned char& minor);
    int ReadLutRevision(int interface, int device, int lutId, unsigned address, unsigned char& major, unsigned char& minor);
    int GetReleaseVersion(unsigned char& major, unsigned char& minor);
    int SetReleaseVersion(int major, int minor);
    int GetModuleName(QString& text);
    int SetModuleName(const QString& text);
    int GetBoardAssembly(QString& text);
    int SetBoardAssembly(const QString& text);
    int GetSerialNumber(QString& text);
    int SetSerialNumber(const QString& text);
    int WriteDeviceMemory(int interface, int device, unsigned address, const unsigned char* data, int count);
    int ReadDeviceMemory(int interface, int device, unsigned address, unsigned char* buffer, int count);
    int RebootModule();
    int EndTransfer();

    // Transfers.
    int WriteBlock(int fpgaId, int blockId, const unsigned char* data, int size);
    int ReadBlock(int fpgaId, int blockId, unsigned char* buffer, int size);
    int UpdateCncApp(std::istream& stream, long long size);
    int UpdateFpga(int interface, int device, unsigned startAddress, std::istream& stream, unsigned size);
    int UpdateLut(int interface, int device, int lutDevice, unsigned lutRegisterAddress, unsigned tableStart,
                  std::istream& stream, unsigned size);

private:
    enum class LengthRule { Any, Exact, AtLeast };

    void Purge();
    // Purges after a failure of the command code and returns result.
    int Fail(uint8_t code, int result);
    // Reads from the link; what arrives goes to the protocol trace.
    int ReadBytes(void* buffer, int count);
    void WriteBytes(const uint8_t* bytes, int count);
    void ReportProgress();
    // Ends a transfer left open on the port now open before another request.
    void EndTransferLeftOpen(uint8_t code);
    QString OpenPortPath() const;
    // Frames code and payload into mRequest and writes it in one piece.
    void SendRequest(uint8_t code, const uint8_t* payload, int payloadSize);
    // The common exchange: optional purge, request, reply header, length check,
    // fixed payload read.
    int Exchange(uint8_t code, const uint8_t* payload, int payloadSize, PurgeFirst purge, LengthRule rule,
                 int expectedLength, uint8_t* reply, int replySize, StaleReplies stale = StaleReplies::Refuse);
    // Reads and drops the rest of a reply whose header announced length bytes.
    bool SkipReplyBody(unsigned length);
    int GetText(uint8_t code, int size, QString& text);
    int SetText(uint8_t code, int size, const QString& text);
    // Reads the chunk size of a begin reply after its header.
    int ReadChunkSize(uint8_t code, LengthRule rule, unsigned& chunkSize);
    int BeginTransfer(uint8_t code, const uint8_t* payload, int payloadSize, PurgeFirst purge, LengthRule rule,
                      unsigned& chunkSize);
    // The chunk loop of every write transfer; fill puts the next n data bytes
    // at dest and returns 0 or the data source's failure.
    int WriteChunks(uint32_t size, unsigned chunkSize, const std::function<int(unsigned char* dest, unsigned n)>& fill);
    // Begin (after ResetProgress), progress total from the chunk count, chunks from the stream.
    int FirmwareTransfer(uint8_t code, const std::vector<uint8_t>& payload, PurgeFirst purge, std::istream& stream,
                         uint32_t size, const std::function<uint32_t(uint32_t chunks)>& steps);
    int WriteChunksFromMemory(const unsigned char* data, uint32_t size, unsigned chunkSize);
    int WriteChunksFromStream(std::istream& stream, uint32_t size, unsigned chunkSize);

    CSerialIF* mSerial;
    CProgressIF* mProgress;
    Clock mClock;
    // kBusyTimeLimitMs while a firmware transfer runs, else kShortBusyTimeLimitMs.
    int64_t mBusyLimitMs = kShortBusyTimeLimitMs;
    // The port of a firmware transfer that failed and whose end the module
    // did not answer: the next request on that port is preceded by the end
    // of the transfer, so that the module meets no request inside it.
    QString mTransferLeftOpen;
    int64_t mBusyCapMs = 0; // 0: no cap
    uint32_t mBusyTicks = 0;
    uint32_t mStepsDone = 0;
    uint32_t mStepsTotal = 0;
    std::vector<uint8_t> mRequest;
    std::vector<uint8_t> mScratch;
    ExchangeRecorder mRecorder;
};
