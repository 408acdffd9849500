/*
 * Runs the host's chunked transfers against a module's simulated flash. One transfer at a time is
 * open, held in mOpen: BeginFirmware or BeginBlock fills it, WriteChunk or ReadChunk advances it,
 * and End commits the gathered bytes or Abandon drops them. Each request handler returns a
 * ReplyPlan that carries the reply, the busy replies ahead of it and a departure if a fault asks
 * for one. mImages keeps the last write per target for inspection, apart from the flash state,
 * which takes new block bytes or an identified version only once End accepts the full size.
 */
#include "Transfers.h"

#include "DeviceMemory.h"
#include "FaultSwitches.h"
#include "FirmwareIndex.h"
#include "ModuleOptions.h"
#include "PersistentState.h"
#include "WireProtocol.h"

#include <algorithm>

namespace calyxsim
{

namespace
{

// Largest firmware image the flash takes.
constexpr uint32_t kMaxImageSize = 16u * 1024u * 1024u;

// Looks the image up by its content in the firmware index of baseDir. An image the index does not
// recognise is no error: the transfer still completes, with Version::Pending() as its version.
Version Identify(const QString& baseDir, ImageKind kind, const QByteArray& image, QString* folder = nullptr)
{
    Version v;
    if (FirmwareIndex(baseDir).Identify(kind, image, &v, folder))
        return v;
    return Version::Pending();
}

}

Transfers::Transfers(const ModuleOptions& options, PersistentState& flash, DeviceMemory& memory, FaultSwitches& faults,
                     QStringList* events)
    : mOptions(options), mFlash(flash), mMemory(memory), mFaults(faults), mEvents(events)
{
}

uint32_t Transfers::ChunkSize() const
{
    // The size travels in two bytes, hence the upper bound, and with 0 WriteChunk would refuse
    // every chunk. An option of 70000 counts as 65535, and 0 or -5 as 1.
    return static_cast<uint32_t>(std::clamp(mOptions.chunkSize, 1, 0xFFFF));
}

QByteArray Transfers::ChunkSizePayload() const
{
    // High byte first: a chunk size of 300 goes out as 0x01 0x2C.
    const uint32_t k = ChunkSize();
    QByteArray p;
    p.append(static_cast<char>(k >> 8));
    p.append(static_cast<char>(k & 0xFF));
    return p;
}

// Queues busy replies one interval apart, starting at the plan's current delay, and moves the real
// reply behind them. With delay 0, interval 100 ms and count 3 they are due at 0, 100 and 200 ms
// and the reply at 300 ms. A count of zero or less leaves the plan unchanged.
void Transfers::AddBusyRun(ReplyPlan* plan, uint8_t code, int count) const
{
    const std::chrono::milliseconds interval(std::max(0, mOptions.busyIntervalMs));
    for (int i = 0; i < count; ++i)
        plan->busy.emplace_back(plan->replyDelay + i * interval, BusyReply(code + kReplyOffset));
    plan->replyDelay += std::max(0, count) * interval;
}

ReplyPlan Transfers::BeginFirmware(const QByteArray& req)
{
    const uint8_t code = U8(req, 0);
    ReplyPlan plan;
    const auto fail = [&](uint8_t status) {
        plan.reply = Reply(code + kReplyOffset, status);
        return plan;
    };
    // May be null; FPGA and lookup table updates are then refused with kStatusNoTarget, while an
    // application update does not need a layout.
    const HardwareLayout* layout = mFlash.Layout();
    Open t;
    switch (code) {
    case kBeginCncAppUpdate:
        t.kind = Kind::Application;
        // This size field has two bytes, so an application image ends at 65535 bytes; the other
        // kinds carry four bytes and depend on the kMaxImageSize check.
        t.size = U16(req, 3);
        t.imageKey = ImageKey::Application();
        break;
    case kBeginFpgaUpdate: {
        const FpgaLayout* fpga = layout ? layout->FpgaByDevice(U8(req, 4)) : nullptr;
        if (U8(req, 3) != kInterfaceSpiConfig || !fpga || U32(req, 5) != kFpgaImageStart)
            return fail(kStatusNoTarget);
        t.kind = Kind::Fpga;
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
        // A table is matched by device and start address together, within the addressed FPGA only.
        // From here on its id stands for it in the image key and the version map.
        for (const LutLayout& lut : fpga->luts) {
            if (lut.device == U8(req, 5) && lut.tableStart == U32(req, 6))
                target = &lut;
        }
        if (!target)
            return fail(kStatusNoTarget);
        t.kind = Kind::LookupTable;
        t.a = fpga->device;
        t.b = target->id;
        t.size = U32(req, 10);
        t.imageKey = ImageKey::LookupTable(fpga->device, target->id);
        break;
    }
    default: return fail(kStatusRejected);
    }
    // Has to come before the erase: up to here nothing has changed, so a refused begin leaves
    // flash, images and mOpen as they were.
    if (t.size == 0 || t.size > kMaxImageSize)
        return fail(kStatusBadArgument);

    if (t.kind == Kind::Application) {
        // The application is erased and the boot loader takes over until an
        // application is complete and the module reboots.
        mFlash.Update([](ModuleState& s) {
            s.application = Version::None();
            s.applicationFolder.clear();
        });
        mFlash.EnterBootLoader();
    } else if (t.kind == Kind::Fpga) {
        // Erasing the image's flash erases its revision register with it: until
        // an image is complete again the revision reads as erased flash.
        mFlash.Update([&t](ModuleState& s) { s.fpgaVersions[t.a] = Version::None(); });
    } else if (t.kind == Kind::LookupTable) {
        mFlash.Update([&t](ModuleState& s) { s.lutVersions[{t.a, t.b}] = Version::None(); });
    }
    // Overwrites mOpen without recording what was open before. For an earlier write to end up in
    // mImages with its bytes, AbandonUnlessPartOf must have run first with this begin code.
    mOpen = t;
    mImages[t.imageKey] = ImageRecord{t.size, QByteArray(), 0, false};
    AddBusyRun(&plan, code, mOptions.eraseBusyCount);
    plan.reply = Reply(code + kReplyOffset, kStatusOk, ChunkSizePayload());
    return plan;
}

// Opens a transfer on a parameter block, counted from the block's first byte and possibly shorter
// than the block. Unlike a firmware begin it erases nothing, so an abandoned block write leaves
// the old contents in flash.
ReplyPlan Transfers::BeginBlock(const QByteArray& req, bool write)
{
    const uint8_t code = U8(req, 0);
    ReplyPlan plan;
    const ModuleState& state = mFlash.State();
    const auto found = state.blocks.find({U8(req, 3), U8(req, 4)});
    const uint16_t size = U16(req, 5);
    if (found == state.blocks.end()) {
        plan.reply = Reply(code + kReplyOffset, kStatusNoTarget);
        return plan;
    }
    if (size == 0 || size > found->second.length) {
        plan.reply = Reply(code + kReplyOffset, kStatusBadArgument);
        return plan;
    }
    Open t;
    t.kind = write ? Kind::BlockWrite : Kind::BlockRead;
    t.a = U8(req, 3);
    t.b = U8(req, 4);
    t.size = size;
    if (write) {
        t.imageKey = ImageKey::Block(t.a, t.b);
        mImages[t.imageKey] = ImageRecord{t.size, QByteArray(), 0, false};
    } else {
        // A copy taken now, so all chunks of one read come from the same state of the block even
        // if it changes in between.
        t.data = found->second.data.left(size);
    }
    mOpen = t;
    plan.reply = Reply(code + kReplyOffset, kStatusOk, ChunkSizePayload());
    return plan;
}

// Call it after the chunk is counted and the reply is set: the fault is looked up by the number of
// chunks done, and it clears the reply so that the host gets no answer to that chunk. The transfer
// itself stays open here.
bool Transfers::UnplugNow(ReplyPlan* plan)
{
    const std::optional<int> replugMs = mFaults.TakeUnplug(mOpen.chunks);
    if (!replugMs)
        return false;
    Event(QStringLiteral("vanish %1 after chunk %2").arg(mOptions.port).arg(mOpen.chunks));
    plan->reply.clear();
    plan->departure = Departure{false, *replugMs};
    return true;
}

bool Transfers::FailChunkNow(ReplyPlan* plan)
{
    if (mOpen.kind != Kind::Fpga)
        return false;
    // mOpen.chunks counts finished chunks, so with 4 written the one at hand is chunk 5. UnplugNow
    // runs after the increment and therefore uses the same 1-based numbering.
    const int chunk = mOpen.chunks + 1;
    const std::optional<int> status = mFaults.TakeFpgaChunkFailure(chunk);
    if (!status)
        return false;
    // Must precede Abandon, which resets mOpen and with it the image key. The status is printed as
    // two hex digits, 10 as "0a".
    Event(QStringLiteral("fail %1 %2 chunk %3 status %4")
              .arg(mOptions.port)
              .arg(mOpen.imageKey)
              .arg(chunk)
              .arg(*status & 0xFF, 2, 16, QLatin1Char('0')));
    // The chunk is not written and the image stays incomplete.
    Abandon();
    plan->reply = Reply(kWriteDataChunk + kReplyOffset, static_cast<uint8_t>(*status));
    return true;
}

ReplyPlan Transfers::WriteChunk(const QByteArray& req)
{
    const uint8_t replyCode = kWriteDataChunk + kReplyOffset;
    ReplyPlan plan;
    if (mOpen.kind == Kind::None || mOpen.kind == Kind::BlockRead) {
        plan.reply = Reply(replyCode, kStatusNoTarget);
        return plan;
    }
    const uint32_t n = U16(req, 3);
    // done never exceeds size, so the subtraction cannot wrap. With 900 of 1000 bytes written, a
    // chunk of 101 is refused, and a refused length ends the whole transfer, not just this chunk.
    if (n == 0 || n > ChunkSize() || n > mOpen.size - mOpen.done) {
        Abandon();
        plan.reply = Reply(replyCode, kStatusBadArgument);
        return plan;
    }
    if (FailChunkNow(&plan))
        return plan;
    // The data follows the length at bytes 3 and 4. done grows by the announced n, so the request
    // must really hold n data bytes for data and done to stay in step.
    mOpen.data.append(req.mid(5, static_cast<int>(n)));
    mOpen.done += n;
    ++mOpen.chunks;
    plan.reply = Reply(replyCode, kStatusOk);
    UnplugNow(&plan);
    return plan;
}

ReplyPlan Transfers::ReadChunk(const QByteArray& req, std::optional<int> shortRead)
{
    const uint8_t replyCode = kReadDataChunk + kReplyOffset;
    ReplyPlan plan;
    if (mOpen.kind != Kind::BlockRead) {
        plan.reply = Reply(replyCode, kStatusNoTarget);
        return plan;
    }
    // Asking for more than is left is no error: the reply is cut to the rest, and once everything
    // has been read it is an OK with length 0.
    uint32_t m = std::min({static_cast<uint32_t>(U16(req, 3)), ChunkSize(), mOpen.size - mOpen.done});
    // With m = 101, a shortRead of 0 gives 51 bytes and a shortRead of 10 gives 10. At least one
    // byte is left, so a host that keeps asking still gets to the end.
    if (shortRead && m > 1) {
        const uint32_t limit = *shortRead > 0 ? static_cast<uint32_t>(*shortRead) : (m + 1) / 2;
        m = std::max<uint32_t>(1, std::min(m, limit));
    }
    QByteArray p;
    p.append(static_cast<char>(m >> 8));
    p.append(static_cast<char>(m & 0xFF));
    p.append(mOpen.data.mid(static_cast<int>(mOpen.done), static_cast<int>(m)));
    mOpen.done += m;
    ++mOpen.chunks;
    plan.reply = Reply(replyCode, kStatusOk, p);
    UnplugNow(&plan);
    return plan;
}

ReplyPlan Transfers::End()
{
    const uint8_t replyCode = kEndTransfer + kReplyOffset;
    ReplyPlan plan;
    if (mOpen.kind == Kind::None) {
        plan.reply = Reply(replyCode, kStatusNoTarget);
        return plan;
    }
    // A read may be ended at any point, since it has nothing to commit.
    if (mOpen.kind == Kind::BlockRead) {
        mOpen = Open();
        plan.reply = Reply(replyCode, kStatusOk);
        return plan;
    }
    if (mOpen.done < mOpen.size) {
        Abandon();
        plan.reply = Reply(replyCode, kStatusBadArgument);
        return plan;
    }
    // Works on a copy so that mOpen is already closed while the image is committed.
    const Open t = mOpen;
    mOpen = Open();
    mImages[t.imageKey] = ImageRecord{t.size, t.data, t.chunks, true};
    QString versionText;
    QString folder;
    // Shared by the three firmware kinds: identifies the image, keeps the version text for the
    // event line and puts the busy run before the reply. Block writes skip it and so answer
    // without busy replies.
    const auto installed = [&](ImageKind kind) {
        const Version v = Identify(mOptions.baseDir, kind, t.data, &folder);
        versionText = v.Text();
        AddBusyRun(&plan, kEndTransfer, mOptions.endBusyCount);
        return v;
    };
    switch (t.kind) {
    case Kind::BlockWrite:
        // Replaces only as many bytes as were sent: 16 bytes written to a 64-byte block leave
        // bytes 16 to 63 as they were.
        mFlash.Update([&t](ModuleState& s) {
            ParamBlock& block = s.blocks[{t.a, t.b}];
            block.data.replace(0, t.data.size(), t.data);
        });
        mMemory.Recompute();
        break;
    case Kind::Application: {
        const Version v = installed(ImageKind::Application);
        mFlash.Update([v, &folder](ModuleState& s) {
            s.application = v;
            s.applicationFolder = folder;
        });
        break;
    }
    case Kind::Fpga: {
        const Version v = installed(ImageKind::Fpga);
        mFlash.Update([&t, v](ModuleState& s) { s.fpgaVersions[t.a] = v; });
        break;
    }
    case Kind::LookupTable: {
        const Version v = installed(ImageKind::LookupTable);
        mFlash.Update([&t, v](ModuleState& s) { s.lutVersions[{t.a, t.b}] = v; });
        break;
    }
    case Kind::None:
    case Kind::BlockRead: break;
    }
    QString event = QStringLiteral("image %1 %2 complete %3").arg(mOptions.port).arg(t.imageKey).arg(t.size);
    // Empty for block writes, whose event line therefore ends after the size.
    if (!versionText.isEmpty())
        event += QStringLiteral(" version %1").arg(versionText);
    Event(event);
    plan.reply = Reply(replyCode, kStatusOk);
    return plan;
}

void Transfers::AbandonUnlessPartOf(uint8_t code)
{
    // The end command belongs to every kind, but a chunk command only to its own direction: a read
    // chunk during a write abandons the write.
    const bool writing = mOpen.kind == Kind::BlockWrite || mOpen.kind == Kind::Application
        || mOpen.kind == Kind::Fpga || mOpen.kind == Kind::LookupTable;
    const bool belongs = code == kEndTransfer || (code == kWriteDataChunk && writing)
        || (code == kReadDataChunk && mOpen.kind == Kind::BlockRead);
    if (mOpen.kind != Kind::None && !belongs)
        Abandon();
}

void Transfers::Abandon()
{
    if (mOpen.kind == Kind::None)
        return;
    // Reads have no image key, so they are dropped without a record or an event.
    if (!mOpen.imageKey.isEmpty()) {
        mImages[mOpen.imageKey] = ImageRecord{mOpen.size, mOpen.data, mOpen.chunks, false};
        Event(QStringLiteral("image %1 %2 abandoned %3/%4")
                  .arg(mOptions.port)
                  .arg(mOpen.imageKey)
                  .arg(mOpen.done)
                  .arg(mOpen.size));
    }
    mOpen = Open();
}

std::optional<ImageRecord> Transfers::Image(const QString& key) const
{
    // While a write is open, its entry in mImages is still the empty one made at begin; the bytes
    // received so far are in mOpen.
    if (mOpen.kind != Kind::None && mOpen.imageKey == key)
        return ImageRecord{mOpen.size, mOpen.data, mOpen.chunks, false};
    const auto it = mImages.find(key);
    if (it == mImages.end())
        return std::nullopt;
    return it->second;
}

}
