#pragma once

#include <QString>

// Fixed name tables shared by the catalog files, the module description and
// the device settings files. Names are case-sensitive.
namespace CatalogNames
{
// Module type IDs of the supported models.
enum ModuleTypeId
{
    kTypeUnknown = 0,
    kTypeKite3G = 1,
    kTypeMoth2 = 2,
    kTypeKite3D = 3,
};

// "Unknown", "KITE-3G", "MOTH2", "KITE-3D" for 0..3; empty text for any
// other ID. The names also name the groups of the device settings files.
QString ModuleTypeName(int typeId);

// The module type ID of a name; 0 for a name that is not in the table.
int ModuleTypeIdFromName(const QString& name);

// "I2C" 0, "SPI Control" 1, "SPI Config" 2, "JTAG" 3; -1 for any other name.
int InterfaceNumberFromName(const QString& name);

// The name of an interface number, empty text for numbers outside 0..3.
QString InterfaceName(int interfaceNumber);
}
