/*
 * Turns one complete request into the answer a simulated module plans for it. Handle first reports
 * the code to the transfers, then asks the fault switches what goes wrong, and calls Execute only
 * when no fault has already settled the reply. Execute rejects codes the running firmware lacks,
 * then works on the flash state or device memory itself, or hands firmware and block transfers to
 * Transfers. Command arguments start at byte 3, with the code in byte 0.
 */
#include "CommandDispatch.h"

#include "DeviceMemory.h"
#include "FaultSwitches.h"
#include "ModuleOptions.h"
#include "PersistentState.h"
#include "Transfers.h"
#include "WireProtocol.h"

#include <algorithm>

namespace calyxsim
{

namespace
{

// Two raw bytes, major first: version 2.5 becomes 02 05.
QByteArray VersionPayload(Version v)
{
    QByteArray p;
    p.append(static_cast<char>(v.major));
    p.append(static_cast<char>(v.minor));
    return p;
}

// The boot loader knows only what it needs to bring in an application.
bool AvailableInSafeBoot(uint8_t code)
{
    // Consulted only while the flash runs no application. A code absent here, such as
    // kBeginFpgaUpdate, is then rejected.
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

}

// Keeps references and a bare pointer without owning them, so all of them must outlive this
// object. The events pointer must not be null, because Execute appends through it.
CommandDispatch::CommandDispatch(const ModuleOptions& options, PersistentState& flash, DeviceMemory& memory,
                                 Transfers& transfers, FaultSwitches& faults, QStringList* events)
    : mOptions(options), mFlash(flash), mMemory(memory), mTransfers(transfers), mFaults(faults), mEvents(events)
{
}

std::optional<Answer> CommandDispatch::Handle(const QByteArray& request)
{
    const uint8_t code = U8(request, 0);
    // A shorter request never reaches Execute, but it still meets the faults below and so can be
    // silenced too.
    const bool malformed = request.size() < 3;
    // Comes before the faults, so Transfers hears of the code even when the request is then
    // silenced or rejected.
    mTransfers.AbandonUnlessPartOf(code);

    const FaultEffects faults = mFaults.Meet(code);
    if (faults.silence)
        return std::nullopt;

    Answer answer;
    answer.code = code;
    // The order decides which outcome wins: malformed or reject beats a status fault, and each of
    // them keeps Execute from running, so the command changes neither flash nor device memory.
    if (malformed || faults.reject)
        answer.plan.reply = RejectedReply();
    else if (faults.status)
        answer.plan.reply = Reply(code + kReplyOffset, static_cast<uint8_t>(*faults.status));
    else
        answer.plan = Execute(request, faults.shortRead);
    // A code outside the command set has no reply code to be busy with.
    answer.faultBusy = IsCommand(code) ? faults.busy : 0;
    // These two apply whichever reply was chosen above, a rejected one included.
    answer.lengthDelta = faults.lengthDelta;
    answer.slowdown = faults.slowdown;
    return answer;
}

ReplyPlan CommandDispatch::Execute(const QByteArray& req, std::optional<int> shortRead)
{
    const uint8_t code = U8(req, 0);
    const uint8_t replyCode = code + kReplyOffset;
    ReplyPlan plan;
    // Both lambdas fill the shared plan and return a copy of it, so anything else the plan must
    // carry has to be set before they are called.
    const auto ok = [&](const QByteArray& payload = QByteArray()) {
        plan.reply = Reply(replyCode, kStatusOk, payload);
        return plan;
    };
    const auto fail = [&](uint8_t status) {
        plan.reply = Reply(replyCode, status);
        return plan;
    };

    // The reply here is RejectedReply, not a status under replyCode as fail() would give.
    if (!IsCommand(code) || (!mFlash.RunsApplication() && !AvailableInSafeBoot(code))) {
        plan.reply = RejectedReply();
        return plan;
    }

    const ModuleState& state = mFlash.State();
    // May be null; the revision reads test for that and answer kStatusNoTarget.
    const HardwareLayout* layout = mFlash.Layout();
    switch (code) {
    case kGetProtocolVersion: return ok(QByteArray(1, static_cast<char>(mOptions.protocolVersion)));
    case kGetModuleStatus: {
        QByteArray p = VersionPayload(state.safeBoot) + VersionPayload(state.application);
        // Bit 7 is the status flag and bit 0 says whether the application runs: both set give
        // 0x81, the flag alone 0x80.
        p.append(static_cast<char>((state.statusFlag ? 0x80 : 0x00) | (mFlash.RunsApplication() ? 1 : 0)));
        return ok(p);
    }
    case kWriteConfigHeader: {
        // Applied to a copy, so a header that ApplyConfigHeader refuses leaves the flash untouched
        // and logs no event.
        ModuleState s = state;
        if (!s.ApplyConfigHeader(req.mid(3)))
            return fail(kStatusBadArgument);
        mFlash.Update([&s](ModuleState& stored) { stored = s; });
        mEvents->append(
            QStringLiteral("config-header %1 %2").arg(mOptions.port).arg(QString::fromLatin1(req.mid(3).toHex())));
        return ok();
    }
    case kGetModuleType: return ok(QByteArray(1, static_cast<char>(state.moduleType)));
    case kReadFpgaRevision: {
        const FpgaLayout* fpga = layout ? layout->FpgaByDevice(U8(req, 4)) : nullptr;
        if (U8(req, 3) != kInterfaceSpiControl || !fpga || U16(req, 5) != kFpgaRevisionRegister)
            return fail(kStatusNoTarget);
        // A device in the layout without a recorded version still answers kStatusOk, carrying
        // Version::None().
        const auto v = state.fpgaVersions.find(fpga->device);
        return ok(VersionPayload(v != state.fpgaVersions.end() ? v->second : Version::None()));
    }
    case kReadLutRevision: {
        const FpgaLayout* fpga = layout ? layout->FpgaByDevice(U8(req, 4)) : nullptr;
        if (U8(req, 3) != kInterfaceSpiControl || !fpga)
            return fail(kStatusNoTarget);
        for (const LutLayout& lut : fpga->luts) {
            // Both id and address must match, and the address is one past the table start: a table
            // at 0x1000 answers only to 0x1001.
            if (lut.id == U8(req, 5) && lut.tableStart + 1 == U32(req, 6)) {
                const auto v = state.lutVersions.find({fpga->device, lut.id});
                return ok(VersionPayload(v != state.lutVersions.end() ? v->second : Version::None()));
            }
        }
        return fail(kStatusNoTarget);
    }
    // Transfers builds the whole plan for these and the block commands; the local plan stays
    // unused.
    case kBeginCncAppUpdate:
    case kBeginFpgaUpdate:
    case kBeginLutUpdate: return mTransfers.BeginFirmware(req);
    case kBeginBlockWrite: return mTransfers.BeginBlock(req, true);
    case kBeginBlockRead: return mTransfers.BeginBlock(req, false);
    case kWriteDataChunk: return mTransfers.WriteChunk(req);
    case kReadDataChunk: return mTransfers.ReadChunk(req, shortRead);
    case kEndTransfer: return mTransfers.End();
    case kGetReleaseVersion: return ok(VersionPayload(state.release));
    case kSetReleaseVersion:
        mFlash.Update([&req](ModuleState& s) { s.release = Version(U8(req, 3), U8(req, 4)); });
        return ok();
    case kGetModuleName: return ok(PadField(state.name, ModuleState::kNameWidth));
    case kGetBoardAssembly: return ok(PadField(state.board, ModuleState::kBoardWidth));
    case kGetSerialNumber: return ok(PadField(state.serial, ModuleState::kSerialWidth));
    case kSetModuleName:
        // mid() stops at the field width, so a longer name loses its tail.
        mFlash.Update([&req](ModuleState& s) { s.name = StripField(req.mid(3, ModuleState::kNameWidth)); });
        return ok();
    case kSetBoardAssembly:
        mFlash.Update([&req](ModuleState& s) { s.board = StripField(req.mid(3, ModuleState::kBoardWidth)); });
        return ok();
    case kSetSerialNumber:
        mFlash.Update([&req](ModuleState& s) { s.serial = StripField(req.mid(3, ModuleState::kSerialWidth)); });
        return ok();
    case kWriteDeviceMemory: {
        const uint8_t interface = U8(req, 3);
        if (interface > kInterfaceJtag)
            return fail(kStatusNoTarget);
        const uint32_t address = U32(req, 5);
        const int count = U8(req, 9);
        // Data starts at byte 10, after interface, device, address and count. The address is
        // unsigned and wraps: two bytes written at 0xFFFFFFFF land there and at 0.
        for (int i = 0; i < count; ++i)
            mMemory.Set(interface, U8(req, 4), address + static_cast<uint32_t>(i), U8(req, 10 + i));
        return ok();
    }
    case kReadDeviceMemory: {
        const uint8_t interface = U8(req, 3);
        if (interface > kInterfaceJtag)
            return fail(kStatusNoTarget);
        const uint32_t address = U32(req, 5);
        const int count = U8(req, 9);
        // The count leads the payload, so reading 4 bytes returns 5.
        QByteArray p(1, static_cast<char>(count));
        for (int i = 0; i < count; ++i)
            p.append(static_cast<char>(mMemory.Get(interface, U8(req, 4), address + static_cast<uint32_t>(i))));
        return ok(p);
    }
    case kSetModuleType:
        mFlash.Update([&req](ModuleState& s) { s.moduleType = U8(req, 3); });
        return ok();
    case kRebootModule:
        mEvents->append(QStringLiteral("reboot %1").arg(mOptions.port));
        // Set before ok(), which copies the plan as it stands. A negative delay becomes 0.
        plan.departure = Departure{true, std::max(0, mOptions.rebootDelayMs)};
        return ok();
    // Reached by a code that IsCommand accepts but no case handles.
    default: break;
    }
    plan.reply = RejectedReply();
    return plan;
}

}
