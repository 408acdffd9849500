/*
 * Turns an assembly catalog file into element objects that read their values on demand. Load
 * parses the document and keeps it only if its version matches; GetAssemblies then wraps its
 * Assembly elements, and those objects hand out FPGA and lookup table objects in the same way. A
 * getter goes back to the DOM on every call, so no parsed value is cached. Load has to succeed
 * before GetAssemblies can return anything.
 */
#include "catalog/CAssembliesXML.h"

#include "catalog/CatalogNames.h"

namespace
{
const QString kModule = QStringLiteral("Module");
const QString kVersion = QStringLiteral("version");
const QString kFileName = QStringLiteral("filename");

const CCommonXML::LoadTexts kLoadTexts = {
    "CAssembliesXML::load - File open failed: ",
    "CAssembliesXML::load - Parse failed line=",
    true,
};
}

CAssembliesXML::CAssembliesXML() : mExpectedVersion(QStringLiteral("0.1")) {}

CAssembliesXML::~CAssembliesXML() = default;

bool CAssembliesXML::Load(const QString& fileName)
{
    // Unlike the module type reader, this one keeps its error text to itself.
    if (!ParseFile(fileName, kLoadTexts, mDocument, mErrorText))
        return false;
    // GetVersion reads mDocument, so this must come after the parse and before the reset below.
    const QString version = GetVersion();
    // The match is on exact text, not on numeric order: "0.1" passes, while "0.10" or "0.2" is
    // rejected.
    if (version == mExpectedVersion)
        return true;
    AppendVersionError(mErrorText, mExpectedVersion, version);
    // Dropping the parsed document makes a version mismatch look like an unloaded file to the
    // getters, so GetAssemblies appends nothing from a format this reader does not know.
    mDocument.reset();
    return false;
}

int CAssembliesXML::GetType() const
{
    // "unknown" is not a module type name, so every failure case gives 0.
    return CatalogNames::ModuleTypeIdFromName(
        GetUniqueElementAttribute(mDocument.get(), kModule, QStringLiteral("type")));
}

QString CAssembliesXML::GetVersion() const
{
    return GetUniqueElementAttribute(mDocument.get(), kModule, kVersion);
}

void CAssembliesXML::GetAssemblies(QList<CAssemblyXMLIF*>& assemblies) const
{
    // documentElement() below would go through a null pointer before a successful Load; the
    // caller's list is left as it was.
    if (!mDocument)
        return;
    const QDomElement module = FindFirstElement(mDocument->documentElement(), kModule);
    for (const QDomElement& element : FindAllElements(module, QStringLiteral("Assembly")))
        assemblies.append(new CAssemblyXML(element));
}

bool CAssembliesXML::HasError() const
{
    return !mErrorText.isEmpty();
}

QString CAssembliesXML::TakeErrorText()
{
    // The copy has to be taken before the clear. Once cleared, HasError gives false until another
    // error is recorded.
    QString text = mErrorText;
    mErrorText.clear();
    return text;
}

uint8_t CAssemblyElementXML::ReadId() const
{
    return GetUInt8Attribute(mElement, QStringLiteral("id"), 0);
}

CVersion CAssemblyElementXML::ReadVersion() const
{
    return GetVersionAttribute(mElement, kVersion);
}

QString CAssemblyElementXML::ReadFileName() const
{
    return GetTextAttribute(mElement, kFileName);
}

CVersion CAssemblyXML::GetReleaseVersion() const
{
    return GetVersionAttribute(FindFirstElement(mElement, QStringLiteral("Release")), kVersion);
}

QString CAssemblyXML::GetBoardAssembly() const
{
    return GetTextAttribute(FindFirstElement(mElement, QStringLiteral("BoardAssembly")), QStringLiteral("number"));
}

QString CAssemblyXML::GetModuleTypeFile() const
{
    return GetTextAttribute(FindFirstElement(mElement, QStringLiteral("ModuleType")), kFileName);
}

// Makes the same element lookup as GetSafeBootFile, so version and file name describe the same
// SafeBoot entry; keep the two lookups alike. The CNCApp pair follows the same rule.
CVersion CAssemblyXML::GetSafeBootVersion() const
{
    return GetVersionAttribute(FindFirstElement(mElement, QStringLiteral("SafeBoot")), kVersion);
}

QString CAssemblyXML::GetSafeBootFile() const
{
    return GetTextAttribute(FindFirstElement(mElement, QStringLiteral("SafeBoot")), kFileName);
}

CVersion CAssemblyXML::GetCncAppVersion() const
{
    return GetVersionAttribute(FindFirstElement(mElement, QStringLiteral("CNCApp")), kVersion);
}

QString CAssemblyXML::GetCncAppFile() const
{
    return GetTextAttribute(FindFirstElement(mElement, QStringLiteral("CNCApp")), kFileName);
}

void CAssemblyXML::GetFpgas(QList<CAssemblyFPGAXMLIF*>& fpgas) const
{
    for (const QDomElement& element : FindAllElements(mElement, QStringLiteral("FPGA")))
        fpgas.append(new CAssemblyFPGAXML(element));
}

// The search starts at this FPGA's own element, not at the document, which ties the tables to
// their FPGA.
void CAssemblyFPGAXML::GetLookupTables(QList<CAssemblyLookupTableXMLIF*>& tables) const
{
    for (const QDomElement& element : FindAllElements(mElement, QStringLiteral("LookupTable")))
        tables.append(new CAssemblyLookupTableXML(element));
}
