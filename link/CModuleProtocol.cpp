/*
 * Speaks the module's request and reply protocol over a serial link. A request is a code byte, a
 * 16-bit big-endian length covering the whole frame, and a payload; its reply has the code plus
 * kReplyOffset, a length and a status byte. Simple commands go through Exchange, which sends,
 * waits out busy replies and checks the length. Transfers start with BeginTransfer, whose reply
 * gives the chunk size, then move chunks one at a time and close with EndTransfer. Buffers,
 * progress counters and the busy limit are members shared by all calls, so one call must finish
 * before another starts.
 */
#include "link/CModuleProtocol.h"

#include "link/CProgressIF.h"
#include "link/CSerialIF.h"
#include "link/Log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <new>

namespace
{

// The high byte goes first, so 0x1234 becomes 0x12 0x34. Bits above the lower 16 are dropped,
// which is why callers with variable sizes check them beforehand.
void Put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>((value >> 16) & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

unsigned Get16(const unsigned char* p)
{
    return (static_cast<unsigned>(p[0]) << 8) | p[1];
}

// Covers the statuses left after ReadReplyHeader has dealt with ok and busy. 0xFD, 0xFE and 0xFF
// map to results that the host side also produces, so a caller cannot tell a timeout reported by
// the module from a silent line.
int StatusResult(uint8_t status)
{
    switch (status) {
    case 0xF8: return CModuleProtocol::kModuleErrorF8;
    case 0xF9: return CModuleProtocol::kModuleErrorF9;
    case 0xFA: return CModuleProtocol::kModuleErrorFA;
    case 0xFB: return CModuleProtocol::kModuleErrorFB;
    case 0xFC: return CModuleProtocol::kModuleErrorFC;
    case 0xFD: return CModuleProtocol::kBadLength;
    case 0xFE: return CModuleProtocol::kTimeout;
    case 0xFF: return CModuleProtocol::kRejected;
    default: return CModuleProtocol::kUnknownStatus;
    }
}

// Rounds up: 1000 bytes in chunks of 256 give 1255 / 256 = 4, and a size of 0 gives 0. The sum is
// made in 64 bits so that a size near 4 GiB does not wrap. chunkSize must not be 0, which
// ReadChunkSize ensures.
uint32_t ChunkCount(uint32_t size, unsigned chunkSize)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(size) + chunkSize - 1) / chunkSize);
}

}

CModuleProtocol::CModuleProtocol(CSerialIF* serial, CProgressIF* progress)
    : mSerial(serial)
    , mProgress(progress)
{
    // An empty clock selects the default one, so mClock can be called from the start.
    SetClock(Clock());
    mRequest.reserve(64);
}

// An empty function brings back the default. That is the steady clock, because a change of the
// system time must not shorten or stretch the busy limit.
void CModuleProtocol::SetClock(Clock clock)
{
    if (clock) {
        mClock = std::move(clock);
        return;
    }
    mClock = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
    };
}

void CModuleProtocol::Purge()
{
    mSerial->Purge();
}

// Common exit for failures. The purge discards what is left of the reply, so that the next command
// does not take it for a header. The result is handed back so that callers can return it directly.
int CModuleProtocol::Fail(uint8_t code, int result)
{
    qCDebug(lcProtocol, "purge after command 0x%02X failed with %d", code, result);
    mRecorder.Failed(result);
    Purge();
    return result;
}

// Returns the number of bytes that arrived; callers treat fewer than count as a timeout. A partial
// read is recorded too.
int CModuleProtocol::ReadBytes(void* buffer, int count)
{
    const int got = mSerial->Read(buffer, count);
    mRecorder.Reply(buffer, got);
    if (lcProtocol().isDebugEnabled()) {
        // QByteArray takes a negative size as a request to search for a terminating zero, so the
        // count is clamped to 0 first.
        QByteArray line = "<- " + QByteArray(static_cast<const char*>(buffer), std::max(got, 0)).toHex(' ');
        if (got < count)
            line += " (" + QByteArray::number(got) + " of " + QByteArray::number(count) + " bytes)";
        qCDebug(lcProtocol, "%s", line.constData());
    }
    return got;
}

void CModuleProtocol::WriteBytes(const uint8_t* bytes, int count)
{
    if (lcProtocol().isDebugEnabled()) {
        const QByteArray line =
            "-> " + QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), count).toHex(' ');
        qCDebug(lcProtocol, "%s", line.constData());
    }
    // Recorded before the write, so that the request stands ahead of its reply in the recording.
    mRecorder.Request(mSerial->OpenPort(), bytes, count);
    mSerial->Write(bytes, count);
}

// ---------------------------------------------------------------------------
// Progress

void CModuleProtocol::ReportProgress()
{
    if (!mProgress)
        return;
    // Busy ticks count on both sides of the fraction, so waiting moves the bar without completing
    // it. With 10 ticks and 30 of 90 steps done the fraction is 40 / 100 = 0.4.
    const uint32_t denominator = mBusyTicks + mStepsTotal;
    double fraction = denominator == 0 ? 0.0 : double(mBusyTicks + mStepsDone) / double(denominator);
    // Steps beyond the total (a block write after a short firmware transfer)
    // do not run past completion.
    fraction = std::clamp(fraction, 0.0, 1.0);
    mProgress->SetProgress(static_cast<float>(fraction));
}

// Starts a new transfer's progress at 0. The provisional total is set last, so that busy replies
// to the begin request can move the bar before the chunk size, and with it the real total, is
// known.
void CModuleProtocol::ResetProgress()
{
    mBusyTicks = 0;
    mStepsDone = 0;
    mStepsTotal = 0;
    if (mProgress)
        mProgress->SetProgress(0.0f);
    mStepsTotal = kProvisionalSteps;
}

// Scales the busy ticks along with the total so that the bar does not jump when the real total
// arrives. With no steps done, 20 ticks of a total of 100 become 10 ticks of 50, and 20 / 120
// equals 10 / 60. The test for 0 avoids a division by zero.
void CModuleProtocol::SetProgressTotal(unsigned n)
{
    if (mStepsTotal != 0)
        mBusyTicks = static_cast<uint32_t>(double(mBusyTicks) * double(n) / double(mStepsTotal));
    mStepsTotal = n;
}

void CModuleProtocol::StepProgress()
{
    ++mStepsDone;
    ReportProgress();
}

// ---------------------------------------------------------------------------
// Framing and the reply reader

void CModuleProtocol::SendRequest(uint8_t code, const uint8_t* payload, int payloadSize)
{
    mRequest.clear();
    mRequest.push_back(code);
    // The length counts the code and the length field itself: a request without payload says 3,
    // one with four payload bytes says 7.
    Put16(mRequest, static_cast<unsigned>(payloadSize + 3));
    if (payloadSize > 0)
        mRequest.insert(mRequest.end(), payload, payload + payloadSize);
    WriteBytes(mRequest.data(), static_cast<int>(mRequest.size()));
}

// Reads past the rest of a reply whose four header bytes are already consumed. The length must be
// at least 4, or the subtraction wraps; the caller checks this. Failed memory allocation and a
// short read both give false.
bool CModuleProtocol::SkipReplyBody(unsigned length)
{
    const unsigned rest = length - 4;
    if (rest == 0)
        return true;
    try {
        mScratch.resize(rest);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int got = mSerial->Read(mScratch.data(), static_cast<int>(rest));
    mRecorder.Reply(mScratch.data(), got);
    return got == static_cast<int>(rest);
}

// On kOk the header holds the final reply's code, length and status, and its payload is still
// unread. Every other result has gone through Fail, so the input is already purged.
int CModuleProtocol::ReadReplyHeader(unsigned char header[4], int expectedCode, StaleReplies stale)
{
    const uint8_t command = static_cast<uint8_t>(expectedCode - kReplyOffset);
    if (ReadBytes(header, 4) < 4)
        return Fail(command, kTimeout);
    int64_t busySince = 0;
    bool busy = false;
    for (;;) {
        // Tested before the code comparison, which would otherwise report a rejection as a wrong
        // reply.
        if (header[0] == kRejectCode)
            return Fail(command, kRejected);
        if (header[0] != expectedCode) {
            // A module answers requests in order: a reply to another request
            // is one an earlier run left unread (that run died while the
            // module was still finishing it), and ours follows it.
            const bool replyCode = header[0] >= kGetProtocolVersion + kReplyOffset
                && header[0] <= kReadLutRevision + kReplyOffset;
            const unsigned length = Get16(header + 1);
            if (stale == StaleReplies::Refuse || !replyCode || length < 4)
                return Fail(command, kWrongReply);
            // The clock starts at the first stale or busy reply and is not restarted, so both
            // kinds share one time limit and a steady stream of them still ends.
            if (!busy) {
                busy = true;
                busySince = mClock();
            }
            qCDebug(lcProtocol, "stale reply 0x%02X of %u bytes skipped", header[0], length);
            if (!SkipReplyBody(length))
                return Fail(command, kTimeout);
            if (mClock() - busySince > BusyTimeLimitMs())
                return Fail(command, kStayedBusy);
            if (ReadBytes(header, 4) < 4)
                return Fail(command, kTimeout);
            continue;
        }
        const uint8_t status = header[3];
        if (status == kStatusOk)
            return kOk;
        if (status != kStatusBusy)
            return Fail(command, StatusResult(status));

        // A busy reply shorter than its own header cannot be skipped: its
        // filler length would wrap to almost 64 KiB.
        const unsigned length = Get16(header + 1);
        if (length < 4)
            return Fail(command, kBadLength);
        if (!busy) {
            busy = true;
            busySince = mClock();
        }
        const unsigned filler = length - 4;
        if (filler != 0) {
            try {
                mScratch.resize(filler);
                const int got = mSerial->Read(mScratch.data(), static_cast<int>(filler));
                mRecorder.Reply(mScratch.data(), got);
                qCDebug(lcProtocol, "<- busy, %u filler bytes", filler);
            } catch (const std::bad_alloc&) {
                // Filler stays unread; the next header read resynchronises or fails.
            }
        }
        // Each busy reply nudges the bar: with a total of 100 and nothing done, the first one
        // gives 2 / 102.
        mBusyTicks += 2;
        ReportProgress();
        // The limit is looked at after each busy reply, not during a read, so a module that falls
        // silent ends in the timeout below instead. FirmwareTransfer raises the limit for its own
        // duration.
        if (mClock() - busySince > BusyTimeLimitMs()) {
            qCDebug(lcProtocol, "busy for more than %lld ms", static_cast<long long>(BusyTimeLimitMs()));
            return Fail(command, kStayedBusy);
        }
        if (ReadBytes(header, 4) < 4)
            return Fail(command, kTimeout);
    }
}

// An empty path stands for no open port. mTransferLeftOpen uses the same empty value for no
// transfer to end.
QString CModuleProtocol::OpenPortPath() const
{
    return mSerial && mSerial->IsOpen() ? mSerial->PortPath(mSerial->OpenPort()) : QString();
}

// Runs ahead of each request and closes a firmware transfer that broke off on this port. End and
// chunk requests belong to a transfer themselves and are let through; without that test the
// Exchange below would also come back here for its own end request.
void CModuleProtocol::EndTransferLeftOpen(uint8_t code)
{
    if (mTransferLeftOpen.isEmpty() || code == kEndTransfer || code == kWriteDataChunk)
        return;
    // Another device on another port is not sent it.
    if (OpenPortPath() != mTransferLeftOpen)
        return;
    // Cleared before the exchange, so this end request is sent once whatever the answer, and its
    // failure does not stop the caller's request.
    mTransferLeftOpen.clear();
    const int ended = Exchange(kEndTransfer, nullptr, 0, PurgeFirst::Yes, LengthRule::Any, 0, nullptr, 0);
    qCDebug(lcProtocol) << "transfer left open ended before request" << Qt::hex << code << ":" << Qt::dec << ended;
}

// Runs one command from request to reply. A transfer left open is ended first, since that exchange
// has replies of its own, and the optional purge then clears the line for this request. Of the
// reply's payload only replySize bytes are read; ReadDeviceMemory relies on the rest staying on
// the line. A failed read may leave reply partly written, so commands pass a local buffer and copy
// it on success.
int CModuleProtocol::Exchange(uint8_t code, const uint8_t* payload, int payloadSize, PurgeFirst purge,
                              LengthRule rule, int expectedLength, uint8_t* reply, int replySize,
                              StaleReplies stale)
{
    EndTransferLeftOpen(code);
    if (purge == PurgeFirst::Yes)
        Purge();
    SendRequest(code, payload, payloadSize);

    unsigned char header[4];
    const int result = ReadReplyHeader(header, code + kReplyOffset, stale);
    if (result != kOk) {
        Purge();
        return result;
    }
    // The length includes the four header bytes, so a command with one payload byte expects 5.
    // With LengthRule::Any the expected length is ignored.
    const int length = static_cast<int>(Get16(header + 1));
    if ((rule == LengthRule::Exact && length != expectedLength)
        || (rule == LengthRule::AtLeast && length < expectedLength))
        return Fail(code, kBadLength);
    if (replySize > 0 && ReadBytes(reply, replySize) < replySize)
        return Fail(code, kTimeout);
    return kOk;
}

// ---------------------------------------------------------------------------
// Commands

int CModuleProtocol::GetProtocolVersion(unsigned char& version)
{
    // The first request on a port that an earlier run left may meet the end
    // of what that run asked: whole replies to it are read past, and a reply
    // the purge cut in two is purged and the question asked once more. A
    // silent port times out once, as before.
    uint8_t reply[1];
    int result = Exchange(kGetProtocolVersion, nullptr, 0, PurgeFirst::Yes, LengthRule::Exact, 5, reply, 1,
                          StaleReplies::Skip);
    if (result == kWrongReply)
        result = Exchange(kGetProtocolVersion, nullptr, 0, PurgeFirst::Yes, LengthRule::Exact, 5, reply, 1,
                          StaleReplies::Skip);
    // The caller's variable is set on success alone, a rule the other getters here follow too.
    if (result == kOk)
        version = reply[0];
    return result;
}

int CModuleProtocol::GetModuleStatus(ModuleStatus& status)
{
    uint8_t reply[5];
    const int result = Exchange(kGetModuleStatus, nullptr, 0, PurgeFirst::No, LengthRule::Exact, 9, reply, 5);
    if (result != kOk)
        return result;
    status.mSafeBootMajor = reply[0];
    status.mSafeBootMinor = reply[1];
    status.mCncAppMajor = reply[2];
    status.mCncAppMinor = reply[3];
    // The last byte packs two values: the top bit is the flag and the low seven bits are the run
    // state, so 0x81 gives flag 1 and run state 1.
    status.mStatusFlag = (reply[4] >> 7) & 1;
    status.mRunState = reply[4] & 0x7F;
    return kOk;
}

int CModuleProtocol::WriteConfigHeader(const QByteArray& image)
{
    // The length field would wrap: refuse the image instead of sending a damaged one.
    if (image.size() > kMaxRequestPayload) {
        qCDebug(lcProtocol) << "configuration header of" << image.size() << "bytes does not fit a request";
        return kImageTooLarge;
    }
    return Exchange(kWriteConfigHeader, reinterpret_cast<const uint8_t*>(image.constData()),
                    static_cast<int>(image.size()), PurgeFirst::No, LengthRule::Any, 0, nullptr, 0);
}

int CModuleProtocol::GetModuleType(int& type)
{
    uint8_t reply[1];
    const int result = Exchange(kGetModuleType, nullptr, 0, PurgeFirst::Yes, LengthRule::Exact, 5, reply, 1);
    // 0xFF is reported as 0, so callers see 0 to 254.
    if (result == kOk)
        type = reply[0] == 0xFF ? 0 : reply[0];
    return result;
}

int CModuleProtocol::SetModuleType(int type)
{
    const uint8_t payload[1] = {static_cast<uint8_t>(type & 0xFF)};
    return Exchange(kSetModuleType, payload, 1, PurgeFirst::Yes, LengthRule::Exact, 4, nullptr, 0);
}

int CModuleProtocol::ReadFpgaRevision(int interface, int device, unsigned registerAddress, unsigned char& major,
                                      unsigned char& minor)
{
    // The register address travels as 16 bits, and higher bits are dropped. ReadLutRevision sends
    // its address as 32 bits.
    const uint8_t payload[4] = {static_cast<uint8_t>(interface & 0xFF), static_cast<uint8_t>(device & 0xFF),
                                static_cast<uint8_t>((registerAddress >> 8) & 0xFF),
                                static_cast<uint8_t>(registerAddress & 0xFF)};
    uint8_t reply[2];
    const int result = Exchange(kReadFpgaRevision, payload, 4, PurgeFirst::Yes, LengthRule::Exact, 6, reply, 2);
    if (result == kOk) {
        major = reply[0];
        minor = reply[1];
    }
    return result;
}

int CModuleProtocol::ReadLutRevision(int interface, int device, int lutId, unsigned address, unsigned char& major,
                                     unsigned char& minor)
{
    std::vector<uint8_t> payload{static_cast<uint8_t>(interface & 0xFF), static_cast<uint8_t>(device & 0xFF),
                                 static_cast<uint8_t>(lutId & 0xFF)};
    Put32(payload, address);
    uint8_t reply[2];
    const int result = Exchange(kReadLutRevision, payload.data(), static_cast<int>(payload.size()),
                                PurgeFirst::Yes, LengthRule::Exact, 6, reply, 2);
    if (result == kOk) {
        major = reply[0];
        minor = reply[1];
    }
    return result;
}

int CModuleProtocol::GetReleaseVersion(unsigned char& major, unsigned char& minor)
{
    uint8_t reply[2];
    const int result = Exchange(kGetReleaseVersion, nullptr, 0, PurgeFirst::Yes, LengthRule::Exact, 6, reply, 2);
    if (result == kOk) {
        major = reply[0];
        minor = reply[1];
    }
    return result;
}

int CModuleProtocol::SetReleaseVersion(int major, int minor)
{
    const uint8_t payload[2] = {static_cast<uint8_t>(major & 0xFF), static_cast<uint8_t>(minor & 0xFF)};
    return Exchange(kSetReleaseVersion, payload, 2, PurgeFirst::Yes, LengthRule::Exact, 4, nullptr, 0);
}

// size is the fixed width of the field and must not exceed kBoardAssemblySize, the size of the
// local buffer. The reply must be exactly four bytes longer than the field, so an 8-byte name
// needs a length of 12.
int CModuleProtocol::GetText(uint8_t code, int size, QString& text)
{
    uint8_t reply[kBoardAssemblySize];
    const int result = Exchange(code, nullptr, 0, PurgeFirst::Yes, LengthRule::Exact, size + 4, reply, size);
    if (result != kOk)
        return result;
    int length = 0;
    // The text ends at the first zero or at the end of the field, since a text that fills the
    // field has no terminator.
    while (length < size && reply[length] != 0)
        ++length;
    text.clear();
    text = QString::fromLatin1(reinterpret_cast<const char*>(reply), length);
    return kOk;
}

// Sends the whole field every time. The array starts out zeroed, so a two-letter text in an 8-byte
// field is followed by six zeros, where GetText stops. Longer text is cut to size bytes, and size
// must not exceed kBoardAssemblySize.
int CModuleProtocol::SetText(uint8_t code, int size, const QString& text)
{
    uint8_t payload[kBoardAssemblySize] = {};
    const QByteArray utf8 = text.toUtf8();
    std::memcpy(payload, utf8.constData(), static_cast<size_t>(std::min<qsizetype>(utf8.size(), size)));
    return Exchange(code, payload, size, PurgeFirst::No, LengthRule::Exact, 4, nullptr, 0);
}

int CModuleProtocol::GetModuleName(QString& text)
{
    return GetText(kGetModuleName, kNameSize, text);
}

int CModuleProtocol::SetModuleName(const QString& text)
{
    return SetText(kSetModuleName, kNameSize, text);
}

int CModuleProtocol::GetBoardAssembly(QString& text)
{
    return GetText(kGetBoardAssembly, kBoardAssemblySize, text);
}

int CModuleProtocol::SetBoardAssembly(const QString& text)
{
    return SetText(kSetBoardAssembly, kBoardAssemblySize, text);
}

int CModuleProtocol::GetSerialNumber(QString& text)
{
    return GetText(kGetSerialNumber, kSerialNumberSize, text);
}

int CModuleProtocol::SetSerialNumber(const QString& text)
{
    return SetText(kSetSerialNumber, kSerialNumberSize, text);
}

int CModuleProtocol::WriteDeviceMemory(int interface, int device, unsigned address, const unsigned char* data,
                                       int count)
{
    // Refused without sending anything, but the input is purged as it is after a failed exchange.
    if (interface > 3) {
        Purge();
        return kBadInterface;
    }
    // The count travels in one byte, so callers must keep it to 255 or less: 256 would be sent as
    // 0. With a count of 0, data is not touched and may be null.
    const int n = count & 0xFF;
    std::vector<uint8_t> payload{static_cast<uint8_t>(interface & 0xFF), static_cast<uint8_t>(device & 0xFF)};
    Put32(payload, address);
    payload.push_back(static_cast<uint8_t>(n));
    if (n > 0)
        payload.insert(payload.end(), data, data + n);
    return Exchange(kWriteDeviceMemory, payload.data(), static_cast<int>(payload.size()), PurgeFirst::Yes,
                    LengthRule::Any, 0, nullptr, 0);
}

int CModuleProtocol::ReadDeviceMemory(int interface, int device, unsigned address, unsigned char* buffer, int count)
{
    if (interface > 3) {
        Purge();
        return kBadInterface;
    }
    const int n = count & 0xFF;
    std::vector<uint8_t> payload{static_cast<uint8_t>(interface & 0xFF), static_cast<uint8_t>(device & 0xFF)};
    Put32(payload, address);
    payload.push_back(static_cast<uint8_t>(n));
    uint8_t announced = 0;
    // The exchange reads just the announced count. The data bytes stay on the line until that
    // count has been compared with the requested one.
    const int result = Exchange(kReadDeviceMemory, payload.data(), static_cast<int>(payload.size()), PurgeFirst::Yes,
                                LengthRule::Any, 0, &announced, 1);
    if (result != kOk)
        return result;
    if (announced != n)
        return Fail(kReadDeviceMemory, kCountMismatch);
    // Read into a scratch buffer: the caller's buffer changes only on success.
    uint8_t bytes[256];
    if (n > 0 && ReadBytes(bytes, n) < n)
        return Fail(kReadDeviceMemory, kTimeout);
    if (n > 0)
        std::memcpy(buffer, bytes, static_cast<size_t>(n));
    return kOk;
}

int CModuleProtocol::RebootModule()
{
    return Exchange(kRebootModule, nullptr, 0, PurgeFirst::Yes, LengthRule::Any, 0, nullptr, 0);
}

// After a timeout the mark of an open firmware transfer stays, so EndTransferLeftOpen sends
// another end request ahead of the next ordinary command on that port.
int CModuleProtocol::EndTransfer()
{
    const int result = Exchange(kEndTransfer, nullptr, 0, PurgeFirst::No, LengthRule::Any, 0, nullptr, 0);
    // Any answer, a refusal too, means the module has left the transfer.
    if (result != kTimeout)
        mTransferLeftOpen.clear();
    return result;
}

// ---------------------------------------------------------------------------
// Transfers

int CModuleProtocol::ReadChunkSize(uint8_t code, LengthRule rule, unsigned& chunkSize)
{
    unsigned char header[4];
    const int result = ReadReplyHeader(header, code + kReplyOffset);
    if (result != kOk) {
        Purge();
        return result;
    }
    // Four header bytes and a two-byte chunk size make 6. Where a longer reply is allowed, its
    // extra bytes are discarded by the purge that WriteChunks and ReadBlock do before their first
    // chunk.
    const unsigned length = Get16(header + 1);
    if ((rule == LengthRule::Exact && length != 6) || length < 6)
        return Fail(code, kBadLength);
    unsigned char size[2];
    if (ReadBytes(size, 2) < 2)
        return Fail(code, kTimeout);
    chunkSize = Get16(size);
    // A chunk size of 0 would divide by zero in ChunkCount and leave ReadBlock asking for nothing.
    if (chunkSize == 0)
        return Fail(code, kZeroChunkSize);
    return kOk;
}

// After kOk the module is inside a transfer, and the caller has to go on with chunks of at most
// chunkSize bytes.
int CModuleProtocol::BeginTransfer(uint8_t code, const uint8_t* payload, int payloadSize, PurgeFirst purge,
                                   LengthRule rule, unsigned& chunkSize)
{
    EndTransferLeftOpen(code);
    if (purge == PurgeFirst::Yes)
        Purge();
    SendRequest(code, payload, payloadSize);
    return ReadChunkSize(code, rule, chunkSize);
}

// Sends size bytes as numbered-length chunks, each one waiting for its reply before the next. fill
// must write exactly n bytes to dest and return kOk; any other value ends the transfer and becomes
// its result. With a size of 0, fill is not called and the end request follows directly.
int CModuleProtocol::WriteChunks(uint32_t size, unsigned chunkSize,
                                 const std::function<int(unsigned char* dest, unsigned n)>& fill)
{
    Purge();
    // A chunk of more than kMaxChunkData bytes would wrap its length field;
    // nothing is sent and the module abandons the transfer.
    const unsigned largest = std::min<uint32_t>(chunkSize, size);
    if (largest > kMaxChunkData) {
        qCDebug(lcProtocol) << "chunk size" << chunkSize << "cannot be framed";
        return kUnusableChunkSize;
    }
    std::vector<uint8_t> request;
    try {
        // One buffer serves all chunks; the extra five bytes hold code, length and count.
        request.resize(largest + 5);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }

    uint32_t done = 0;
    const uint32_t chunks = ChunkCount(size, chunkSize);
    for (uint32_t k = 0; k < chunks; ++k) {
        // The last chunk takes what is left: 1000 bytes in chunks of 256 go out as 256, 256, 256
        // and 232.
        const unsigned n = std::min<uint32_t>(chunkSize, size - done);
        request[0] = kWriteDataChunk;
        // The length field covers the five leading bytes and the count field does not: 256 data
        // bytes give a length of 0x0105 and a count of 0x0100.
        request[1] = static_cast<uint8_t>(((n + 5) >> 8) & 0xFF);
        request[2] = static_cast<uint8_t>((n + 5) & 0xFF);
        request[3] = static_cast<uint8_t>((n >> 8) & 0xFF);
        request[4] = static_cast<uint8_t>(n & 0xFF);
        // Failures of the data source end the transfer without a purge or an end request.
        const int filled = fill(request.data() + 5, n);
        if (filled != kOk)
            return filled;
        WriteBytes(request.data(), static_cast<int>(n + 5));
        unsigned char header[4];
        const int result = ReadReplyHeader(header, kWriteDataChunk + kReplyOffset);
        if (result != kOk) {
            Purge();
            return result;
        }
        // Counted after the module has accepted the chunk, so progress does not run ahead of the
        // transfer.
        StepProgress();
        done += n;
    }
    return EndTransfer();
}

int CModuleProtocol::WriteChunksFromMemory(const unsigned char* data, uint32_t size, unsigned chunkSize)
{
    // The offset lives outside the lambda and carries over from chunk to chunk. The chunk sizes
    // add up to size, so data must hold at least that many bytes; null is refused at the first
    // chunk.
    uint32_t offset = 0;
    return WriteChunks(size, chunkSize, [&](unsigned char* dest, unsigned n) {
        if (!data)
            return int(kCopyInvalid);
        std::memcpy(dest, data + offset, n);
        offset += n;
        return int(kOk);
    });
}

// Reads from the stream's current position, so the caller must have placed it at the start of the
// image.
int CModuleProtocol::WriteChunksFromStream(std::istream& stream, uint32_t size, unsigned chunkSize)
{
    return WriteChunks(size, chunkSize, [&](unsigned char* dest, unsigned n) {
        stream.read(reinterpret_cast<char*>(dest), n);
        // A short read sets fail and eof together; tell it apart from a real error.
        if (stream.bad())
            return int(kStreamError);
        if (static_cast<unsigned>(stream.gcount()) < n)
            return int(kStreamShort);
        if (stream.fail())
            return int(kStreamError);
        return int(kOk);
    });
}

int CModuleProtocol::WriteBlock(int fpgaId, int blockId, const unsigned char* data, int size)
{
    // The begin request carries a 16-bit size.
    if (size < 0 || size > 0xFFFF)
        return kImageTooLarge;
    std::vector<uint8_t> payload{static_cast<uint8_t>(fpgaId & 0xFF), static_cast<uint8_t>(blockId & 0xFF)};
    Put16(payload, static_cast<unsigned>(size));
    unsigned chunkSize = 0;
    const int result = BeginTransfer(kBeginBlockWrite, payload.data(), 4, PurgeFirst::Yes, LengthRule::Exact, chunkSize);
    if (result != kOk)
        return result;
    return WriteChunksFromMemory(data, static_cast<uint32_t>(size), chunkSize);
}

// buffer must hold size bytes. It is filled as chunks arrive, so after a failure it may contain
// part of the block, unlike the buffer of ReadDeviceMemory.
int CModuleProtocol::ReadBlock(int fpgaId, int blockId, unsigned char* buffer, int size)
{
    if (size < 0 || size > 0xFFFF)
        return kImageTooLarge;
    std::vector<uint8_t> payload{static_cast<uint8_t>(fpgaId & 0xFF), static_cast<uint8_t>(blockId & 0xFF)};
    Put16(payload, static_cast<unsigned>(size));
    unsigned chunkSize = 0;
    int result = BeginTransfer(kBeginBlockRead, payload.data(), 4, PurgeFirst::No, LengthRule::AtLeast, chunkSize);
    if (result != kOk)
        return result;

    Purge();
    uint32_t remaining = static_cast<uint32_t>(size);
    uint32_t done = 0;
    int emptyReplies = 0;
    while (remaining > 0) {
        // Asks for a full chunk or for what is left. The module may answer with fewer bytes, and
        // the next round asks for the rest.
        const unsigned n = std::min<uint32_t>(chunkSize, remaining);
        const uint8_t want[2] = {static_cast<uint8_t>((n >> 8) & 0xFF), static_cast<uint8_t>(n & 0xFF)};
        SendRequest(kReadDataChunk, want, 2);
        unsigned char header[4];
        result = ReadReplyHeader(header, kReadDataChunk + kReplyOffset);
        if (result != kOk) {
            Purge();
            return result;
        }
        unsigned char countBytes[2];
        if (ReadBytes(countBytes, 2) < 2)
            return Fail(kReadDataChunk, kTimeout);
        const unsigned m = Get16(countBytes);
        // Checked before any data is read, because the bytes go straight into the caller's buffer:
        // with 10 bytes remaining, a count of 12 would write past its end.
        if (m > remaining)
            return Fail(kReadDataChunk, kChunkOverrun);
        if (m == 0) {
            // Counts empty replies in a row and starts again after each one with data, so a module
            // that keeps answering with nothing cannot hold the loop forever.
            if (++emptyReplies >= kMaxEmptyChunkReplies)
                return Fail(kReadDataChunk, kTimeout);
            continue;
        }
        emptyReplies = 0;
        if (ReadBytes(buffer + done, static_cast<int>(m)) < static_cast<int>(m))
            return Fail(kReadDataChunk, kTimeout);
        done += m;
        remaining -= m;
    }
    return EndTransfer();
}

int CModuleProtocol::UpdateCncApp(std::istream& stream, long long size)
{
    // The begin request carries a 16-bit size: a larger image cannot be sent whole.
    if (size < 0 || size > 0xFFFF) {
        qCDebug(lcProtocol) << "application image of" << size << "bytes does not fit the transfer";
        return kImageTooLarge;
    }
    std::vector<uint8_t> payload;
    // The size is the whole payload. For the step total, 100 chunks give 105 steps and fewer than
    // 20 add none; the extra steps leave the bar short of its end while the end request is being
    // answered.
    Put16(payload, static_cast<unsigned>(size));
    // The end-of-transfer phase of the application takes longer: one extra step per 20 chunks.
    return FirmwareTransfer(kBeginCncAppUpdate, payload, PurgeFirst::No, stream, static_cast<uint32_t>(size),
                            [](uint32_t chunks) { return chunks + chunks / 20; });
}

// Common path of the three firmware updates. steps turns the number of chunks into the progress
// total, which can be done only once the begin reply has given the chunk size.
int CModuleProtocol::FirmwareTransfer(uint8_t code, const std::vector<uint8_t>& payload, PurgeFirst purge,
                                      std::istream& stream, uint32_t size,
                                      const std::function<uint32_t(uint32_t chunks)>& steps)
{
    // Erasing flash before the image and committing it after may take minutes.
    struct LongBusy
    {
        // Refers to the member itself, so the destructor puts the short limit back on every way
        // out, early returns included.
        int64_t& limit;
        ~LongBusy() { limit = kShortBusyTimeLimitMs; }
    } longBusy{mBusyLimitMs};
    mBusyLimitMs = kBusyTimeLimitMs;
    // Comes before the begin request, whose busy replies already report progress.
    ResetProgress();
    unsigned chunkSize = 0;
    const int result = BeginTransfer(code, payload.data(), static_cast<int>(payload.size()), purge,
                                     LengthRule::AtLeast, chunkSize);
    if (result != kOk)
        return result;
    SetProgressTotal(steps(ChunkCount(size, chunkSize)));
    // Marked once the module has accepted the begin request and before the first chunk, so a
    // failure anywhere in between, such as a short stream, leaves the mark for the next command to
    // act on. The port's path is kept so that the end request goes to the same port.
    mTransferLeftOpen = OpenPortPath();
    const int written = WriteChunksFromStream(stream, size, chunkSize);
    if (written == kOk)
        mTransferLeftOpen.clear();
    return written;
}

// The payload is ten bytes: interface, device, then start address and size with four bytes each.
int CModuleProtocol::UpdateFpga(int interface, int device, unsigned startAddress, std::istream& stream, unsigned size)
{
    std::vector<uint8_t> payload{static_cast<uint8_t>(interface & 0xFF), static_cast<uint8_t>(device & 0xFF)};
    Put32(payload, startAddress);
    Put32(payload, size);
    return FirmwareTransfer(kBeginFpgaUpdate, payload, PurgeFirst::Yes, stream, size, [](uint32_t chunks) { return chunks; });
}

int CModuleProtocol::UpdateLut(int interface, int device, int lutDevice, unsigned lutRegisterAddress,
                               unsigned tableStart, std::istream& stream, unsigned size)
{
    std::vector<uint8_t> payload{static_cast<uint8_t>(interface & 0xFF), static_cast<uint8_t>(device & 0xFF),
                                 static_cast<uint8_t>(lutDevice & 0xFF)};
    // The order on the wire differs from the parameter list: table start and size come first and
    // the register address last, making 15 bytes with the three leading ones.
    Put32(payload, tableStart);
    Put32(payload, size);
    Put32(payload, lutRegisterAddress);
    return FirmwareTransfer(kBeginLutUpdate, payload, PurgeFirst::Yes, stream, size, [](uint32_t chunks) { return chunks; });
}
