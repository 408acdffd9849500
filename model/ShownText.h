#pragma once

#include <QString>

// Text that came from a module or a file (names, serial numbers, history
// messages, file names) as it may be shown: a control character would act
// on a terminal (clear the screen, set the window's title, move the cursor)
// or vanish in a text field, so each is written out as \xHH (\u00HH for the
// controls above 0x7F). Everything else stays as it is.
namespace ShownText
{
// Every control character escaped: C0 (line breaks and tabs included), DEL
// and C1.
QString Escaped(const QString& text);
// For lines of terminal output: as Escaped, but line breaks and tabs stay.
QString ForTerminal(const QString& text);
}
