#pragma once

#include <QString>
#include <QStringList>

class CConfigBlockIF;
struct CSettingDef;
struct CSettingEntry;

// How a settings list shows a field's value, including values the list
// does not offer (a module or a settings file may hold any bit pattern).
namespace SettingsListText
{

struct ListChoice
{
    int position = -1;    // the list position to select
    QString extraText;    // text of an extra, not selectable entry at `position`; empty when none
};

// The entry of the value; for a value the list does not offer, an extra
// entry "Code N" after the list's own entries.
ListChoice ChoiceForValue(const CSettingDef& def, int value);
// "Code N".
QString CodeText(int value);
// An entry's text in the user's language, as the page's list shows it.
QString EntryText(const CSettingDef& def, const CSettingEntry& entry);

// The settings file keys of the block's fields whose values no list entry
// stands for, in settings file order.
QStringList OutOfListKeys(const CConfigBlockIF& block);
// The status line after a load that gave such values; empty when keys is empty.
QString OutOfListNote(const QStringList& keys);

}
