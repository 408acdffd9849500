#pragma once

#include <QList>
#include <QString>

#include <cstdint>

class CModuleTypeBlockXMLIF
{
public:
    virtual ~CModuleTypeBlockXMLIF() = default;
    virtual uint8_t GetId() const = 0;
    virtual QString GetName() const = 0;
    virtual uint16_t GetStart() const = 0;
    virtual uint16_t GetLength() const = 0;
};

class CModuleTypeLookupTableXMLIF
{
public:
    virtual ~CModuleTypeLookupTableXMLIF() = default;
    virtual uint8_t GetId() const = 0;
    virtual QString GetName() const = 0;
    virtual uint8_t GetDeviceId() const = 0;
    virtual uint32_t GetStart() const = 0;
    virtual uint32_t GetLength() const = 0;
};

class CModuleTypeFPGAXMLIF
{
public:
    virtual ~CModuleTypeFPGAXMLIF() = default;
    virtual uint8_t GetId() const = 0;
    virtual QString GetName() const = 0;
    virtual int GetInterface() const = 0;
    virtual uint8_t GetDeviceId() const = 0;
    // Append new objects to the caller's list; the caller deletes them.
    virtual void GetParamBlocks(QList<CModuleTypeBlockXMLIF*>& blocks) const = 0;
    virtual void GetLookupTables(QList<CModuleTypeLookupTableXMLIF*>& tables) const = 0;
    virtual int GetFirmwareInterface() const = 0;
    virtual uint8_t GetFirmwareDeviceId() const = 0;
    virtual uint32_t GetFirmwareStart() const = 0;
    virtual uint32_t GetFirmwareRevisionStart() const = 0;
    virtual uint32_t GetLookupTableRegisterStart() const = 0;
};

// Reader of a module type definition file. Load first; every getter may be
// called after a failed Load and then returns its default.
class CModuleTypeXMLIF
{
public:
    virtual ~CModuleTypeXMLIF() = default;
    virtual bool Load(const QString& fileName) = 0;
    virtual QString GetVersion() const = 0;
    virtual int GetType() const = 0;
    virtual uint8_t GetFpgaId() const = 0;
    virtual uint16_t GetAddress() const = 0;
    // Appends one new element object per FPGA; the caller deletes them.
    virtual void GetFpgas(QList<CModuleTypeFPGAXMLIF*>& fpgas) const = 0;
    virtual bool HasError() const = 0;
    // Returns the accumulated error text and clears it.
    virtual QString TakeErrorText() = 0;
};
