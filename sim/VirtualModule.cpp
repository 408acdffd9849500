#include "sim/VirtualModule.h"

#include <QDebug>

#include <algorithm>

namespace calyxsim
{

namespace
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

constexpr uint8_t kReplyOffset = 0x40;
// Busy replies carry this many filler bytes.
constexpr int kBusyFiller = 2;
// Largest firmware image the flash takes.
constexpr uint32_t kMaxImageSize = 16u * 1024u * 1024u;

// Request lengths: exact for fixed requests, a lower bound (and a body check
// once complete) for the variable ones. 0: not a command of this module.
struct RequestShape
{
    int length;
    bool variable;
};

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

bool HeaderPlausible(uint8_t code, int length)
{
    const RequestShape shape = ShapeOf(code);
    if (shape.length == 0)
        return false;
    return shape.variable ? length >= shape.length : length == shape.length;
}

uint8_t U8(const QByteArray& b, int i) { return static_cast<uint8_t>(b[i]); }
uint16_t U16(const QByteArray& b, int i) { return static_cast<uint16_t>(U8(b, i) << 8 | U8(b, i + 1)); }
uint32_t U32(const QByteArray& b, int i)
{
    return static_cast<uint32_t>(U8(b, i)) << 24 | static_cast<uint32_t>(U8(b, i + 1)) << 16
        | static_cast<uint32_t>(U8(b, i + 2)) << 8 | U8(b, i + 3);
}

// Variable requests carry their own byte count; it must agree with the length.
bool BodyConsistent(const QByteArray& req)
{
    switch (U8(req, 0)) {
    case kWriteDataChunk: return req.size() == U16(req, 3) + 5;
    case kWriteDeviceMemory: return req.size() == U8(req, 9) + 10;
    default: return true;
    }
}

QByteArray VersionPayload(Version v)
{
    QByteArray p;
    p.append(static_cast<char>(v.major));
    p.append(static_cast<char>(v.minor));
    return p;
}

}

VirtualModule::VirtualModule(const ModuleOptions& options)
    : mOptions(options), mState(ModuleState::Factory(options.model))
{
    if (!mOptions.stateFile.isEmpty())
        ModuleState::Load(mOptions.stateFile, &mState, &mLoadError);
    if (mOptions.name)
        mState.name = StripField(mOptions.name->toUtf8().left(ModuleState::kNameWidth));
    if (mOptions.board)
        mState.board = StripField(mOptions.board->toUtf8().left(ModuleState::kBoardWidth));
    if (mOptions.serial)
        mState.serial = StripField(mOptions.serial->toUtf8().left(ModuleState::kSerialWidth));
    const HardwareLayout* layout = Layout();
    mRegisters = layout ? layout->StatusRegisters() : QByteArray(kStatusRegisterCount, '\0');
    if (!mOptions.input.isEmpty())
        SetInput(mOptions.input, &mInputError);
    RecomputeStatus();
    Persist();
}

const HardwareLayout* VirtualModule::Layout() const
{
    if (const HardwareLayout* board = LayoutForModel(mOptions.model))
        return board;
    // A blank module's board is the one of the module type it was given.
    return LayoutForType(mState.moduleType);
}

int VirtualModule::LayoutTypeId() const
{
    const HardwareLayout* layout = Layout();
    return layout ? layout->typeId : -1;
}

void VirtualModule::StateChanged(int previousLayoutType)
{
    if (LayoutTypeId() != previousLayoutType) {
        const HardwareLayout* layout = Layout();
        mRegisters = layout ? layout->StatusRegisters() : QByteArray(kStatusRegisterCount, '\0');
        RecomputeStatus();
    }
    Persist();
}

void VirtualModule::Persist()
{
    if (mOptions.stateFile.isEmpty() || !mLoadError.isEmpty())
        return;
    QString error;
    if (!mState.Save(mOptions.stateFile, &error)) {
        if (error != mSaveError)
            qWarning().noquote() << "calyx-sim:" << error;
        mSaveError = error;
    } else {
        mSaveError.clear();
    }
}

void VirtualModule::PowerUp(TimePoint now)
{
    PowerDown();
    mPowered = true;
    mRunsApplication = mState.HasApplication();
    mLineInFree = now;
    mLineOutFree = now;
}

void VirtualModule::PowerDown()
{
    Abandon();
    mPowered = false;
    mIn.clear();
    mInArrival.clear();
    mOut.clear();
    mDeparture.reset();
}

void VirtualModule::Receive(const char* data, int size, TimePoint now)
{
    mLine.bytesIn += static_cast<uint64_t>(std::max(0, size));
    if (!mPowered || mDeparture)
        return;
    for (int i = 0; i < size; ++i) {
        TimePoint arrival = now;
        if (mOptions.throttle) {
            arrival = std::max(now, mLineInFree) + std::chrono::duration_cast<Clock::duration>(kByteTime);
            mLineInFree = arrival;
        }
        mIn.push_back(data[i]);
        mInArrival.push_back(arrival);
    }
}

TimePoint VirtualModule::Advance(TimePoint now, QByteArray* out)
{
    TimePoint wake = TimePoint::max();
    if (!mPowered || mDeparture)
        return wake;
    for (;;) {
        while (!mOut.empty()) {
            Output& o = mOut.front();
            if (o.due > now) {
                wake = std::min(wake, o.due);
                break;
            }
            if (mOptions.throttle || o.slowdown > 1) {
                while (o.sent < o.bytes.size()) {
                    const TimePoint end = std::max(o.due, mLineOutFree)
                        + std::chrono::duration_cast<Clock::duration>(kByteTime * std::max(1, o.slowdown));
                    if (end > now) {
                        wake = std::min(wake, end);
                        break;
                    }
                    out->append(o.bytes[o.sent++]);
                    ++mLine.bytesOut;
                    mLineOutFree = end;
                }
                if (o.sent < o.bytes.size())
                    break;
            } else {
                out->append(o.bytes.mid(o.sent));
                mLine.bytesOut += static_cast<uint64_t>(o.bytes.size() - o.sent);
                o.sent = o.bytes.size();
            }
            if (o.busy)
                ++mLine.busyReplies;
            if (o.departure) {
                mDeparture = o.departure;
                mOut.clear();
                mIn.clear();
                mInArrival.clear();
                return TimePoint::max();
            }
            mOut.pop_front();
        }
        if (!mOut.empty() || !ParseOne(now, &wake))
            break;
    }
    return wake;
}

std::optional<VirtualModule::Departure> VirtualModule::TakeDeparture()
{
    std::optional<Departure> d = mDeparture;
    mDeparture.reset();
    return d;
}

QStringList VirtualModule::TakeEvents()
{
    QStringList events;
    events.swap(mEvents);
    return events;
}

bool VirtualModule::ParseOne(TimePoint now, TimePoint* wake)
{
    if (mIn.empty())
        return false;
    const auto incomplete = [&]() {
        const TimePoint giveUp = mInArrival.back() + kPartialRequestTimeout;
        if (now >= giveUp) {
            mIn.clear();
            mInArrival.clear();
        } else {
            *wake = std::min(*wake, giveUp);
        }
        return false;
    };
    if (mIn.size() < 3)
        return incomplete();
    const uint8_t code = static_cast<uint8_t>(mIn[0]);
    const int length = static_cast<uint8_t>(mIn[1]) << 8 | static_cast<uint8_t>(mIn[2]);
    if (!HeaderPlausible(code, length)) {
        // No frame boundary to trust: answer once, drop everything buffered.
        const TimePoint at = mInArrival[2];
        if (at > now) {
            *wake = std::min(*wake, at);
            return false;
        }
        const QByteArray header(&mIn[0], 1);
        mIn.clear();
        mInArrival.clear();
        Handle(header, at);
        return true;
    }
    if (static_cast<int>(mIn.size()) < length)
        return incomplete();
    const TimePoint at = mInArrival[length - 1];
    if (at > now) {
        *wake = std::min(*wake, at);
        return false;
    }
    QByteArray request;
    request.reserve(length);
    for (int i = 0; i < length; ++i)
        request.append(mIn[i]);
    mIn.erase(mIn.begin(), mIn.begin() + length);
    mInArrival.erase(mInArrival.begin(), mInArrival.begin() + length);
    if (!BodyConsistent(request)) {
        mIn.clear();
        mInArrival.clear();
        request.truncate(1); // handled as a malformed request
    }
    Handle(request, at);
    return true;
}

void VirtualModule::Handle(const QByteArray& request, TimePoint at)
{
    const uint8_t code = U8(request, 0);
    const bool malformed = request.size() < 3;
    ++mCounters[code];
    if (mOptions.replay) {
        HandleReplay(request, at);
        return;
    }

    const bool belongs = (code == kEndTransfer)
        || (code == kWriteDataChunk
            && (mTransfer.kind == TransferKind::BlockWrite || mTransfer.kind == TransferKind::Application
                || mTransfer.kind == TransferKind::Fpga || mTransfer.kind == TransferKind::LookupTable))
        || (code == kReadDataChunk && mTransfer.kind == TransferKind::BlockRead);
    if (mTransfer.kind != TransferKind::None && !belongs)
        Abandon(); // the host gave up on it

    int storm = 0;
    int lengthDelta = 0;
    int slowdown = 1;
    bool silence = false;
    bool reject = false;
    std::optional<int> status;
    mShortRead.reset();
    for (Fault& f : mFaults) {
        if (f.spent || f.kind == Fault::Kind::UnplugAfterChunk || f.kind == Fault::Kind::FailFpgaChunk)
            continue;
        if (f.code >= 0 && f.code != code)
            continue;
        ++f.seen;
        if (f.nth > 0) {
            if (f.seen != f.nth)
                continue;
            f.spent = true;
        }
        switch (f.kind) {
        case Fault::Kind::Busy: storm += f.value; break;
        case Fault::Kind::Status: status = f.value; break;
        case Fault::Kind::Reject: reject = true; break;
        case Fault::Kind::BadLength: lengthDelta += f.value; break;
        case Fault::Kind::Silence: silence = true; break;
        case Fault::Kind::ShortRead: mShortRead = f.value; break;
        case Fault::Kind::Trickle: slowdown = std::max(slowdown, f.value); break;
        case Fault::Kind::UnplugAfterChunk: break;
        case Fault::Kind::FailFpgaChunk: break;
        }
    }
    if (silence)
        return;

    Plan plan;
    if (malformed || reject)
        plan.reply = Reply(kReplyRejected, kStatusRejected);
    else if (status)
        plan.reply = Reply(code + kReplyOffset, static_cast<uint8_t>(*status));
    else
        plan = Execute(request);
    if (ShapeOf(code).length == 0)
        storm = 0; // no reply code to be busy with
    Enqueue(at, plan, storm, lengthDelta, code, slowdown);
}

void VirtualModule::Enqueue(TimePoint at, const Plan& plan, int stormBusy, int lengthDelta, uint8_t code,
                            int slowdown)
{
    for (int i = 0; i < stormBusy; ++i)
        mOut.push_back({at, BusyReply(code + kReplyOffset), 0, std::nullopt, slowdown, true, true});
    for (const auto& [delay, bytes] : plan.busy)
        mOut.push_back({at + delay, bytes, 0, std::nullopt, slowdown, false, true});
    QByteArray reply = plan.reply;
    if (!reply.isEmpty() && lengthDelta != 0) {
        const int length = (U16(reply, 1) + lengthDelta) & 0xFFFF;
        reply[1] = static_cast<char>(length >> 8);
        reply[2] = static_cast<char>(length & 0xFF);
    }
    if (!reply.isEmpty() || plan.departure)
        mOut.push_back({at + plan.replyDelay, reply, 0, plan.departure, slowdown});
}

void VirtualModule::ClearFaults()
{
    mFaults.clear();
    mOut.erase(std::remove_if(mOut.begin(), mOut.end(), [](const Output& o) { return o.fromFault && o.sent == 0; }),
               mOut.end());
}

bool VirtualModule::AvailableInSafeBoot(uint8_t code) const
{
    switch (code) {
    case kGetProtocolVersion:
    case kGetModuleStatus:
    case kBeginCncAppUpdate:
    case kWriteDataChunk:
    case kEndTransfer:
    case kRebootModule: return true;
    default: return false;
    }
}

QByteArray VirtualModule::Reply(uint8_t code, uint8_t status, const QByteArray& payload) const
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

QByteArray VirtualModule::BusyReply(uint8_t replyCode) const
{
    return Reply(replyCode, kStatusBusy, QByteArray(kBusyFiller, '\0'));
}

QByteArray VirtualModule::ChunkSizePayload() const
{
    const int k = std::clamp(mOptions.chunkSize, 1, 0xFFFF);
    QByteArray p;
    p.append(static_cast<char>(k >> 8));
    p.append(static_cast<char>(k & 0xFF));
    return p;
}

void VirtualModule::AddBusyRun(Plan* plan, uint8_t code, int count) const
{
    const std::chrono::milliseconds interval(std::max(0, mOptions.busyIntervalMs));
    for (int i = 0; i < count; ++i)
        plan->busy.emplace_back(plan->replyDelay + i * interval, BusyReply(code + kReplyOffset));
    plan->replyDelay += std::max(0, count) * interval;
}

Version VirtualModule::Identify(ImageKind kind, const QByteArray& image) const
{
    Version v;
    if (FirmwareIndex(mOptions.baseDir).Identify(kind, image, &v))
        return v;
    return Version::Pending();
}

VirtualModule::Plan VirtualModule::Execute(const QByteArray& req)
{
    const uint8_t code = U8(req, 0);
    const uint8_t replyCode = code + kReplyOffset;
    Plan plan;
    const auto ok = [&](const QByteArray& payload = QByteArray()) {
        plan.reply = Reply(replyCode, kStatusOk, payload);
        return plan;
    };
    const auto fail = [&](uint8_t status) {
        plan.reply = Reply(replyCode, status);
        return plan;
    };

    if (ShapeOf(code).length == 0 || (!mRunsApplication && !AvailableInSafeBoot(code))) {
        // The boot loader knows only what it needs to bring in an application.
        plan.reply = Reply(kReplyRejected, kStatusRejected);
        return plan;
    }

    const HardwareLayout* layout = Layout();
    switch (code) {
    case kGetProtocolVersion: return ok(QByteArray(1, static_cast<char>(mOptions.protocolVersion)));
    case kGetModuleStatus: {
        QByteArray p = VersionPayload(mState.safeBoot) + VersionPayload(mState.application);
        p.append(static_cast<char>((mState.statusFlag ? 0x80 : 0x00) | (mRunsApplication ? 1 : 0)));
        return ok(p);
    }
    case kWriteConfigHeader: {
        ModuleState s = mState;
        if (!s.ApplyConfigHeader(req.mid(3)))
            return fail(kStatusBadArgument);
        UpdateState([&s](ModuleState& state) { state = s; });
        Event(QStringLiteral("config-header %1 %2").arg(mOptions.port).arg(QString::fromLatin1(req.mid(3).toHex())));
        return ok();
    }
    case kGetModuleType: return ok(QByteArray(1, static_cast<char>(mState.moduleType)));
    case kReadFpgaRevision: {
        const FpgaLayout* fpga = layout ? layout->FpgaByDevice(U8(req, 4)) : nullptr;
        if (U8(req, 3) != kInterfaceSpiControl || !fpga || U16(req, 5) != kFpgaRevisionRegister)
            return fail(kStatusNoTarget);
        const auto v = mState.fpgaVersions.find(fpga->device);
        return ok(VersionPayload(v != mState.fpgaVersions.end() ? v->second : Version::None()));
    }
    case kReadLutRevision: {
        const FpgaLayout* fpga = layout ? layout->FpgaByDevice(U8(req, 4)) : nullptr;
        if (U8(req, 3) != kInterfaceSpiControl || !fpga)
            return fail(kStatusNoTarget);
        for (const LutLayout& lut : fpga->luts) {
            if (lut.id == U8(req, 5) && lut.tableStart + 1 == U32(req, 6)) {
                const auto v = mState.lutVersions.find({fpga->device, lut.id});
                return ok(VersionPayload(v != mState.lutVersions.end() ? v->second : Version::None()));
            }
        }
        return fail(kStatusNoTarget);
    }
    case kBeginCncAppUpdate:
    case kBeginFpgaUpdate:
    case kBeginLutUpdate: return BeginFirmware(req);
    case kBeginBlockWrite: return BeginBlock(req, true);
    case kBeginBlockRead: return BeginBlock(req, false);
    case kWriteDataChunk: return WriteChunk(req);
    case kReadDataChunk: return ReadChunk(req);
    case kEndTransfer: return EndTransfer();
    case kGetReleaseVersion: return ok(VersionPayload(mState.release));
    case kSetReleaseVersion:
        UpdateState([&req](ModuleState& s) { s.release = Version(U8(req, 3), U8(req, 4)); });
        return ok();
    case kGetModuleName: return ok(PadField(mState.name, ModuleState::kNameWidth));
    case kGetBoardAssembly: return ok(PadField(mState.board, ModuleState::kBoardWidth));
    case kGetSerialNumber: return ok(PadField(mState.serial, ModuleState::kSerialWidth));
    case kSetModuleName:
        UpdateState([&req](ModuleState& s) { s.name = StripField(req.mid(3, ModuleState::kNameWidth)); });
        return ok();
    case kSetBoardAssembly:
        UpdateState([&req](ModuleState& s) { s.board = StripField(req.mid(3, ModuleState::kBoardWidth)); });
        return ok();
    case kSetSerialNumber:
        UpdateState([&req](ModuleState& s) { s.serial = StripField(req.mid(3, ModuleState::kSerialWidth)); });
        return ok();
    case kWriteDeviceMemory: {
        const uint8_t interface = U8(req, 3);
        if (interface > kInterfaceJtag)
            return fail(kStatusNoTarget);
        const uint32_t address = U32(req, 5);
        const int count = U8(req, 9);
        for (int i = 0; i < count; ++i)
            SetMemory(interface, U8(req, 4), address + static_cast<uint32_t>(i), U8(req, 10 + i));
        return ok();
    }
    case kReadDeviceMemory: {
        const uint8_t interface = U8(req, 3);
        if (interface > kInterfaceJtag)
            return fail(kStatusNoTarget);
        const uint32_t address = U32(req, 5);
        const int count = U8(req, 9);
        QByteArray p(1, static_cast<char>(count));
        for (int i = 0; i < count; ++i)
            p.append(static_cast<char>(Memory(interface, U8(req, 4), address + static_cast<uint32_t>(i))));
        return ok(p);
    }
    case kSetModuleType:
        UpdateState([&req](ModuleState& s) { s.moduleType = U8(req, 3); });
        return ok();
    case kRebootModule:
        Event(QStringLiteral("reboot %1").arg(mOptions.port));
        plan.departure = Departure{true, std::max(0, mOptions.rebootDelayMs)};
        return ok();
    default: break;
    }
    plan.reply = Reply(kReplyRejected, kStatusRejected);
    return plan;
}

VirtualModule::Plan VirtualModule::BeginFirmware(const QByteArray& req)
{
    const uint8_t code = U8(req, 0);
    Plan plan;
    const auto fail = [&](uint8_t status) {
        plan.reply = Reply(code + kReplyOffset, status);
        return plan;
    };
    const HardwareLayout* layout = Layout();
    Transfer t;
    switch (code) {
    case kBeginCncAppUpdate:
        t.kind = TransferKind::Application;
        t.size = U16(req, 3);
        t.imageKey = ImageKey::Application();
        break;
    case kBeginFpgaUpdate: {
        const FpgaLayout* fpga = layout ? layout->FpgaByDevice(U8(req, 4)) : nullptr;
        if (U8(req, 3) != kInterfaceSpiConfig || !fpga || U32(req, 5) != kFpgaImageStart)
            return fail(kStatusNoTarget);
        t.kind = TransferKind::Fpga;
        t.a = fpga->device;
        t.size = U32(req, 9);
        t.imageKey = ImageKey::Fpga(fpga->device);
        break;
    }
    case kBeginLutUpdate: {
        const FpgaLayout* fpga = layout ? layout->FpgaByDevice(U8(req, 4)) : nullptr;
        if (U8(req, 3) != kInterfaceSpiControl || !fpga || U32(req, 14) != kLutRegister)
            return fail(kStatusNoTarget);
        const LutLayout* target = nullptr;
        for (const LutLayout& lut : fpga->luts) {
            if (lut.device == U8(req, 5) && lut.tableStart == U32(req, 6))
                target = &lut;
        }
        if (!target)
            return fail(kStatusNoTarget);
        t.kind = TransferKind::LookupTable;
        t.a = fpga->device;
        t.b = target->id;
        t.size = U32(req, 10);
        t.imageKey = ImageKey::LookupTable(fpga->device, target->id);
        break;
    }
    default: return fail(kStatusRejected);
    }
    if (t.size == 0 || t.size > kMaxImageSize)
        return fail(kStatusBadArgument);

    if (t.kind == TransferKind::Application) {
        // The application is erased and the boot loader takes over until an
        // application is complete and the module reboots.
        UpdateState([](ModuleState& s) { s.application = Version::None(); });
        mRunsApplication = false;
    } else if (t.kind == TransferKind::Fpga) {
        // Erasing the image's flash erases its revision register with it: until
        // an image is complete again the revision reads as erased flash.
        UpdateState([&t](ModuleState& s) { s.fpgaVersions[t.a] = Version::None(); });
    } else if (t.kind == TransferKind::LookupTable) {
        UpdateState([&t](ModuleState& s) { s.lutVersions[{t.a, t.b}] = Version::None(); });
    }
    mTransfer = t;
    mImages[t.imageKey] = ImageRecord{t.size, QByteArray(), 0, false};
    AddBusyRun(&plan, code, mOptions.eraseBusyCount);
    plan.reply = Reply(code + kReplyOffset, kStatusOk, ChunkSizePayload());
    return plan;
}

VirtualModule::Plan VirtualModule::BeginBlock(const QByteArray& req, bool write)
{
    const uint8_t code = U8(req, 0);
    Plan plan;
    const auto found = mState.blocks.find({U8(req, 3), U8(req, 4)});
    const uint16_t size = U16(req, 5);
    if (found == mState.blocks.end()) {
        plan.reply = Reply(code + kReplyOffset, kStatusNoTarget);
        return plan;
    }
    if (size == 0 || size > found->second.length) {
        plan.reply = Reply(code + kReplyOffset, kStatusBadArgument);
        return plan;
    }
    Transfer t;
    t.kind = write ? TransferKind::BlockWrite : TransferKind::BlockRead;
    t.a = U8(req, 3);
    t.b = U8(req, 4);
    t.size = size;
    if (write) {
        t.imageKey = ImageKey::Block(t.a, t.b);
        mImages[t.imageKey] = ImageRecord{t.size, QByteArray(), 0, false};
    } else {
        t.data = found->second.data.left(size);
    }
    mTransfer = t;
    plan.reply = Reply(code + kReplyOffset, kStatusOk, ChunkSizePayload());
    return plan;
}

bool VirtualModule::UnplugNow(Plan* plan)
{
    for (Fault& f : mFaults) {
        if (f.kind == Fault::Kind::UnplugAfterChunk && !f.spent && f.value == mTransfer.chunks) {
            f.spent = true;
            Event(QStringLiteral("vanish %1 after chunk %2").arg(mOptions.port).arg(mTransfer.chunks));
            plan->reply.clear();
            plan->departure = Departure{false, f.replugMs};
            return true;
        }
    }
    return false;
}

bool VirtualModule::FailChunkNow(Plan* plan)
{
    if (mTransfer.kind != TransferKind::Fpga)
        return false;
    const int chunk = mTransfer.chunks + 1;
    for (Fault& f : mFaults) {
        if (f.kind != Fault::Kind::FailFpgaChunk || f.spent || f.value != chunk)
            continue;
        ++f.seen;
        if (f.nth > 0) {
            if (f.seen != f.nth)
                continue;
            f.spent = true;
        }
        Event(QStringLiteral("fail %1 %2 chunk %3 status %4")
                  .arg(mOptions.port)
                  .arg(mTransfer.imageKey)
                  .arg(chunk)
                  .arg(f.status & 0xFF, 2, 16, QLatin1Char('0')));
        // The chunk is not written and the image stays incomplete.
        Abandon();
        plan->reply = Reply(kWriteDataChunk + kReplyOffset, static_cast<uint8_t>(f.status));
        return true;
    }
    return false;
}

VirtualModule::Plan VirtualModule::WriteChunk(const QByteArray& req)
{
    const uint8_t replyCode = kWriteDataChunk + kReplyOffset;
    Plan plan;
    if (mTransfer.kind == TransferKind::None || mTransfer.kind == TransferKind::BlockRead) {
        plan.reply = Reply(replyCode, kStatusNoTarget);
        return plan;
    }
    const uint32_t n = U16(req, 3);
    const uint32_t chunkSize = static_cast<uint32_t>(std::clamp(mOptions.chunkSize, 1, 0xFFFF));
    if (n == 0 || n > chunkSize || n > mTransfer.size - mTransfer.done) {
        Abandon();
        plan.reply = Reply(replyCode, kStatusBadArgument);
        return plan;
    }
    if (FailChunkNow(&plan))
        return plan;
    mTransfer.data.append(req.mid(5, static_cast<int>(n)));
    mTransfer.done += n;
    ++mTransfer.chunks;
    plan.reply = Reply(replyCode, kStatusOk);
    UnplugNow(&plan);
    return plan;
}

VirtualModule::Plan VirtualModule::ReadChunk(const QByteArray& req)
{
    const uint8_t replyCode = kReadDataChunk + kReplyOffset;
    Plan plan;
    if (mTransfer.kind != TransferKind::BlockRead) {
        plan.reply = Reply(replyCode, kStatusNoTarget);
        return plan;
    }
    const uint32_t chunkSize = static_cast<uint32_t>(std::clamp(mOptions.chunkSize, 1, 0xFFFF));
    uint32_t m = std::min({static_cast<uint32_t>(U16(req, 3)), chunkSize, mTransfer.size - mTransfer.done});
    if (mShortRead && m > 1) {
        const uint32_t limit = *mShortRead > 0 ? static_cast<uint32_t>(*mShortRead) : (m + 1) / 2;
        m = std::max<uint32_t>(1, std::min(m, limit));
    }
    QByteArray p;
    p.append(static_cast<char>(m >> 8));
    p.append(static_cast<char>(m & 0xFF));
    p.append(mTransfer.data.mid(static_cast<int>(mTransfer.done), static_cast<int>(m)));
    mTransfer.done += m;
    ++mTransfer.chunks;
    plan.reply = Reply(replyCode, kStatusOk, p);
    UnplugNow(&plan);
    return plan;
}

VirtualModule::Plan VirtualModule::EndTransfer()
{
    const uint8_t replyCode = kEndTransfer + kReplyOffset;
    Plan plan;
    if (mTransfer.kind == TransferKind::None) {
        plan.reply = Reply(replyCode, kStatusNoTarget);
        return plan;
    }
    if (mTransfer.kind == TransferKind::BlockRead) {
        mTransfer = Transfer();
        plan.reply = Reply(replyCode, kStatusOk);
        return plan;
    }
    if (mTransfer.done < mTransfer.size) {
        Abandon();
        plan.reply = Reply(replyCode, kStatusBadArgument);
        return plan;
    }
    const Transfer t = mTransfer;
    mTransfer = Transfer();
    mImages[t.imageKey] = ImageRecord{t.size, t.data, t.chunks, true};
    QString versionText;
    switch (t.kind) {
    case TransferKind::BlockWrite:
        UpdateState([&t](ModuleState& s) {
            ParamBlock& block = s.blocks[{t.a, t.b}];
            block.data.replace(0, t.data.size(), t.data);
        });
        RecomputeStatus();
        break;
    case TransferKind::Application: {
        const Version v = Identify(ImageKind::Application, t.data);
        UpdateState([v](ModuleState& s) { s.application = v; });
        versionText = v.Text();
        AddBusyRun(&plan, kEndTransfer, mOptions.endBusyCount);
        break;
    }
    case TransferKind::Fpga: {
        const Version v = Identify(ImageKind::Fpga, t.data);
        UpdateState([&t, v](ModuleState& s) { s.fpgaVersions[t.a] = v; });
        versionText = v.Text();
        AddBusyRun(&plan, kEndTransfer, mOptions.endBusyCount);
        break;
    }
    case TransferKind::LookupTable: {
        const Version v = Identify(ImageKind::LookupTable, t.data);
        UpdateState([&t, v](ModuleState& s) { s.lutVersions[{t.a, t.b}] = v; });
        versionText = v.Text();
        AddBusyRun(&plan, kEndTransfer, mOptions.endBusyCount);
        break;
    }
    case TransferKind::None:
    case TransferKind::BlockRead: break;
    }
    QString event = QStringLiteral("image %1 %2 complete %3").arg(mOptions.port).arg(t.imageKey).arg(t.size);
    if (!versionText.isEmpty())
        event += QStringLiteral(" version %1").arg(versionText);
    Event(event);
    plan.reply = Reply(replyCode, kStatusOk);
    return plan;
}

void VirtualModule::Abandon()
{
    if (mTransfer.kind == TransferKind::None)
        return;
    if (!mTransfer.imageKey.isEmpty()) {
        mImages[mTransfer.imageKey] = ImageRecord{mTransfer.size, mTransfer.data, mTransfer.chunks, false};
        Event(QStringLiteral("image %1 %2 abandoned %3/%4")
                  .arg(mOptions.port)
                  .arg(mTransfer.imageKey)
                  .arg(mTransfer.done)
                  .arg(mTransfer.size));
    }
    mTransfer = Transfer();
}

std::optional<ImageRecord> VirtualModule::Image(const QString& key) const
{
    if (mTransfer.kind != TransferKind::None && mTransfer.imageKey == key)
        return ImageRecord{mTransfer.size, mTransfer.data, mTransfer.chunks, false};
    const auto it = mImages.find(key);
    if (it == mImages.end())
        return std::nullopt;
    return it->second;
}

QStringList VirtualModule::ImageKeys() const
{
    QStringList keys;
    for (const auto& [key, record] : mImages)
        keys.append(key);
    return keys;
}

void VirtualModule::SetRegister(int address, uint8_t value)
{
    if (address >= 0 && address < kStatusRegisterCount)
        mRegisters[address] = static_cast<char>(value);
}

void VirtualModule::SetMemory(uint8_t interface, uint8_t device, uint32_t address, uint8_t value)
{
    if (interface == kInterfaceSpiControl && device == 0 && address < kStatusRegisterCount)
        mRegisters[static_cast<int>(address)] = static_cast<char>(value);
    else
        mMemory[{interface, device, address}] = value;
}

uint8_t VirtualModule::Memory(uint8_t interface, uint8_t device, uint32_t address) const
{
    if (interface == kInterfaceSpiControl && device == 0 && address < kStatusRegisterCount)
        return static_cast<uint8_t>(mRegisters[static_cast<int>(address)]);
    const auto it = mMemory.find({interface, device, address});
    return it != mMemory.end() ? it->second : 0;
}

bool VirtualModule::SetInput(const QStringList& assignments, QString* error)
{
    bool ok = false;
    switch (LayoutTypeId()) {
    case kTypeKite3g: ok = mKiteInput.Apply(assignments, error); break;
    case kTypeMoth2: ok = mMoth2Input.Apply(assignments, error); break;
    case kTypeKite3d: ok = mKite3dSignals.Apply(assignments, error); break;
    default:
        if (error)
            *error = QStringLiteral("module %1 has no simulated input").arg(mOptions.port);
        break;
    }
    if (ok)
        RecomputeStatus();
    return ok;
}

void VirtualModule::RecomputeStatus()
{
    // The configuration word lives in parameter block 0 of FPGA 0.
    const auto found = mState.blocks.find({0, 0});
    const QByteArray word = found != mState.blocks.end() ? found->second.data : QByteArray();
    switch (LayoutTypeId()) {
    case kTypeKite3g: ComputeKiteStatus(mKiteInput, word, &mRegisters); break;
    case kTypeMoth2: ComputeMoth2Status(mMoth2Input, word, &mRegisters); break;
    case kTypeKite3d: mKite3dSignals.Compute(word, &mRegisters); break;
    default: break;
    }
}

}
