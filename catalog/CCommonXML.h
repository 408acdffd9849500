#pragma once

#include "model/CVersion.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

#include <memory>

// Utilities shared by every reader and element class of the catalog files.
// Holds no data and has no virtual operations; inherited as second base.
class CCommonXML
{
public:
    // False when the element has no attribute of that name (value untouched).
    // Otherwise stores the attribute by the number rule (ParseNumber) and
    // returns true. Callers preset the default and truncate the result to the
    // attribute's width.
    bool GetNumberAttribute(const QDomElement& element, const QString& name, int& value) const;

    // The first element named tagName in a pre-order walk of the descendants
    // of parent (parent itself not considered); a null element when none.
    QDomElement FindFirstElement(const QDomElement& parent, const QString& tagName) const;

    // Every element named tagName below parent, at any depth, in document order.
    static QList<QDomElement> FindAllElements(const QDomElement& parent, const QString& tagName);

    // Number rule: decimal, or hexadecimal with the case-sensitive prefix
    // "0x"; the value must fit a signed 32-bit integer. Anything else gives 0.
    static int ParseNumber(const QString& text);

    // The attribute's text, or empty text when the element lacks it.
    static QString GetTextAttribute(const QDomElement& element, const QString& name);

    // The attribute read by the version rule; 0.0 when the attribute (or the
    // element) is absent.
    static CVersion GetVersionAttribute(const QDomElement& element, const QString& name);

    // The attribute of the only element named tagName in the whole document
    // (root included); "unknown" without a document, with no or several such
    // elements, or when the element lacks the attribute.
    static QString GetUniqueElementAttribute(const QDomDocument* document, const QString& tagName,
                                             const QString& attributeName);

    // Texts a reader puts into its error text on a failed load.
    struct LoadTexts
    {
        const char* mOpenFailed;   // followed by the file name
        const char* mParseFailed;  // followed by line and column
        bool mWithFileError;       // append " fileError=" and the file error code on open failures
    };

    // Opens and parses fileName into a new document (namespace processing on).
    // On failure the error text is extended (open failure) or replaced (parse
    // failure) as the readers specify, document stays null, and false returns.
    static bool ParseFile(const QString& fileName, const LoadTexts& texts, std::unique_ptr<QDomDocument>& document,
                          QString& errorText);

    // Appends the version mismatch text for a file that declares `found`.
    static void AppendVersionError(QString& errorText, const QString& expected, const QString& found);

    // Unsigned readers used by the element classes: preset default, number
    // rule, then truncation to the attribute's width; the 32-bit reader takes
    // every unsigned 32-bit value (decimal or "0x" hexadecimal) as it is.
    uint8_t GetUInt8Attribute(const QDomElement& element, const QString& name, uint8_t defaultValue) const;
    uint16_t GetUInt16Attribute(const QDomElement& element, const QString& name, uint16_t defaultValue) const;
    uint32_t GetUInt32Attribute(const QDomElement& element, const QString& name, uint32_t defaultValue) const;
};
