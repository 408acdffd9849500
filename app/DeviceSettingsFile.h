#pragma once

#include <QString>

class CCmdEngine;
class CConfigBlockIF;

// Device settings files: an INI file with one group per model, named after
// the module type.
namespace DeviceSettingsFile
{
// "KITE-3G", "MOTH2", "KITE-3D", "Unknown"; empty for types of 4 and above.
QString GroupName(int moduleTypeId);
// "<home>/<group> Setup", the name Save offers.
QString DefaultFileName(int moduleTypeId);

struct Result
{
    bool ok = true;
    QString message; // the user's text when ok is false
};

// Writes the connected model's settings into fileName, replacing the file as
// a whole only once the new content is complete. With no module connected
// the file is left empty.
Result Save(const QString& fileName, CCmdEngine& engine, CConfigBlockIF* block);
// Loads the connected model's group of fileName into block and writes the
// whole configuration word to the module.
Result Open(const QString& fileName, CCmdEngine& engine, CConfigBlockIF* block);
// Factory settings, written to the module. Does nothing without a module.
void Revert(CCmdEngine& engine, CConfigBlockIF* block);
}
