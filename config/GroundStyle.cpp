/*
 * Rewrites style sheets declaration by declaration so that their colours suit a dark window. A
 * style is split at the semicolons, each part is compared in normalised form with a fixed set of
 * colours, and the results are joined again. Parts that match nothing keep their own spelling.
 */
#include "config/GroundStyle.h"

#include <QStringList>

#include <algorithm>

namespace GroundStyle
{

namespace
{

// A declaration without blanks and in lower case, for comparison.
QString Normal(const QString& declaration)
{
    QString s = declaration.toLower();
    s.remove(QLatin1Char(' '));
    s.remove(QLatin1Char('\t'));
    return s;
}

// Drops empty parts, so a closing semicolon does not produce an empty declaration.
QStringList Declarations(const QString& style)
{
    QStringList out;
    for (const QString& part : style.split(QLatin1Char(';'))) {
        const QString d = part.trimmed();
        if (!d.isEmpty())
            out << d;
    }
    return out;
}

// Expects text that has been through Normal(); the original spelling with blanks would not match.
bool IsGreyFieldBackground(const QString& normal)
{
    return normal == QLatin1String("background-color:rgb(243,243,243)") ||
           normal == QLatin1String("background-color:rgb(204,204,204)");
}

QString ForDark(const QString& declaration)
{
    const QString n = Normal(declaration);
    if (n == QLatin1String("color:black") || n == QLatin1String("color:rgb(0,0,0)"))
        return QStringLiteral("color: palette(window-text)");
    if (n == QLatin1String("color:rgb(0,0,220)"))
        return QStringLiteral("color: rgb(120,160,255)");
    if (n == QLatin1String("color:rgb(153,0,0)") || n == QLatin1String("color:darkred"))
        return QStringLiteral("color: rgb(255,120,120)");
    if (IsGreyFieldBackground(n))
        return QStringLiteral("background-color: palette(window)");
    return declaration;
}

}

// Uses only the strongest and weakest channel: pure red gives (255 + 0) / 2 = 127 and counts as
// dark, while mid grey 128 counts as light.
bool IsDark(int red, int green, int blue)
{
    const int lightness = (std::max({red, green, blue}) + std::min({red, green, blue})) / 2;
    return lightness < 128;
}

QString ForGround(const QString& style, bool dark)
{
    if (!dark)
        return style;
    QStringList out;
    for (const QString& d : Declarations(style))
        out << ForDark(d);
    return out.join(QStringLiteral("; "));
}

QString FieldStyle(const QString& formStyle, bool editable, bool dark)
{
    if (!editable)
        return ForGround(formStyle, dark);
    QStringList out;
    for (const QString& d : Declarations(formStyle)) {
        // The grey has to go before ForGround runs, because on a dark ground ForGround would turn
        // it into the palette's window colour and it would no longer be recognised.
        if (!IsGreyFieldBackground(Normal(d)))
            out << d;
    }
    return ForGround(out.join(QStringLiteral("; ")), dark);
}

}
