#pragma once

// A module's device memory as the host reads and writes it: the status
// registers (interface 1, device 0, addresses 0..63), which follow the
// simulated input signal and the configuration word, and the memory of every
// other device.

#include "Kite3dStatusRegs.h"
#include "KiteStatusRegs.h"
#include "Moth2StatusRegs.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <tuple>

namespace calyxsim
{

struct ModuleOptions;
class PersistentState;

class DeviceMemory
{
public:
    // The registers start at the reset values of the flash's board.
    DeviceMemory(const PersistentState& flash, const ModuleOptions& options);

    // Back to the reset values of the board (after the board changed), then
    // recomputed.
    void ResetRegisters();
    QByteArray StatusRegisters() const { return mRegisters; }
    void SetRegister(int address, uint8_t value);
    void Set(uint8_t interface, uint8_t device, uint32_t address, uint8_t value);
    uint8_t Get(uint8_t interface, uint8_t device, uint32_t address) const;

    // Changes the simulated input signal ("key=value" assignments of the
    // board, all or none) and recomputes the registers.
    bool SetInput(const QStringList& assignments, QString* error);
    // Recomputes the registers that follow the input signal and the
    // configuration word. Registers set by hand keep their value until then.
    void Recompute();

private:
    const PersistentState& mFlash;
    const ModuleOptions& mOptions;
    QByteArray mRegisters;
    std::map<std::tuple<uint8_t, uint8_t, uint32_t>, uint8_t> mMemory;
    KiteInputSignal mKiteInput;
    Moth2InputSignal mMoth2Input;
    Kite3dStatusRegs mKite3dSignals;
};

}
