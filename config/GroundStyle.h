#pragma once

// Colours of texts drawn on the window's own background. The forms and the
// status colour rule are made for a light window; on a dark desktop theme
// the window's background is dark, and the same colours would be black on
// dark grey. These functions give the style a widget on the window's
// background gets for the style its form or the status rule gives it. The
// status texts beside the module drawings lie on that background too (the
// pictures are transparent around the drawing); the white captions on the
// drawing keep their colour.

#include <QString>

namespace GroundStyle
{

// Whether a window background of that colour is dark (lightness below the
// middle, as HSL lightness).
bool IsDark(int red, int green, int blue);

// On a light ground the style unchanged. On a dark ground: black text takes
// the palette's window text colour, the status blue and dark red (and the
// forms' dark red) become a light blue and a light red, and the light grey
// background of read-only fields becomes the window colour. Other
// declarations stay as they are.
QString ForGround(const QString& style, bool dark);

// The style of a line edit whose form gives it the grey background of a
// read-only field: the form's style while read-only, without the grey
// background while it can be edited (editable fields look editable);
// adapted to the ground as ForGround.
QString FieldStyle(const QString& formStyle, bool editable, bool dark);

}
