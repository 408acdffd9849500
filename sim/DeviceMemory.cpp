/*
 * Keeps the status registers in one byte array and the bytes of other devices in a sparse map, and
 * routes host reads and writes to one or the other. Changing the input or resetting the registers
 * ends in Recompute, which picks the signal object of the current layout type and lets it rewrite
 * registers from that signal and the configuration word. The flash state and the options are held
 * by reference, so both must outlive this object.
 */
#include "DeviceMemory.h"

#include "ModuleOptions.h"
#include "PersistentState.h"

namespace calyxsim
{

namespace
{

QByteArray ResetValues(const HardwareLayout* layout)
{
    return layout ? layout->StatusRegisters() : QByteArray(kStatusRegisterCount, '\0');
}

bool IsStatusRegister(uint8_t interface, uint8_t device, uint32_t address)
{
    return interface == kInterfaceSpiControl && device == 0 && address < kStatusRegisterCount;
}

}

// Only the reset values are loaded here; the registers that follow the signal are not derived
// until the first Recompute.
DeviceMemory::DeviceMemory(const PersistentState& flash, const ModuleOptions& options)
    : mFlash(flash), mOptions(options), mRegisters(ResetValues(flash.Layout()))
{
}

void DeviceMemory::ResetRegisters()
{
    mRegisters = ResetValues(mFlash.Layout());
    Recompute();
}

void DeviceMemory::SetRegister(int address, uint8_t value)
{
    // Addresses outside the register range are ignored.
    if (address >= 0 && address < kStatusRegisterCount)
        mRegisters[address] = static_cast<char>(value);
}

void DeviceMemory::Set(uint8_t interface, uint8_t device, uint32_t address, uint8_t value)
{
    if (IsStatusRegister(interface, device, address))
        mRegisters[static_cast<int>(address)] = static_cast<char>(value);
    else
        mMemory[{interface, device, address}] = value;
}

uint8_t DeviceMemory::Get(uint8_t interface, uint8_t device, uint32_t address) const
{
    if (IsStatusRegister(interface, device, address))
        return static_cast<uint8_t>(mRegisters[static_cast<int>(address)]);
    // Looking up with find keeps the read from adding an entry; a byte never written reads as 0.
    const auto it = mMemory.find({interface, device, address});
    return it != mMemory.end() ? it->second : 0;
}

bool DeviceMemory::SetInput(const QStringList& assignments, QString* error)
{
    bool ok = false;
    // Each board type has its own signal object, so settings made for one survive a change of
    // board.
    switch (mFlash.LayoutTypeId()) {
    case kTypeKite3g: ok = mKiteInput.Apply(assignments, error); break;
    case kTypeMoth2: ok = mMoth2Input.Apply(assignments, error); break;
    case kTypeKite3d: ok = mKite3dSignals.Apply(assignments, error); break;
    default:
        if (error)
            *error = QStringLiteral("module %1 has no simulated input").arg(mOptions.port);
        break;
    }
    if (ok)
        Recompute();
    return ok;
}

void DeviceMemory::Recompute()
{
    // The configuration word lives in parameter block 0 of FPGA 0.
    const ModuleState& state = mFlash.State();
    const auto found = state.blocks.find({0, 0});
    const QByteArray word = found != state.blocks.end() ? found->second.data : QByteArray();
    switch (mFlash.LayoutTypeId()) {
    case kTypeKite3g: ComputeKiteStatus(mKiteInput, word, &mRegisters); break;
    case kTypeMoth2: ComputeMoth2Status(mMoth2Input, word, &mRegisters); break;
    case kTypeKite3d: mKite3dSignals.Compute(word, &mRegisters); break;
    default: break;
    }
}

}
