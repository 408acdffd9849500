#pragma once

// Block and firmware transfers of a module: begin, chunks, end, and what an
// image looks like in flash meanwhile. Beginning a firmware transfer erases
// the image's flash (its version reads as erased until the image is complete
// again); a transfer the host gives up on leaves a half-written image.

#include "ReplyPlan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>

namespace calyxsim
{

class DeviceMemory;
class FaultSwitches;
class PersistentState;
struct ModuleOptions;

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

class Transfers
{
public:
    // Event lines ("image ...", "vanish ...", "fail ...") go to *events.
    Transfers(const ModuleOptions& options, PersistentState& flash, DeviceMemory& memory, FaultSwitches& faults,
              QStringList* events);

    // Requests of the transfer commands.
    ReplyPlan BeginFirmware(const QByteArray& request);
    ReplyPlan BeginBlock(const QByteArray& request, bool write);
    ReplyPlan WriteChunk(const QByteArray& request);
    // shortRead: the reply carries at most that many bytes (0: half of what was asked).
    ReplyPlan ReadChunk(const QByteArray& request, std::optional<int> shortRead);
    ReplyPlan End();

    // A request of another command means the host gave up on the open transfer.
    void AbandonUnlessPartOf(uint8_t code);
    // Drops the open transfer; its image stays as far as it came.
    void Abandon();

    std::optional<ImageRecord> Image(const QString& key) const;

private:
    enum class Kind
    {
        None,
        BlockWrite,
        BlockRead,
        Application,
        Fpga,
        LookupTable,
    };

    struct Open
    {
        Kind kind = Kind::None;
        uint8_t a = 0; // FPGA id (blocks) or FPGA device (images)
        uint8_t b = 0; // block id or lookup table id
        uint32_t size = 0;
        uint32_t done = 0; // bytes written or read so far
        int chunks = 0;
        QByteArray data;
        QString imageKey;
    };

    bool UnplugNow(ReplyPlan* plan);
    bool FailChunkNow(ReplyPlan* plan);
    uint32_t ChunkSize() const;
    QByteArray ChunkSizePayload() const;
    void AddBusyRun(ReplyPlan* plan, uint8_t code, int count) const;
    void Event(const QString& text) { mEvents->append(text); }

    const ModuleOptions& mOptions;
    PersistentState& mFlash;
    DeviceMemory& mMemory;
    FaultSwitches& mFaults;
    QStringList* mEvents;
    Open mOpen;
    std::map<QString, ImageRecord> mImages;
};

}
