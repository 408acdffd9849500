/*
 * Gives pages free functions over a CDeviceController, most of which pass the call straight on.
 * The settings calls cut the controller's result down to its ok flag and message, and the register
 * calls turn a page type into a count or copy the values out.
 */
#include "pages/ControllerAccess.h"

#include "app/CDeviceController.h"

namespace ControllerAccess
{
namespace
{

Result From(const CDeviceController::SettingsResult& r)
{
    return {r.ok, r.message};
}

}

bool LinkBusy(const CDeviceController& c, QString* reason)
{
    return c.LinkBusy(reason);
}

bool ActionRefused(const CDeviceController& c, QString* reason)
{
    if (c.LinkBusy(reason))
        return true;
    // Reached only with the link free, so a busy link's reason is not overwritten. When nothing
    // refuses, reason ends up empty.
    const QString refusal = c.NotAnsweringRefusal();
    if (reason)
        *reason = refusal;
    return !refusal.isEmpty();
}

bool StartStatusRead(CDeviceController& c, int pageType)
{
    return c.StartStatusRead(pageType);
}

bool StatusTick(CDeviceController& c, int pageType)
{
    return c.StatusTick(pageType);
}

bool ReadStatusRegisters(CDeviceController& c, int pageType)
{
    const int count = CDeviceController::StatusRegisterCountOfPage(pageType);
    // A page type with no status registers gives false without a read; otherwise 0 from the
    // controller counts as success.
    return count > 0 && c.ReadStatusRegisters(count) == 0;
}

StatusRegisters Registers(const CDeviceController& c)
{
    StatusRegisters regs{};
    const auto& mirror = c.StatusRegisters();
    // std::copy does not check the target's size, so StatusRegisters must have room for the whole
    // mirror.
    std::copy(mirror.begin(), mirror.end(), regs.begin());
    return regs;
}

int RefreshConfiguration(CDeviceController& c)
{
    return c.RefreshConfiguration();
}

Result WriteSetting(CDeviceController& c, const QString& key, int value)
{
    return From(c.WriteSetting(key, value));
}

Result SaveSettingsFile(CDeviceController& c, const QString& path)
{
    return From(c.SaveSettingsFile(path));
}

Result OpenSettingsFile(CDeviceController& c, const QString& path)
{
    return From(c.OpenSettingsFile(path));
}

Result RevertSettings(CDeviceController& c)
{
    return From(c.RevertSettings());
}

int PokeRegister(CDeviceController& c, const QString& addressText, const QString& valueText)
{
    return c.PokeRegister(addressText, valueText);
}

}
