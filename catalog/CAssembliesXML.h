/*
 * Declares the DOM-backed implementations of the assembly catalog interfaces. The reader owns the
 * document and creates an object per assembly; from there objects are created level by level,
 * assembly to FPGA to lookup table. Each class joins an abstract interface, which callers use,
 * with CCommonXML, which supplies the attribute and element helpers. The objects handed out belong
 * to the caller, not to the reader.
 */
#pragma once

#include "catalog/CAssembliesXMLIF.h"
#include "catalog/CCommonXML.h"

#include <QDomDocument>
#include <QDomElement>

#include <memory>

// Reads an assembly catalog: the assemblies of one module type with their
// release, board assembly number, module type file and firmware files.
class CAssembliesXML : public CAssembliesXMLIF, public CCommonXML
{
public:
    CAssembliesXML();
    ~CAssembliesXML() override;

    bool Load(const QString& fileName) override;
    int GetType() const override;
    void GetAssemblies(QList<CAssemblyXMLIF*>& assemblies) const override;
    QString GetVersion() const override;
    bool HasError() const override;
    QString TakeErrorText() override;

private:
    // Set once in the constructor; Load compares the file's version with it.
    const QString mExpectedVersion;
    // Null until a file is parsed, and null again after a version mismatch, so code that
    // dereferences it must check first.
    std::unique_ptr<QDomDocument> mDocument;
    // HasError is derived from this text, so there is no separate flag to keep in step.
    QString mErrorText;
};

// Element classes: each wraps one DOM element. GetId, GetVersion and
// GetFileName share one implementation through this base.
class CAssemblyElementXML : public CCommonXML
{
public:
    explicit CAssemblyElementXML(const QDomElement& element) : mElement(element) {}

protected:
    // These helpers cannot override the interface getters, because the interfaces are unrelated
    // base classes. That is why each derived class forwards to them explicitly.
    uint8_t ReadId() const;
    CVersion ReadVersion() const;
    QString ReadFileName() const;

    // Copying a QDomElement shares the underlying node rather than duplicating the subtree, so
    // holding it by value is cheap.
    QDomElement mElement;
};

// Unlike the FPGA and lookup table classes it has no version or file name of its own: these come
// from child elements such as Release and SafeBoot, and only the ID uses the shared helper.
class CAssemblyXML : public CAssemblyXMLIF, public CAssemblyElementXML
{
public:
    explicit CAssemblyXML(const QDomElement& element) : CAssemblyElementXML(element) {}

    uint8_t GetId() const override { return ReadId(); }
    CVersion GetReleaseVersion() const override;
    QString GetBoardAssembly() const override;
    QString GetModuleTypeFile() const override;
    CVersion GetSafeBootVersion() const override;
    QString GetSafeBootFile() const override;
    CVersion GetCncAppVersion() const override;
    QString GetCncAppFile() const override;
    void GetFpgas(QList<CAssemblyFPGAXMLIF*>& fpgas) const override;
};

class CAssemblyFPGAXML : public CAssemblyFPGAXMLIF, public CAssemblyElementXML
{
public:
    explicit CAssemblyFPGAXML(const QDomElement& element) : CAssemblyElementXML(element) {}

    uint8_t GetId() const override { return ReadId(); }
    CVersion GetVersion() const override { return ReadVersion(); }
    QString GetFileName() const override { return ReadFileName(); }
    void GetLookupTables(QList<CAssemblyLookupTableXMLIF*>& tables) const override;
};

class CAssemblyLookupTableXML : public CAssemblyLookupTableXMLIF, public CAssemblyElementXML
{
public:
    explicit CAssemblyLookupTableXML(const QDomElement& element) : CAssemblyElementXML(element) {}

    uint8_t GetId() const override { return ReadId(); }
    CVersion GetVersion() const override { return ReadVersion(); }
    QString GetFileName() const override { return ReadFileName(); }
};
