/*
 * Translates between names and numbers by position in two fixed tables.
 */
#include "catalog/CatalogNames.h"

#include <array>

namespace
{
// The position is the ID, so the order must match ModuleTypeId; inserting a name in the middle
// would renumber those after it.
const std::array<const char*, 4> kModuleTypeNames = {"Unknown", "KITE-3G", "MOTH2", "KITE-3D"};
const std::array<const char*, 4> kInterfaceNames = {"I2C", "SPI Control", "SPI Config", "JTAG"};

// The array size is deduced, so one search serves tables of different lengths.
template <std::size_t N>
int IndexOf(const std::array<const char*, N>& table, const QString& name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(table[i]))
            return static_cast<int>(i);
    }
    return -1;
}
}

namespace CatalogNames
{
QString ModuleTypeName(int typeId)
{
    if (typeId < 0 || typeId >= static_cast<int>(kModuleTypeNames.size()))
        return QString();
    return QString::fromLatin1(kModuleTypeNames[static_cast<std::size_t>(typeId)]);
}

int ModuleTypeIdFromName(const QString& name)
{
    const int index = IndexOf(kModuleTypeNames, name);
    // An unmatched name gives the same 0 as the name "Unknown", so callers cannot tell the two
    // apart.
    return index < 0 ? kTypeUnknown : index;
}

int InterfaceNumberFromName(const QString& name)
{
    return IndexOf(kInterfaceNames, name);
}

QString InterfaceName(int interfaceNumber)
{
    if (interfaceNumber < 0 || interfaceNumber >= static_cast<int>(kInterfaceNames.size()))
        return QString();
    return QString::fromLatin1(kInterfaceNames[static_cast<std::size_t>(interfaceNumber)]);
}
}
