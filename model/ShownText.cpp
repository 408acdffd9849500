/*
 * Replaces control characters with visible hex escapes in one shared loop; the two public
 * functions differ only in whether line breaks and tabs pass through.
 */
#include "model/ShownText.h"

namespace ShownText
{

namespace
{

bool IsControl(char16_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

QString Escape(const QString& text, bool keepLines)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // A carriage return is escaped even with keepLines.
        if (!IsControl(c) || (keepLines && (c == u'\n' || c == u'\t'))) {
            out += ch;
            continue;
        }
        if (c < 0x80)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

}

QString Escaped(const QString& text)
{
    return Escape(text, false);
}

QString ForTerminal(const QString& text)
{
    return Escape(text, true);
}

}
