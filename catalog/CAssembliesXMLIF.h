#pragma once

#include "model/CVersion.h"

#include <QList>
#include <QString>

#include <cstdint>

class CAssemblyLookupTableXMLIF
{
public:
    virtual ~CAssemblyLookupTableXMLIF() = default;
    virtual uint8_t GetId() const = 0;
    virtual CVersion GetVersion() const = 0;
    virtual QString GetFileName() const = 0;
};

class CAssemblyFPGAXMLIF
{
public:
    virtual ~CAssemblyFPGAXMLIF() = default;
    virtual uint8_t GetId() const = 0;
    virtual CVersion GetVersion() const = 0;
    virtual QString GetFileName() const = 0;
    // Appends new objects to the caller's list; the caller deletes them.
    virtual void GetLookupTables(QList<CAssemblyLookupTableXMLIF*>& tables) const = 0;
};

class CAssemblyXMLIF
{
public:
    virtual ~CAssemblyXMLIF() = default;
    virtual uint8_t GetId() const = 0;
    virtual CVersion GetReleaseVersion() const = 0;
    virtual QString GetBoardAssembly() const = 0;
    virtual QString GetModuleTypeFile() const = 0;
    virtual CVersion GetSafeBootVersion() const = 0;
    virtual QString GetSafeBootFile() const = 0;
    virtual CVersion GetCncAppVersion() const = 0;
    virtual QString GetCncAppFile() const = 0;
    // Appends new objects to the caller's list; the caller deletes them.
    virtual void GetFpgas(QList<CAssemblyFPGAXMLIF*>& fpgas) const = 0;
};

// Reader of an assembly catalog file (assembly.xml). Load first; every getter
// may be called after a failed Load and then returns its default.
class CAssembliesXMLIF
{
public:
    virtual ~CAssembliesXMLIF() = default;
    virtual bool Load(const QString& fileName) = 0;
    virtual int GetType() const = 0;
    // Appends one new element object per Assembly; the caller deletes them.
    virtual void GetAssemblies(QList<CAssemblyXMLIF*>& assemblies) const = 0;
    virtual QString GetVersion() const = 0;
    virtual bool HasError() const = 0;
    // Returns the accumulated error text and clears it.
    virtual QString TakeErrorText() = 0;
};
