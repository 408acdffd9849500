/*
 * Passes requests for a module on to the device controller and turns them away while a firmware
 * update or a module search is under way. LinkBusy makes that decision for status and
 * configuration reads, setting changes, opening a settings file, reverting and register writes.
 * Registers stands apart: it copies the values the controller hands out without asking LinkBusy.
 */
#include "ui/ControllerAccess.h"

#include "app/CDeviceController.h"
#include "app/DeviceSettingsFile.h"
#include "config/CConfigBlockIF.h"
#include "engine/CCmdEngine.h"

#include <QCoreApplication>

namespace ControllerAccess
{
namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

int RegisterCountOfPage(int pageType)
{
    switch (pageType) {
    case 1: return 15;
    case 2: return 48;
    case 3: return 16;
    // A page type without a count gives 0; StatusTick passes that 0 on and still returns true.
    default: return 0;
    }
}

}

bool LinkBusy(const CDeviceController& c, QString* reason)
{
    // The update is tested first, so its text is the one given when both apply. The reason may be
    // null and is left unchanged when the link is free.
    if (c.mUpdateInProgress) {
        if (reason)
            *reason = Tr("Changing Module data disabled during firmware update.");
        return true;
    }
    if (c.IsDiscovering()) {
        if (reason)
            *reason = Tr("Searching for modules; try again when the search has ended.");
        return true;
    }
    return false;
}

bool StatusTick(CDeviceController& c, int pageType)
{
    if (!c.IsConnected() || LinkBusy(c))
        return false;
    c.ReadStatusRegisters(RegisterCountOfPage(pageType));
    return true;
}

bool ReadStatusRegisters(CDeviceController& c, int pageType)
{
    return StatusTick(c, pageType);
}

StatusRegisters Registers(const CDeviceController& c)
{
    StatusRegisters regs{};
    const auto& mirror = c.StatusRegisters();
    std::copy(mirror.begin(), mirror.end(), regs.begin());
    return regs;
}

int RefreshConfiguration(CDeviceController& c)
{
    if (!c.IsConnected() || LinkBusy(c))
        return -7;
    return c.Engine().ReadConfiguration();
}

Result WriteSetting(CDeviceController& c, const QString& key, int value)
{
    Result r;
    QString reason;
    if (LinkBusy(c, &reason)) {
        r.message = reason;
        return r;
    }
    CConfigBlockIF* block = c.ConfigBlock();
    if (!c.IsConnected() || !block)
        return r;
    // The value goes into the block before the write; a field the block does not accept ends here,
    // before the engine is called.
    if (!block->SetField(key, value))
        return r;
    r.ok = c.Engine().WriteConfigBlock(block->mFpgaId, block->mBlockId);
    return r;
}

Result SaveSettingsFile(CDeviceController& c, const QString& path)
{
    Result r;
    const auto saved = DeviceSettingsFile::Save(path, c.Engine(), c.IsConnected() ? c.ConfigBlock() : nullptr);
    r.ok = saved.ok;
    r.message = saved.message;
    return r;
}

Result OpenSettingsFile(CDeviceController& c, const QString& path)
{
    Result r;
    QString reason;
    if (LinkBusy(c, &reason)) {
        r.message = reason;
        return r;
    }
    const auto opened = DeviceSettingsFile::Open(path, c.Engine(), c.IsConnected() ? c.ConfigBlock() : nullptr);
    r.ok = opened.ok;
    r.message = opened.message;
    return r;
}

Result RevertSettings(CDeviceController& c)
{
    Result r;
    QString reason;
    if (LinkBusy(c, &reason)) {
        r.message = reason;
        return r;
    }
    if (c.IsConnected())
        DeviceSettingsFile::Revert(c.Engine(), c.ConfigBlock());
    // Here ok means that the request was not refused: it is also true with no module connected,
    // when nothing is reverted.
    r.ok = true;
    return r;
}

int PokeRegister(CDeviceController& c, const QString& addressText, const QString& valueText)
{
    // A busy link gives the code for invalid input; the reason has to be asked of LinkBusy.
    if (LinkBusy(c))
        return CDeviceController::kInvalidRegisterInput;
    return c.PokeRegister(addressText, valueText);
}

}
