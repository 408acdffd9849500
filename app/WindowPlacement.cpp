/*
 * Decides by a case-insensitive prefix test on the platform name, so "wayland-egl" counts as
 * Wayland and "xcb" does not.
 */
#include "app/WindowPlacement.h"

namespace WindowPlacement
{

bool PlatformHasGlobalPosition(const QString& platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseInsensitive);
}

QPoint PositionToStore(const QString& platformName, QPoint windowPosition, QPoint storedPosition)
{
    return PlatformHasGlobalPosition(platformName) ? windowPosition : storedPosition;
}

}
