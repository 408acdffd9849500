/*
 * Checks and words the module's identity texts for input and display. Problem gives the verdict on
 * a finished text and StateWhileTyping on a text in progress; both rest on MaxLength and
 * IsStorable, so a change there moves both together. DisplayName and EditableText go the other
 * way, from stored text to screen, and use IsErased to keep unprogrammed fields from showing as
 * 0xFF characters.
 */
#include "engine/IdentityText.h"

#include "link/CModuleProtocol.h"
#include "model/ShownText.h"

#include <QCoreApplication>

namespace IdentityText
{

int MaxLength(Field field)
{
    switch (field) {
    case Field::Name: return CModuleProtocol::kNameSize;
    case Field::Assembly: return CModuleProtocol::kBoardAssemblySize;
    case Field::Serial: return CModuleProtocol::kSerialNumberSize;
    }
    return 0;
}

QString FieldWord(Field field)
{
    switch (field) {
    case Field::Name: return QCoreApplication::translate("IdentityText", "name");
    case Field::Assembly: return QCoreApplication::translate("IdentityText", "assembly number");
    case Field::Serial: return QCoreApplication::translate("IdentityText", "serial number");
    }
    return QString();
}

bool IsStorable(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}

QString Rule(Field field)
{
    return QCoreApplication::translate("IdentityText", "The module stores a %1 of 1 to %2 characters: letters A-Z and a-z, digits, spaces and the "
              "punctuation of plain ASCII (no accents or other scripts).")
        .arg(FieldWord(field))
        .arg(MaxLength(field));
}

QString Problem(Field field, const QString& text)
{
    // Trimming serves this test alone: blanks around a text stay and count towards its length.
    if (text.trimmed().isEmpty())
        return QCoreApplication::translate("IdentityText", "The %1 is empty; nothing was written.").arg(FieldWord(field));
    for (const QChar c : text) {
        if (!IsStorable(c)) {
            // Only the first offending character is named. One that cannot be printed appears by
            // its code, so a tab reads U+0009.
            const QString shown = c.isPrint() ? QStringLiteral("\"%1\"").arg(c) : QStringLiteral("U+%1").arg(
                                                  c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
            return QCoreApplication::translate("IdentityText", "The module cannot store %1 in its %2 (plain ASCII letters, digits, spaces and "
                      "punctuation only); nothing was written.")
                .arg(shown, FieldWord(field));
        }
    }
    // The characters are known to be ASCII here, so size() equals the bytes the field needs.
    if (text.size() > MaxLength(field))
        return QCoreApplication::translate("IdentityText", "The %1 \"%2\" has %3 characters; the module stores at most %4. Nothing was written.")
            .arg(FieldWord(field), text)
            .arg(text.size())
            .arg(MaxLength(field));
    return QString();
}

TypingState StateWhileTyping(Field field, const QString& text)
{
    if (text.size() > MaxLength(field))
        return TypingState::Invalid;
    for (const QChar c : text)
        if (!IsStorable(c))
            return TypingState::Invalid;
    // Acceptable is reached exactly when Problem would return an empty string; blanks alone stay
    // Intermediate so that typing can go on.
    return text.trimmed().isEmpty() ? TypingState::Intermediate : TypingState::Acceptable;
}

bool IsErased(const QString& stored)
{
    // Without this test the loop would run zero times and an empty text would count as erased.
    if (stored.isEmpty())
        return false;
    for (const QChar c : stored)
        if (c.unicode() != 0xFF)
            return false;
    return true;
}

QString DisplayName(const QString& stored)
{
    if (stored.isEmpty() || IsErased(stored))
        return QCoreApplication::translate("IdentityText", "untitled");
    return ShownText::Escaped(stored);
}

QString EditableText(const QString& stored)
{
    return IsErased(stored) ? QString() : ShownText::Escaped(stored);
}

}
