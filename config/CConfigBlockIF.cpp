/*
 * Converts between a model's setting fields, the packed configuration word in the module, and a
 * settings file. Each conversion walks the model's CConfigLayout and reaches the fields through
 * each setting's mGet and mSet, so a model supplies a description instead of its own packing code.
 * Reading a word or loading a file stores values without comparing them with the list entries;
 * SetSetting() is the path that does compare them.
 */
#include "config/CConfigBlockIF.h"

#include "catalog/CatalogNames.h"
#include "link/CModuleProtocol.h"

#include <QSettings>

CConfigBlockIF::CConfigBlockIF(uint8_t fpgaId, uint8_t blockId)
    : mFpgaId(fpgaId), mBlockId(blockId)
{
}

CConfigBlockIF::~CConfigBlockIF() = default;

QString CConfigBlockIF::GroupName() const
{
    return CatalogNames::ModuleTypeName(Layout().mTypeId);
}

// Collects the settings placed in this byte. In a two-bit field at shift 4 the value 3 contributes
// 0x30. Bits that no setting owns stay 0, and an index outside the word gives 0.
int CConfigBlockIF::PackLayoutByte(int index) const
{
    const CConfigLayout& layout = Layout();
    if (index < 0 || index >= layout.mWordSize)
        return 0;
    int byte = 0;
    for (const CSettingDef& def : layout.mSettings) {
        if (def.mByte != index)
            continue;
        const int value = def.mGet(*this);
        // Values wider than their field lose their upper bits.
        const int bits = def.mInverted ? (value == 0 ? 1 : 0) : (value & def.Mask());
        byte |= bits << def.mShift;
    }
    return byte & 0xFF;
}

QByteArray CConfigBlockIF::PackWord() const
{
    QByteArray word;
    for (int i = 0; i < WordSize(); ++i)
        word.append(static_cast<char>(PackLayoutByte(i)));
    return word;
}

// The buffer must reach every mByte of the layout; no length is checked here.
void CConfigBlockIF::DecodeWord(const unsigned char* word)
{
    for (const CSettingDef& def : Layout().mSettings) {
        const int bits = (word[def.mByte] >> def.mShift) & def.Mask();
        def.mSet(*this, def.mInverted ? (bits == 0 ? 1 : 0) : bits);
    }
}

void CConfigBlockIF::SetLayoutDefaults()
{
    for (const CSettingDef& def : Layout().mSettings)
        def.mSet(*this, def.mDefault);
}

void CConfigBlockIF::SaveLayout(QSettings& settings) const
{
    for (const CSettingDef& def : Layout().mSettings)
        settings.setValue(def.mKey, def.mGet(*this));
}

void CConfigBlockIF::LoadLayout(QSettings& settings)
{
    // The defaults go in first because the loop uses each field's current value as the fallback
    // for a missing key.
    SetLayoutDefaults();
    for (const CSettingDef& def : Layout().mSettings) {
        // A missing key keeps the default; anything that is not a 32-bit
        // decimal number gives 0. The text is converted here because
        // QVariant::toInt narrows larger numbers instead of refusing them.
        bool ok = false;
        // For example, 4294967297 is stored as 0 instead of being narrowed to 1.
        const int value = settings.value(def.mKey, def.mGet(*this)).toString().toInt(&ok, 10);
        def.mSet(*this, ok ? value : 0);
    }
}

int CConfigBlockIF::ReadWord(CModuleProtocol& protocol)
{
    // Four bytes is the largest word this buffer holds, so a layout's mWordSize must not exceed 4.
    unsigned char word[4] = {0, 0, 0, 0};
    const int size = WordSize();
    mLastReadResult = protocol.ReadBlock(mFpgaId, mBlockId, word, size);
    // Returning before the decode keeps the fields as they were; the zeros in the buffer would
    // otherwise look like settings.
    if (mLastReadResult != 0)
        return 0;
    DecodeWord(word);
    return size;
}

// Sends all bytes, since the settings share them. Unowned bits go out as 0, whatever the module
// held there.
int CConfigBlockIF::WriteWord(CModuleProtocol& protocol) const
{
    unsigned char word[4] = {0, 0, 0, 0};
    const int size = WordSize();
    for (int i = 0; i < size; ++i)
        word[i] = static_cast<unsigned char>(PackLayoutByte(i));
    return protocol.WriteBlock(mFpgaId, mBlockId, word, size);
}

std::vector<CConfigBlockIF::SettingState> CConfigBlockIF::ListSettings() const
{
    std::vector<SettingState> states;
    for (const CSettingDef& def : Layout().mSettings) {
        SettingState state;
        // Points into the layout, so the layout has to outlive the returned list.
        state.mDef = &def;
        state.mValue = def.mGet(*this);
        if (const CSettingEntry* entry = def.EntryForValue(state.mValue))
            state.mText = entry->mText;
        states.push_back(state);
    }
    return states;
}

bool CConfigBlockIF::GetField(const QString& key, int& value) const
{
    const CSettingDef* def = Layout().Find(key);
    if (!def)
        return false;
    value = def->mGet(*this);
    return true;
}

bool CConfigBlockIF::SetField(const QString& key, int value)
{
    const CSettingDef* def = Layout().Find(key);
    if (!def)
        return false;
    def->mSet(*this, value);
    return true;
}

QString CConfigBlockIF::EntryText(const QString& key) const
{
    const CSettingDef* def = Layout().Find(key);
    if (!def)
        return QString();
    const CSettingEntry* entry = def->EntryForValue(def->mGet(*this));
    return entry ? entry->mText : QString();
}

CConfigBlockIF::SetResult CConfigBlockIF::SetSetting(const QString& key, int value)
{
    const CSettingDef* def = Layout().Find(key);
    if (!def)
        return SetResult::UnknownKey;
    // Unlike SetField(), this refuses a value without a list entry and leaves the field unchanged.
    if (!def->EntryForValue(value))
        return SetResult::InvalidValue;
    def->mSet(*this, value);
    return SetResult::Ok;
}

CConfigBlockIF::SetResult CConfigBlockIF::SetSetting(const QString& key, const QString& textOrNumber)
{
    const CSettingDef* def = Layout().Find(key);
    if (!def)
        return SetResult::UnknownKey;

    // Exact texts come first, so an entry whose text is itself a number can still be chosen by
    // that text.
    for (const CSettingEntry& entry : def->mEntries) {
        if (entry.mText == textOrNumber) {
            def->mSet(*this, entry.mValue);
            return SetResult::Ok;
        }
    }
    bool isNumber = false;
    const int number = textOrNumber.trimmed().toInt(&isNumber, 10);
    // Once the text is a number, no looser text match follows. For a list with "10 Bit" as 2 and
    // "12 Bit" as 3, "3" selects 12 Bit, "12" is InvalidValue, and " 12 bit " falls through to the
    // comparison below.
    if (isNumber)
        return SetSetting(key, number);

    const QString wanted = textOrNumber.trimmed();
    const CSettingEntry* match = nullptr;
    for (const CSettingEntry& entry : def->mEntries) {
        if (entry.mText.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            if (match)
                return SetResult::InvalidValue; // ambiguous
            match = &entry;
        }
    }
    if (!match)
        return SetResult::InvalidValue;
    def->mSet(*this, match->mValue);
    return SetResult::Ok;
}
