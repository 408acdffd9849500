#pragma once

// One virtual module: the module side of the serial protocol. A
// VirtualModule knows nothing about file descriptors: bytes go in with
// Receive(), replies come out of Advance() at the times the module sends
// them. The Simulator moves them over a pty. Not thread-safe by itself; the
// Simulator serialises every access.
//
// It is made of parts of one job each: the line (LineFraming), the command
// set (CommandDispatch), transfers and images (Transfers), fault switches
// (FaultSwitches), flash and power (PersistentState), and device memory with
// the simulated input (DeviceMemory).

#include "CommandDispatch.h"
#include "DeviceMemory.h"
#include "FaultSwitches.h"
#include "LineFraming.h"
#include "ModuleOptions.h"
#include "ModuleState.h"
#include "PersistentState.h"
#include "ReplyPlan.h"
#include "SimTypes.h"
#include "Transfers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace calyxsim
{

class VirtualModule
{
public:
    explicit VirtualModule(const ModuleOptions& options);
    VirtualModule(const VirtualModule&) = delete;
    VirtualModule& operator=(const VirtualModule&) = delete;

    const ModuleOptions& Options() const { return mOptions; }
    ModuleOptions& MutableOptions() { return mOptions; }
    int Port() const { return mOptions.port; }

    // Power: PowerUp boots the application if flash holds one, else the safe-boot
    // firmware. PowerDown drops everything in flight.
    void PowerUp(TimePoint now);
    void PowerDown();

    // Bytes from the host.
    void Receive(const char* data, int size, TimePoint now);
    // Handles every request that is complete by now and appends the bytes that
    // are due to *out. Returns when the module next needs attention
    // (TimePoint::max() when it waits for the host).
    TimePoint Advance(TimePoint now, QByteArray* out);
    // Set once a reply with a departure (reboot, unplug fault) has gone out.
    std::optional<Departure> TakeDeparture() { return mLine.TakeDeparture(); }
    // Event lines for the program's output ("image ...", "reboot ...").
    QStringList TakeEvents();

    // Observation.
    const ModuleState& State() const { return mFlash.State(); }
    bool RunsApplication() const { return mFlash.RunsApplication(); }
    // Requests received per command code (malformed ones under their first byte).
    uint64_t RequestCount(int code) const { return mLine.RequestCount(code); }
    LineCounts Line() const { return mLine.Counts(); }
    void ResetCounters() { mLine.ResetCounters(); }
    std::optional<ImageRecord> Image(const QString& key) const { return mTransfers.Image(key); }
    QByteArray StatusRegisters() const { return mMemory.StatusRegisters(); }

    // Control.
    void AddFault(const Fault& fault) { mFaults.Add(fault); }
    // Removes every fault switch; busy replies of a busy fault that have not
    // begun to go out are dropped (the module is no longer busy).
    void ClearFaults();
    void SetRegister(int address, uint8_t value) { mMemory.SetRegister(address, value); }
    void SetMemory(uint8_t interface, uint8_t device, uint32_t address, uint8_t value)
    {
        mMemory.Set(interface, device, address, value);
    }
    // Changes the simulated input signal ("key=value" assignments of the
    // model, all or none) and recomputes the status registers from it and the
    // configuration word. Registers set with SetRegister keep their value
    // until the next input or configuration change.
    bool SetInput(const QStringList& assignments, QString* error = nullptr)
    {
        return mMemory.SetInput(assignments, error);
    }
    // Set when the input of the options could not be applied.
    QString InputError() const { return mInputError; }
    // Changes the persistent state (and saves it when a state file is in use).
    template <typename Fn>
    void UpdateState(Fn&& fn)
    {
        mFlash.Update(std::forward<Fn>(fn));
    }
    // Set when the state file exists but could not be read; the module then
    // never writes it (so a damaged file is not replaced by a factory state).
    QString LoadError() const { return mFlash.LoadError(); }

private:
    void Handle(const Request& request);
    void HandleReplay(const Request& request);

    ModuleOptions mOptions;
    QStringList mEvents;
    PersistentState mFlash;
    DeviceMemory mMemory;
    FaultSwitches mFaults;
    Transfers mTransfers;
    CommandDispatch mDispatch;
    LineFraming mLine;
    QString mInputError;
};

}
