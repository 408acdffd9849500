#include "ui/DialogColors.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace DialogColors
{

namespace
{

double Luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor Mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

bool IsDark(const QColor& c)
{
    return Luminance(c) < 0.18;
}

}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor Legible(const QColor& wanted, const QColor& ground, const QColor& fallback)
{
    constexpr int kSteps = 20;
    for (int i = 0; i <= kSteps; ++i) {
        const QColor c = Mix(wanted, fallback, double(i) / kSteps);
        if (Contrast(c, ground) >= kMinimumContrast)
            return c;
    }
    return fallback;
}

Colors For(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const QColor windowText = palette.color(QPalette::WindowText);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // A dark red on a light ground, a light red on a dark one.
    const QColor red = IsDark(window) ? QColor(255, 128, 128) : QColor(176, 0, 0);
    const QColor redOnBase = IsDark(base) ? QColor(255, 128, 128) : QColor(176, 0, 0);

    Colors c;
    c.warning = Legible(red, window, windowText);
    c.failed = Legible(redOnBase, base, text);
    // Differing rows: the ground tinted with the selection colour, the text
    // of the table on it.
    c.differsBackground = Mix(base, palette.color(QPalette::Highlight), 0.22);
    c.differsText = Legible(text, c.differsBackground, IsDark(c.differsBackground) ? QColor(Qt::white) : QColor(Qt::black));
    // Rows that agree: halfway to the ground, as far as legibility allows.
    c.sameText = Legible(Mix(text, base, 0.45), base, text);
    return c;
}

}
