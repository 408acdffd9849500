/*
 * Loads a module type description into a DOM document and answers each query from that document on
 * demand. Load comes first and keeps the document only if it parses and declares the expected
 * version; otherwise mDocument is null and the getters return their fallback values. GetFpgas
 * creates an object for each FPGA element, and these create the parameter block and lookup table
 * objects in turn. Version and type need a ModuleType element that is unique in the whole
 * document, while the FPGA ID, the address and the FPGA list use the first one below the root.
 */
#include "catalog/CModuleTypeXML.h"

#include "catalog/CatalogNames.h"
#include "link/Log.h"

namespace
{
const QString kModuleType = QStringLiteral("ModuleType");

// The last field keeps the file error code out of the text for open failures.
const CCommonXML::LoadTexts kLoadTexts = {
    "CModuleTypeXML::load - File open failed: ",
    "CModuleTypeXML::load - Parse failed line=",
    false,
};
}

CModuleTypeXML::CModuleTypeXML() : mExpectedVersion(QStringLiteral("0.1")) {}

CModuleTypeXML::~CModuleTypeXML() = default;

bool CModuleTypeXML::Load(const QString& fileName)
{
    if (!ParseFile(fileName, kLoadTexts, mDocument, mErrorText)) {
        qCDebug(lcCatalog).noquote() << mErrorText;
        return false;
    }
    const QString version = GetVersion();
    // The comparison is on text, so "0.10" does not match "0.1". A ModuleType element that is
    // missing, duplicated or without a version yields "unknown" and is refused here as well.
    if (version == mExpectedVersion)
        return true;
    AppendVersionError(mErrorText, mExpectedVersion, version);
    qCDebug(lcCatalog).noquote() << mErrorText;
    // Without this the getters would go on answering from a file of the wrong version.
    mDocument.reset();
    return false;
}

QString CModuleTypeXML::GetVersion() const
{
    return GetUniqueElementAttribute(mDocument.get(), kModuleType, QStringLiteral("version"));
}

int CModuleTypeXML::GetType() const
{
    // "unknown" is not a module type name, so every failure case gives 0.
    return CatalogNames::ModuleTypeIdFromName(
        GetUniqueElementAttribute(mDocument.get(), kModuleType, QStringLiteral("type")));
}

QDomElement CModuleTypeXML::ModuleTypeElement() const
{
    if (!mDocument)
        return QDomElement();
    return FindFirstElement(mDocument->documentElement(), kModuleType);
}

uint8_t CModuleTypeXML::GetFpgaId() const
{
    // Without a document ModuleTypeElement gives a null element. It has no attributes, so the
    // default 0 comes back and no separate check is needed.
    return GetUInt8Attribute(ModuleTypeElement(), QStringLiteral("fpgaID"), 0);
}

uint16_t CModuleTypeXML::GetAddress() const
{
    return GetUInt16Attribute(ModuleTypeElement(), QStringLiteral("addr"), 0);
}

void CModuleTypeXML::GetFpgas(QList<CModuleTypeFPGAXMLIF*>& fpgas) const
{
    const QDomElement moduleType = ModuleTypeElement();
    if (moduleType.isNull())
        return;
    // Elements are found at any depth below ModuleType. The objects are added to what the list
    // already holds, and the receiver has to delete them.
    for (const QDomElement& element : FindAllElements(moduleType, QStringLiteral("FPGA")))
        fpgas.append(new CModuleTypeFPGAXML(element));
}

bool CModuleTypeXML::HasError() const
{
    // Reports text that has not been taken yet, not the outcome of the last Load: a successful
    // Load does not clear text left by an earlier failure.
    return !mErrorText.isEmpty();
}

QString CModuleTypeXML::TakeErrorText()
{
    QString text = mErrorText;
    mErrorText.clear();
    return text;
}

uint8_t CModuleTypeElementXML::ReadId() const
{
    return GetUInt8Attribute(mElement, QStringLiteral("id"), 0);
}

QString CModuleTypeElementXML::ReadName() const
{
    return GetTextAttribute(mElement, QStringLiteral("name"));
}

uint8_t CModuleTypeElementXML::ReadDeviceId() const
{
    return GetUInt8Attribute(mElement, QStringLiteral("deviceID"), 0);
}

int CModuleTypeFPGAXML::GetInterface() const
{
    // 0 is a valid interface number ("I2C"), so -1 marks a missing attribute. A name outside the
    // table gives -1 too.
    if (!mElement.hasAttribute(QStringLiteral("interfaceID")))
        return -1;
    return CatalogNames::InterfaceNumberFromName(mElement.attribute(QStringLiteral("interfaceID")));
}

void CModuleTypeFPGAXML::GetParamBlocks(QList<CModuleTypeBlockXMLIF*>& blocks) const
{
    for (const QDomElement& element : FindAllElements(mElement, QStringLiteral("ParamBlock")))
        blocks.append(new CModuleTypeBlockXML(element));
}

void CModuleTypeFPGAXML::GetLookupTables(QList<CModuleTypeLookupTableXMLIF*>& tables) const
{
    for (const QDomElement& element : FindAllElements(mElement, QStringLiteral("LookupTable")))
        tables.append(new CModuleTypeLookupTableXML(element));
}

int CModuleTypeFPGAXML::GetFirmwareInterface() const
{
    const QDomElement firmware = FindFirstElement(mElement, QStringLiteral("Firmware"));
    // As in GetInterface, -1 covers a missing attribute and an unknown name, and here also a
    // missing Firmware element.
    if (firmware.isNull() || !firmware.hasAttribute(QStringLiteral("interfaceID")))
        return -1;
    return CatalogNames::InterfaceNumberFromName(firmware.attribute(QStringLiteral("interfaceID")));
}

uint8_t CModuleTypeFPGAXML::GetFirmwareDeviceId() const
{
    // The defaults apply to a Firmware element without the attribute; no
    // Firmware element at all gives 0.
    const QDomElement firmware = FindFirstElement(mElement, QStringLiteral("Firmware"));
    if (firmware.isNull())
        return 0;
    return GetUInt8Attribute(firmware, QStringLiteral("deviceID"), 0x66);
}

uint32_t CModuleTypeFPGAXML::GetFirmwareStart() const
{
    const QDomElement firmware = FindFirstElement(mElement, QStringLiteral("Firmware"));
    if (firmware.isNull())
        return 0;
    return GetUInt32Attribute(firmware, QStringLiteral("start"), 0x77);
}

uint32_t CModuleTypeFPGAXML::GetFirmwareRevisionStart() const
{
    const QDomElement revision = FindFirstElement(mElement, QStringLiteral("FirmwareRevision"));
    if (revision.isNull())
        return 0;
    // An element without "start" gives 0x55, while a missing element gives 0, so the two cases
    // stay distinguishable.
    return GetUInt32Attribute(revision, QStringLiteral("start"), 0x55);
}

uint32_t CModuleTypeFPGAXML::GetLookupTableRegisterStart() const
{
    const QDomElement reg = FindFirstElement(mElement, QStringLiteral("LookupTableRegister"));
    if (reg.isNull())
        return 0;
    return GetUInt32Attribute(reg, QStringLiteral("start"), 0x55);
}

uint16_t CModuleTypeBlockXML::GetStart() const
{
    // Only the low 16 bits are kept: "0x12345" gives 0x2345.
    return GetUInt16Attribute(mElement, QStringLiteral("start"), 0);
}

uint16_t CModuleTypeBlockXML::GetLength() const
{
    return GetUInt16Attribute(mElement, QStringLiteral("length"), 0);
}

uint32_t CModuleTypeLookupTableXML::GetStart() const
{
    // The 32-bit reader is needed for starts of 0x80000000 and above, which the signed number rule
    // would turn into 0.
    return GetUInt32Attribute(mElement, QStringLiteral("start"), 0);
}

uint32_t CModuleTypeLookupTableXML::GetLength() const
{
    return GetUInt32Attribute(mElement, QStringLiteral("length"), 0);
}
