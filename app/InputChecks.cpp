/*
 * Checks typed module types and register writes, and hands out numbers only when the whole input
 * passes. RegisterWriteProblem runs both of its texts through Hex before it applies the range
 * limits. On refusal the caller's output values stay untouched.
 */
#include "app/InputChecks.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace InputChecks
{

namespace
{

// A plain hexadecimal number (no sign, no prefix, no blanks).
bool Hex(const QString& text, unsigned* out)
{
    // toUInt with base 16 would also take a sign or a "0x" prefix, so the pattern decides first;
    // the limit of 8 digits keeps the value within 32 bits.
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    *out = text.toUInt(&ok, 16);
    return ok;
}

}

bool ModuleTypeFromText(const QString& text, int* type)
{
    // -1 marks text that matched nothing. Names must match exactly, so "kite-3g" is refused.
    // isDigit() also accepts digits of other scripts; the limit below 0x80 keeps the subtraction
    // of '0' within 0..9.
    int id = -1;
    if (text == QLatin1String("Kite-3G") || text == QLatin1String("KITE-3G"))
        id = 1;
    else if (text == QLatin1String("MOTH2"))
        id = 2;
    else if (text == QLatin1String("Kite-3D") || text == QLatin1String("KITE-3D"))
        id = 3;
    else if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 0x80)
        id = text.at(0).unicode() - '0';
    if (id < 0 || id > kMaxModuleType)
        return false;
    if (type)
        *type = id;
    return true;
}

QString ModuleTypeRule()
{
    return QCoreApplication::translate("InputChecks", "A module type number from 0 to %1, or KITE-3G, MOTH2 or KITE-3D.").arg(kMaxModuleType);
}

QString RegisterWriteProblem(const QString& addressText, const QString& valueText, unsigned* address,
                             unsigned* value)
{
    unsigned a = 0, v = 0;
    if (!Hex(addressText, &a))
        return QCoreApplication::translate("InputChecks", "Nothing was written: the register address \"%1\" is not a hexadecimal number (0 to 3f).")
            .arg(addressText);
    if (a > 0x3F)
        return QCoreApplication::translate("InputChecks", "Nothing was written: the register address %1 is above 3f.").arg(addressText);
    if (!Hex(valueText, &v))
        return QCoreApplication::translate("InputChecks", "Nothing was written: the value \"%1\" is not a hexadecimal number (0 to ff).").arg(valueText);
    if (v > 0xFF)
        return QCoreApplication::translate("InputChecks", "Nothing was written: the value %1 is above ff.").arg(valueText);
    if (address)
        *address = a;
    if (value)
        *value = v;
    return QString();
}

}
