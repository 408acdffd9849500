#pragma once

#include <QString>

#include <functional>
#include <vector>

class CConfigBlockIF;

// Description of the settings of one configuration block model: where each
// field lives in the configuration word, its settings file key, its factory
// default and the entries the user chooses from. The pages and the command
// line tool both show and accept these entries.

// One entry of a setting's list: the text shown and the field value it stands for.
struct CSettingEntry
{
    QString mText;
    int mValue = 0;
};

// How a page's list maps to the field.
enum class CListMapping
{
    Index,    // the field holds the list position
    ItemData, // the field holds the entry's value (item data of the list)
    Switch,   // boolean field: true for any list position but 0
};

struct CSettingDef
{
    QString mKey;        // settings file key, e.g. "_inputVideoFormat"
    int mByte = 0;       // byte of the configuration word
    int mShift = 0;      // lowest bit of the field in that byte
    int mWidth = 0;      // number of bits
    bool mInverted = false; // the bit holds NOT value (boolean fields)
    int mDefault = 0;    // factory default
    CListMapping mMapping = CListMapping::Index;
    QString mComboBox;   // object name of the page's list
    // Translation context of the entry texts: the page form whose list shows
    // them, so that every view of a value reads as the list does.
    const char* mTextContext = nullptr;
    std::vector<CSettingEntry> mEntries; // in the page's list order

    std::function<int(const CConfigBlockIF&)> mGet;
    std::function<void(CConfigBlockIF&, int)> mSet;

    int Mask() const { return (1 << mWidth) - 1; }
    // The entry of a value, null when the list does not offer it.
    const CSettingEntry* EntryForValue(int value) const;
    // The list position of a value, -1 when not offered.
    int PositionOfValue(int value) const;
};

// All settings of one model, in the order of the settings file.
struct CConfigLayout
{
    int mTypeId = 0;   // module type ID; its name is the settings file group
    int mWordSize = 0; // bytes of the configuration word
    std::vector<CSettingDef> mSettings;

    // Finds a setting by its key, with or without the leading underscore.
    const CSettingDef* Find(const QString& key) const;
};

// Accessors of a field of a derived block, for CSettingDef::mGet / mSet.
// Boolean fields read as 0/1 and become true for any non-zero value.
template <class Block, class T>
void BindField(CSettingDef& def, T Block::*member)
{
    def.mGet = [member](const CConfigBlockIF& block) {
        return static_cast<int>(static_cast<const Block&>(block).*member);
    };
    def.mSet = [member](CConfigBlockIF& block, int value) {
        static_cast<Block&>(block).*member = static_cast<T>(value);
    };
}

// A setting of `width` bits at bit `shift` of word byte `byte`, default 0.
CSettingDef MakeSetting(const char* key, int byte, int shift, int width, const char* comboBox,
                        std::vector<CSettingEntry> entries, CListMapping mapping = CListMapping::Index);

// Entries numbered by list position: {texts[0], 0}, {texts[1], 1}, ...
std::vector<CSettingEntry> IndexedEntries(const std::vector<QString>& texts);
