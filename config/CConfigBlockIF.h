#pragma once

#include "config/ConfigSettings.h"
#include "engine/CParamBlockIF.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class CModuleProtocol;
class QSettings;

// The settings of one converter model, mirrored from the configuration word
// (3 or 4 bytes) kept in a parameter block of the module.
class CConfigBlockIF : public CParamBlockIF
{
public:
    CConfigBlockIF(uint8_t fpgaId, uint8_t blockId);
    ~CConfigBlockIF() override;

    // Sets every field to its factory default; returns 0.
    virtual int SetDefaults() = 0;
    // Writes one key per field into the group the caller has begun; true.
    virtual bool SaveSettings(QSettings& settings) = 0;
    // Defaults first, then every key present; a value that is not a number
    // reads as 0. Always true.
    virtual bool LoadSettings(QSettings& settings) = 0;
    // Reads the word; returns its byte count, or 0 when the read failed (the
    // fields are then unchanged).
    int ReadFromModule(CModuleProtocol& protocol) override = 0;
    // The protocol result of the last read of the word (0 after a successful
    // read, or before any).
    int LastReadResult() const override { return mLastReadResult; }
    // Sends the whole word; returns the protocol result (0 on success).
    int WriteToModule(CModuleProtocol& protocol) override = 0;

    // The model's description: keys, word layout, defaults and list entries.
    virtual const CConfigLayout& Layout() const = 0;

    // The settings file group of the model ("KITE-3G", "MOTH2", "KITE-3D").
    QString GroupName() const;
    int WordSize() const { return Layout().mWordSize; }
    // The configuration word built from the current fields.
    QByteArray PackWord() const;
    // Sets the fields from a received word of WordSize() bytes.
    void DecodeWord(const unsigned char* word);

    // Settings by key (with or without the leading underscore).

    struct SettingState
    {
        const CSettingDef* mDef = nullptr;
        int mValue = 0;
        QString mText; // entry text of the value, empty when the list does not offer it
    };
    enum class SetResult
    {
        Ok,
        UnknownKey,
        InvalidValue,
    };

    // Every setting with its current value, in settings file order.
    std::vector<SettingState> ListSettings() const;
    // The raw field; false for an unknown key.
    bool GetField(const QString& key, int& value) const;
    // Stores a raw value without validation (as a page does); false for an
    // unknown key.
    bool SetField(const QString& key, int value);
    // The entry text of the current value; empty for an unknown key or a
    // value the list does not offer.
    QString EntryText(const QString& key) const;
    // Sets a setting to a value its list offers.
    SetResult SetSetting(const QString& key, int value);
    // Sets a setting from an entry text or a number. An exact entry text wins,
    // then a decimal number that is an entry's value, then an entry text that
    // matches ignoring case and surrounding blanks.
    SetResult SetSetting(const QString& key, const QString& textOrNumber);

    uint8_t mFpgaId;
    uint8_t mBlockId;

protected:
    // Shared implementations of the slots, driven by Layout().
    int PackLayoutByte(int index) const;
    void SetLayoutDefaults();
    void SaveLayout(QSettings& settings) const;
    void LoadLayout(QSettings& settings);
    int ReadWord(CModuleProtocol& protocol);
    int WriteWord(CModuleProtocol& protocol) const;

private:
    int mLastReadResult = 0;
};
