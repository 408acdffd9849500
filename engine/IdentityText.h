#pragma once

#include <QString>

// The module's identity texts (name, board assembly number, serial number):
// what a field of the module can store and how a stored text is shown.
//
// The module keeps each text in a fixed-width byte field. Texts are sent as
// UTF-8 and read back byte for byte as Latin-1, so only characters whose
// UTF-8 and Latin-1 bytes agree come back unchanged: plain ASCII. Control
// characters are left out as well, and a zero byte would end the text.
namespace IdentityText
{

enum class Field
{
    Name,
    Assembly,
    Serial,
};

// Bytes of the module's field (8, 9, 8); one byte per storable character.
int MaxLength(Field field);
// "name", "assembly number", "serial number".
QString FieldWord(Field field);
// A character the module stores and gives back unchanged: printable ASCII.
bool IsStorable(QChar c);
// Why text cannot be stored in the field; empty when it can. Empty text and
// text of blanks only are refused: a module without name or serial number
// cannot be told apart from an unprogrammed one.
QString Problem(Field field, const QString& text);

// What a line edit makes of text while the user types it: Invalid (the
// field cannot hold it: too long or a character the module cannot store),
// Intermediate (nothing but blanks yet) or Acceptable.
enum class TypingState
{
    Invalid,
    Intermediate,
    Acceptable,
};
TypingState StateWhileTyping(Field field, const QString& text);
// The rule of the field for a tooltip or after a refused keystroke.
QString Rule(Field field);

// Bytes of 0xFF in a field mean it was never programmed (erased flash).
bool IsErased(const QString& stored);
// The module's name as lists show it: "untitled" when it has none; control
// characters written out (ShownText).
QString DisplayName(const QString& stored);
// A stored text for an editable field: empty when the field was never
// programmed, else the text itself with its control characters written out.
QString EditableText(const QString& stored);

}
