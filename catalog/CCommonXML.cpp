/*
 * Gives the catalog readers their shared access to XML: loading a file into a DOM document,
 * finding elements in it, and turning attributes into numbers, texts and versions. ParseFile
 * checks a file in stages, from its kind to its size to its nesting depth, and hands over a
 * document only after the full parse has succeeded. In the number readers a default stands for an
 * absent attribute only; text that is present but unreadable becomes 0. No state is kept between
 * calls, so results travel through return values and reference parameters.
 */
#include "catalog/CCommonXML.h"

#include "catalog/CatalogFiles.h"
#include "model/VersionText.h"

#include <QDomNodeList>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

bool CCommonXML::GetNumberAttribute(const QDomElement& element, const QString& name, int& value) const
{
    if (!element.hasAttribute(name))
        return false;
    // A present but unreadable attribute still overwrites value, with 0, and counts as found.
    value = ParseNumber(element.attribute(name));
    return true;
}

QDomElement CCommonXML::FindFirstElement(const QDomElement& parent, const QString& tagName) const
{
    if (parent.isNull())
        return QDomElement();
    // Iterative pre-order walk, so that deeply nested files cannot exhaust the stack.
    QDomNode node = parent.firstChild();
    while (!node.isNull()) {
        if (node.isElement() && node.nodeName() == tagName)
            return node.toElement();
        // Going down before going sideways makes the first match the earliest one in document
        // order.
        if (node.hasChildNodes()) {
            node = node.firstChild();
            continue;
        }
        // A node without a next sibling sends the walk up until an ancestor has one. With children
        // A (holding B) and C, the walk visits A and B, climbs back to A and moves on to C.
        // Meeting parent on the way up ends the search, so siblings of parent are not visited.
        while (node.nextSibling().isNull()) {
            node = node.parentNode();
            if (node.isNull() || node == parent)
                return QDomElement();
        }
        node = node.nextSibling();
    }
    return QDomElement();
}

QList<QDomElement> CCommonXML::FindAllElements(const QDomElement& parent, const QString& tagName)
{
    QList<QDomElement> elements;
    if (parent.isNull())
        return elements;
    // A QDomNodeList is live and follows changes to the tree; the copied list stays fixed while a
    // caller works through it.
    const QDomNodeList nodes = parent.elementsByTagName(tagName);
    elements.reserve(nodes.count());
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomElement element = nodes.item(i).toElement();
        if (!element.isNull())
            elements.append(element);
    }
    return elements;
}

// "0x1F" gives 31 and "12" gives 12. "0X1F" misses the prefix test, is read as decimal and gives
// 0, as does "0x80000000", which exceeds a signed int. Callers cannot tell a real 0 from
// unreadable text.
int CCommonXML::ParseNumber(const QString& text)
{
    bool ok = false;
    // QString::toInt with base 16 accepts the "0x" prefix itself.
    const int value = text.startsWith(QLatin1String("0x")) ? text.toInt(&ok, 16) : text.toInt(&ok, 10);
    return ok ? value : 0;
}

QString CCommonXML::GetTextAttribute(const QDomElement& element, const QString& name)
{
    return element.hasAttribute(name) ? element.attribute(name) : QString();
}

CVersion CCommonXML::GetVersionAttribute(const QDomElement& element, const QString& name)
{
    if (!element.hasAttribute(name))
        return CVersion(0, 0);
    return ParseVersion(element.attribute(name));
}

QString CCommonXML::GetUniqueElementAttribute(const QDomDocument* document, const QString& tagName,
                                              const QString& attributeName)
{
    const QString unknown = QStringLiteral("unknown");
    if (!document)
        return unknown;
    const QDomNodeList nodes = document->elementsByTagName(tagName);
    // Matches at any depth count, so a second element nested somewhere in the file also gives
    // "unknown" and not the first one's value.
    if (nodes.count() != 1)
        return unknown;
    const QDomElement element = nodes.item(0).toElement();
    if (element.isNull() || !element.hasAttribute(attributeName))
        return unknown;
    return element.attribute(attributeName);
}

bool CCommonXML::ParseFile(const QString& fileName, const LoadTexts& texts, std::unique_ptr<QDomDocument>& document,
                           QString& errorText)
{
    // Dropping any earlier document first means that each failing return leaves the caller with
    // null, not with the previous file's content.
    document.reset();

    // Only regular files are read: a FIFO or a device would block or never end.
    const QFileInfo info(fileName);
    // A missing path passes this test and fails at open below, where the file error code can be
    // added.
    if (info.exists() && !info.isFile()) {
        errorText += QLatin1String(texts.mOpenFailed) + fileName + QStringLiteral(" (not a regular file)\n");
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errorText += QLatin1String(texts.mOpenFailed) + fileName;
        if (texts.mWithFileError)
            errorText += QStringLiteral(" fileError=%1").arg(static_cast<int>(file.error()));
        errorText += QLatin1Char('\n');
        return false;
    }

    // Catalog files are small; the parser needs many times a file's size.
    const QByteArray text = file.read(CatalogFiles::kMaxXmlFileSize + 1);
    // The read asks for one byte more than the limit, which tells a file at the limit from a
    // larger one without loading all of it: 4194304 bytes pass, 4194305 are refused.
    if (text.size() > CatalogFiles::kMaxXmlFileSize) {
        errorText += QLatin1String(texts.mOpenFailed) + fileName +
                     QStringLiteral(" (larger than %1 bytes, too large for a catalog file)\n").arg(CatalogFiles::kMaxXmlFileSize);
        return false;
    }
    // One linear pass for the depth first.
    {
        QXmlStreamReader scan(text);
        int depth = 0;
        // 64 nested elements pass; the 65th ends the loop and is refused below. A syntax error
        // also ends the loop, because atEnd() is then true, and is left for setContent to report
        // with its line and column.
        while (!scan.atEnd() && depth <= CatalogFiles::kMaxXmlDepth) {
            const QXmlStreamReader::TokenType token = scan.readNext();
            if (token == QXmlStreamReader::StartElement)
                ++depth;
            else if (token == QXmlStreamReader::EndElement)
                --depth;
        }
        if (depth > CatalogFiles::kMaxXmlDepth) {
            errorText += QLatin1String(texts.mOpenFailed) + fileName +
                         QStringLiteral(" (elements nested more than %1 deep, too deep for a catalog file)\n").arg(CatalogFiles::kMaxXmlDepth);
            return false;
        }
    }
    auto parsed = std::make_unique<QDomDocument>();
    QString message;
    int line = 0;
    int column = 0;
    if (!parsed->setContent(text, true, &message, &line, &column)) {
        errorText = message + QLatin1Char('\n') + QLatin1String(texts.mParseFailed) +
                    QStringLiteral("%1 colomn=%2\n").arg(line).arg(column);
        return false;
    }
    document = std::move(parsed);
    return true;
}

void CCommonXML::AppendVersionError(QString& errorText, const QString& expected, const QString& found)
{
    errorText += QStringLiteral("Expected data format version '%1', received '%2\n").arg(expected, found);
}

uint8_t CCommonXML::GetUInt8Attribute(const QDomElement& element, const QString& name, uint8_t defaultValue) const
{
    // The preset survives when the attribute is absent, so the returned bool is not needed.
    int value = defaultValue;
    GetNumberAttribute(element, name, value);
    // The cast keeps the low 8 bits: 511 becomes 255, and -1 becomes 255 too.
    return static_cast<uint8_t>(value);
}

uint16_t CCommonXML::GetUInt16Attribute(const QDomElement& element, const QString& name, uint16_t defaultValue) const
{
    int value = defaultValue;
    GetNumberAttribute(element, name, value);
    return static_cast<uint16_t>(value);
}

uint32_t CCommonXML::GetUInt32Attribute(const QDomElement& element, const QString& name, uint32_t defaultValue) const
{
    if (!element.hasAttribute(name))
        return defaultValue;
    // Addresses use the whole unsigned range (firmware starts at or above
    // 0x80000000); anything else follows the number rule.
    const QString text = element.attribute(name);
    bool ok = false;
    const uint value = text.startsWith(QLatin1String("0x")) ? text.toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (ok)
        return static_cast<uint32_t>(value);
    // Reached by text that toUInt rejects. "-1" is read as a signed number and becomes 0xFFFFFFFF;
    // unreadable text gives 0, not defaultValue.
    return static_cast<uint32_t>(ParseNumber(text));
}
