#pragma once

#include <QColor>

class QPalette;

// The colours of the texts the dialogs mark (a warning, a failed record, a
// differing setting), taken from the palette of the desktop theme and kept
// legible on it: every text colour reaches kMinimumContrast against the
// ground it is drawn on, in light and dark themes alike.
namespace DialogColors
{

// WCAG's minimum contrast for normal text.
constexpr double kMinimumContrast = 4.5;

// Contrast ratio of two colours (1 to 21), from their relative luminance.
double Contrast(const QColor& a, const QColor& b);

// `wanted`, or the nearest colour on the way from it to `fallback` that
// reaches kMinimumContrast on `ground`; `fallback` itself when none does
// (the palette's own text colour for that ground).
QColor Legible(const QColor& wanted, const QColor& ground, const QColor& fallback);

struct Colors
{
    QColor warning;           // a warning on the dialog's background (Window)
    QColor failed;            // a failed result in a table (Base)
    QColor differsBackground; // a differing row of the Compare table
    QColor differsText;
    QColor sameText;          // a setting that agrees: quieter than the others
};

Colors For(const QPalette& palette);

}
