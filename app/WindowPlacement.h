#pragma once

#include <QPoint>
#include <QString>

// Where the window goes on screen. On Wayland a program neither learns where
// its window is nor may place it: the compositor does both. There the stored
// position is not applied and not overwritten, so a later X11 session still
// finds the place the window had there.
namespace WindowPlacement
{
// Whether windows of the Qt platform `platformName` ("xcb", "wayland",
// "wayland-egl", "offscreen", ...) have a global position the program can
// read and set.
bool PlatformHasGlobalPosition(const QString& platformName);

// The position to store on close: the window's own where the platform has
// global positions, else the one stored before.
QPoint PositionToStore(const QString& platformName, QPoint windowPosition, QPoint storedPosition);
}
