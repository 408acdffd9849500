/*
 * Presents one module type description file as a set of objects. CModuleTypeXML owns the DOM
 * document, and the element classes each wrap one element and read its attributes when asked.
 * Callers receive the element objects as interface pointers and may delete them through these,
 * since the interfaces have virtual destructors. CCommonXML supplies the search and attribute
 * helpers to both the reader and the element classes.
 */
#pragma once

#include "catalog/CCommonXML.h"
#include "catalog/CModuleTypeXMLIF.h"

#include <QDomDocument>
#include <QDomElement>

#include <memory>

// Reads a module type definition file: the FPGAs of a module type, how each
// is reached, its firmware and revision addresses, parameter blocks and
// lookup tables.
class CModuleTypeXML : public CModuleTypeXMLIF, public CCommonXML
{
public:
    CModuleTypeXML();
    ~CModuleTypeXML() override;

    bool Load(const QString& fileName) override;
    QString GetVersion() const override;
    int GetType() const override;
    uint8_t GetFpgaId() const override;
    uint16_t GetAddress() const override;
    void GetFpgas(QList<CModuleTypeFPGAXMLIF*>& fpgas) const override;
    bool HasError() const override;
    QString TakeErrorText() override;

private:
    // The first ModuleType element below the root; null without a document.
    QDomElement ModuleTypeElement() const;

    // Compared as text with the version a file declares.
    const QString mExpectedVersion;
    // Null until a Load succeeds, and null again after a failed one.
    std::unique_ptr<QDomDocument> mDocument;
    // Open and version failures add to this text and a parse failure replaces it; TakeErrorText
    // empties it.
    QString mErrorText;
};

// Element classes: each wraps one DOM element. GetId, GetName and
// GetDeviceId share one implementation through this base.
class CModuleTypeElementXML : public CCommonXML
{
public:
    explicit CModuleTypeElementXML(const QDomElement& element) : mElement(element) {}

protected:
    // These have names of their own because a GetId here would not override the pure virtual GetId
    // of an unrelated interface base. Each concrete class forwards its override to them.
    uint8_t ReadId() const;
    QString ReadName() const;
    uint8_t ReadDeviceId() const;

    // Refers to a node of the document's tree; copying a QDomElement does not copy the subtree.
    QDomElement mElement;
};

class CModuleTypeFPGAXML : public CModuleTypeFPGAXMLIF, public CModuleTypeElementXML
{
public:
    explicit CModuleTypeFPGAXML(const QDomElement& element) : CModuleTypeElementXML(element) {}

    uint8_t GetId() const override { return ReadId(); }
    QString GetName() const override { return ReadName(); }
    int GetInterface() const override;
    uint8_t GetDeviceId() const override { return ReadDeviceId(); }
    void GetParamBlocks(QList<CModuleTypeBlockXMLIF*>& blocks) const override;
    void GetLookupTables(QList<CModuleTypeLookupTableXMLIF*>& tables) const override;
    int GetFirmwareInterface() const override;
    uint8_t GetFirmwareDeviceId() const override;
    uint32_t GetFirmwareStart() const override;
    uint32_t GetFirmwareRevisionStart() const override;
    uint32_t GetLookupTableRegisterStart() const override;
};

// The block interface has no device ID, so the inherited ReadDeviceId is not forwarded here.
class CModuleTypeBlockXML : public CModuleTypeBlockXMLIF, public CModuleTypeElementXML
{
public:
    explicit CModuleTypeBlockXML(const QDomElement& element) : CModuleTypeElementXML(element) {}

    uint8_t GetId() const override { return ReadId(); }
    QString GetName() const override { return ReadName(); }
    uint16_t GetStart() const override;
    uint16_t GetLength() const override;
};

// Start and length have 32 bits here, against 16 for parameter blocks.
class CModuleTypeLookupTableXML : public CModuleTypeLookupTableXMLIF, public CModuleTypeElementXML
{
public:
    explicit CModuleTypeLookupTableXML(const QDomElement& element) : CModuleTypeElementXML(element) {}

    uint8_t GetId() const override { return ReadId(); }
    QString GetName() const override { return ReadName(); }
    uint8_t GetDeviceId() const override { return ReadDeviceId(); }
    uint32_t GetStart() const override;
    uint32_t GetLength() const override;
};
