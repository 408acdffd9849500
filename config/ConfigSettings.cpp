/*
 * Builds setting definitions and searches them by value or by key. Searches run from the front, so
 * the first match wins, and a miss gives null or -1.
 */
#include "config/ConfigSettings.h"

const CSettingEntry* CSettingDef::EntryForValue(int value) const
{
    for (const CSettingEntry& entry : mEntries) {
        if (entry.mValue == value)
            return &entry;
    }
    return nullptr;
}

// Position and value differ for ItemData lists: with the codes 0, 1, 9 in that order, value 9
// gives position 2.
int CSettingDef::PositionOfValue(int value) const
{
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].mValue == value)
            return static_cast<int>(i);
    }
    return -1;
}

// The key "protocol" finds "_protocol", but a key given with an underscore matches only one stored
// with it.
const CSettingDef* CConfigLayout::Find(const QString& key) const
{
    for (const CSettingDef& def : mSettings) {
        if (def.mKey == key || (def.mKey.startsWith(QLatin1Char('_')) && def.mKey.mid(1) == key))
            return &def;
    }
    return nullptr;
}

std::vector<CSettingEntry> IndexedEntries(const std::vector<QString>& texts)
{
    std::vector<CSettingEntry> entries;
    entries.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        entries.push_back(CSettingEntry{texts[i], static_cast<int>(i)});
    return entries;
}

// The accessors and the text context stay empty here; the caller fills them in, as with BindField.
CSettingDef MakeSetting(const char* key, int byte, int shift, int width, const char* comboBox,
                        std::vector<CSettingEntry> entries, CListMapping mapping)
{
    CSettingDef def;
    def.mKey = QString::fromLatin1(key);
    def.mByte = byte;
    def.mShift = shift;
    def.mWidth = width;
    def.mComboBox = QString::fromLatin1(comboBox);
    def.mEntries = std::move(entries);
    def.mMapping = mapping;
    return def;
}
