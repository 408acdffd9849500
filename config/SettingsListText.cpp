/*
 * Decides which list row stands for a field's value and gives texts for rows, unlisted values and
 * the note about them. ChoiceForValue and OutOfListKeys treat switches alike: no value of theirs
 * is ever out of list.
 */
#include "config/SettingsListText.h"

#include "config/CConfigBlockIF.h"
#include "config/ConfigSettings.h"

#include <QCoreApplication>

namespace SettingsListText
{

QString CodeText(int value)
{
    return QCoreApplication::translate("SettingsListText", "Code %1").arg(value);
}

QString EntryText(const CSettingDef& def, const CSettingEntry& entry)
{
    // Without a context the text is shown untranslated.
    if (!def.mTextContext)
        return entry.mText;
    return QCoreApplication::translate(def.mTextContext, entry.mText.toUtf8().constData());
}

ListChoice ChoiceForValue(const CSettingDef& def, int value)
{
    // Any nonzero value selects row 1.
    if (def.mMapping == CListMapping::Switch)
        return {value ? 1 : 0, QString()};
    const int position = def.PositionOfValue(value);
    if (position >= 0)
        return {position, QString()};
    // The position just past the last entry: with three entries, value 9 gives position 3 and
    // "Code 9".
    return {static_cast<int>(def.mEntries.size()), CodeText(value)};
}

QStringList OutOfListKeys(const CConfigBlockIF& block)
{
    QStringList keys;
    for (const CSettingDef& def : block.Layout().mSettings) {
        int value = 0;
        // Fields GetField gives no value for are skipped too.
        if (def.mMapping == CListMapping::Switch || !block.GetField(def.mKey, value))
            continue;
        if (!def.EntryForValue(value))
            keys << def.mKey;
    }
    return keys;
}

QString OutOfListNote(const QStringList& keys)
{
    if (keys.isEmpty())
        return QString();
    return QCoreApplication::translate("SettingsListText",
                                       "Settings loaded; values outside their lists (shown as \"Code N\"): %1.")
        .arg(keys.join(QStringLiteral(", ")));
}

}
