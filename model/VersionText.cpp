/*
 * Turns versions into text and back; "None" and "Pending" hold no dot, so ParseVersion gives 0.0
 * for both.
 */
#include "model/VersionText.h"

#include <QStringList>

QString VersionText(CVersion version)
{
    if (version.IsNone())
        return QStringLiteral("None");
    // Must follow the IsNone test, since 255.255 would match here too.
    if (version.mMajor == 254 || version.mMinor == 255)
        return QStringLiteral("Pending");
    return QStringLiteral("%1.%2").arg(version.mMajor).arg(version.mMinor);
}

CVersion ParseVersion(const QString& text)
{
    // "1.300" gives 1.44 (300 - 256).
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return CVersion(0, 0);
    // A part that does not convert gives 0 (toInt returns 0 on failure).
    return CVersion(static_cast<uint8_t>(parts[0].toInt()), static_cast<uint8_t>(parts[1].toInt()));
}
