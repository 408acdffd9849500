/*
 * Turns a module's status registers into the names of its inputs that carry video, and joins such
 * names with a serial number into one text. The type id picks the decoder, so the registers must
 * come from a module of that type. A type without a case gives an empty list.
 */
#include "config/LiveVideo.h"

#include "catalog/CatalogNames.h"
#include "config/Kite3dStatus.h"
#include "config/KiteStatus.h"
#include "config/Moth2Status.h"

namespace LiveVideo
{

QStringList Inputs(int typeId, const StatusRegisters& regs)
{
    QStringList inputs;
    switch (typeId) {
    case CatalogNames::kTypeKite3G: {
        const KiteStatusFields f = DecodeKiteStatus(regs);
        if (f.linkA)
            inputs << QStringLiteral("SDI link A");
        if (f.linkB)
            inputs << QStringLiteral("SDI link B");
        break;
    }
    case CatalogNames::kTypeKite3D:
        // Exactly 3 counts as present; other values leave the input out.
        if (Kite3dStatus::ReadLink(regs, Kite3dStatus::Link::One).present == 3)
            inputs << QStringLiteral("SDI 1");
        if (Kite3dStatus::ReadLink(regs, Kite3dStatus::Link::Two).present == 3)
            inputs << QStringLiteral("SDI 2");
        break;
    case CatalogNames::kTypeMoth2:
        if (DecodeMoth2Status(regs).inputPresent)
            inputs << QStringLiteral("SDI");
        break;
    default:
        break;
    }
    return inputs;
}

QString ModuleText(const QString& serial, const QStringList& inputs)
{
    // Both places are filled in one pass, so a "%2" inside the serial stays as it is.
    return QStringLiteral("%1 (%2)").arg(serial, inputs.join(QStringLiteral(", ")));
}

}
