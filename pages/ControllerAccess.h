#pragma once

#include "config/StatusView.h"

#include <QString>

class CDeviceController;

// The window's narrow view of the device controller: link ownership, the
// status tick and the settings commands, each refused with a reason while
// the link is owned by a discovery pass or an update stage.
namespace ControllerAccess
{
struct Result
{
    bool ok = false;
    QString message; // text for the status line when !ok; may be empty
};

// True while a discovery pass or an update stage owns the serial link.
bool LinkBusy(const CDeviceController& c, QString* reason = nullptr);
// An action on the module may not go to it now: the link is owned
// elsewhere or the module does not answer; reason gets the text to show.
bool ActionRefused(const CDeviceController& c, QString* reason = nullptr);
// Reads the status registers of a page type when the link is free.
bool StatusTick(CDeviceController& c, int pageType);
// The status timer's tick: starts a status read off the GUI thread.
bool StartStatusRead(CDeviceController& c, int pageType);
StatusRegisters Registers(const CDeviceController& c);
// Reads the configuration word; 0 on success.
int RefreshConfiguration(CDeviceController& c);
// A list's choice: stores the value into the named field and writes the word.
Result WriteSetting(CDeviceController& c, const QString& key, int value);
Result SaveSettingsFile(CDeviceController& c, const QString& path);
Result OpenSettingsFile(CDeviceController& c, const QString& path);
Result RevertSettings(CDeviceController& c);
// Developer register write; 0 on success.
int PokeRegister(CDeviceController& c, const QString& addressText, const QString& valueText);
// Reads the status registers of a page type into the mirror (the register
// panel's Update All); refused with a status message while the link is busy.
bool ReadStatusRegisters(CDeviceController& c, int pageType);
}
