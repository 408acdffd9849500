/*
 * Finds out what hardware stands behind a serial port by reading sysfs and the links in by-id, and
 * renders the result as text or JSON. IdentifyPort resolves the port's name to a kernel device,
 * then climbs the device tree to fill a PortIdentity; IdentityText and IdentityJson work from that
 * structure alone. Strings read from the system pass through Clean before they are stored, and the
 * numeric IDs through Hex as well, so the two renderers need no checks of their own. Whatever
 * cannot be read stays an empty field, not an error.
 */
#include "app/PortDoctorIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace PortDoctor
{

namespace
{

// sysfs attributes are short; the device's strings are at most 126 characters.
constexpr qint64 kAttributeBytes = 4096;
constexpr int kTextCharacters = 126;

// A device's own text made safe to print and to put in a comment line:
// control characters become spaces (a line break would end the comment),
// bounded.
QString Clean(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out += QLatin1Char(' ');
        else if (!c.isNonCharacter() && c.category() != QChar::Other_Format && !c.isSurrogate())
            out += c;
    }
    // simplified() trims the ends and joins runs of spaces, which also removes the line break that
    // ends a sysfs attribute. The cut comes after it, so the limit counts the characters that are
    // kept.
    return out.simplified().left(kTextCharacters);
}

// A missing file, an unreadable one and an empty one all give an empty string; callers cannot tell
// them apart.
QString ReadAttribute(const QString& dir, const char* name)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return Clean(QString::fromUtf8(f.read(kAttributeBytes)));
}

// Accepts exactly the given number of hex digits and returns them in lower case, so that IDs
// compare equal however they were written: "1D6B" becomes "1d6b", while "1d6" becomes empty. A
// digits value other than 2 is treated as 4.
QString Hex(const QString& text, int digits)
{
    static const QRegularExpression two(QStringLiteral("^[0-9A-Fa-f]{2}$"));
    static const QRegularExpression four(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    return (digits == 2 ? two : four).match(text).hasMatch() ? text.toLower() : QString();
}

bool Has(const QString& dir, const char* name)
{
    return QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(name));
}

// The name below /dev/serial/by-id that leads to the kernel's device.
QString ById(const QString& kernelName, const QString& serialDir)
{
    const QString dir = serialDir + QStringLiteral("/by-id");
    // QDir::System is needed because these links lead to device nodes, which QDir does not count
    // as plain files. Sorting by name makes the choice repeatable when several links lead to the
    // same device: the first one wins.
    const QFileInfoList links = QDir(dir).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links)
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).fileName() == kernelName)
            return dir + QLatin1Char('/') + Clean(link.fileName());
    return QString();
}

}

PortIdentity IdentifyPort(const QString& devicePath, const SystemRoots& roots)
{
    PortIdentity id;
    // Resolves links, so a by-id name and /dev/ttyACM0 give the same result. The path is empty
    // when the port does not exist, and then the whole identity stays empty.
    const QString device = QFileInfo(devicePath).canonicalFilePath();
    if (device.isEmpty())
        return id;
    id.kernelName = QFileInfo(device).fileName();
    id.byId = ById(id.kernelName, roots.serialDir);

    // class/tty/<name>/device leads into the device tree: up from there come
    // the USB interface (bInterfaceClass) and then the USB device (idVendor).
    const QString top = QFileInfo(roots.sysfs).canonicalFilePath();
    QString dir = QFileInfo(QStringLiteral("%1/class/tty/%2/device").arg(roots.sysfs, id.kernelName)).canonicalFilePath();
    if (top.isEmpty() || dir.isEmpty())
        return id;
    QString interfaceDir;
    // Both paths are canonical, otherwise a root reached through a link would not match as a
    // prefix. Each round drops the last path element, and the loop ends at the root at the latest.
    // For example, .../1-2/1-2:1.0 holds the interface's attributes and its parent .../1-2 those
    // of the USB device.
    while (dir.startsWith(top + QLatin1Char('/'))) {
        if (interfaceDir.isEmpty() && Has(dir, "bInterfaceClass"))
            interfaceDir = dir;
        if (Has(dir, "idVendor") && Has(dir, "idProduct")) {
            id.usb = true;
            id.vendorId = Hex(ReadAttribute(dir, "idVendor"), 4);
            id.productId = Hex(ReadAttribute(dir, "idProduct"), 4);
            id.manufacturer = ReadAttribute(dir, "manufacturer");
            id.product = ReadAttribute(dir, "product");
            // Stop at the nearest USB device: further up there may be hubs, which have an idVendor
            // and idProduct too.
            break;
        }
        dir = QFileInfo(dir).path();
    }
    if (!interfaceDir.isEmpty()) {
        id.interfaceClass = Hex(ReadAttribute(interfaceDir, "bInterfaceClass"), 2);
        id.interfaceNumber = Hex(ReadAttribute(interfaceDir, "bInterfaceNumber"), 2);
        // The driver entry is a link whose target's last element is the driver's name. The target
        // is empty when no driver is bound.
        const QString driver = QFileInfo(interfaceDir + QStringLiteral("/driver")).symLinkTarget();
        if (!driver.isEmpty())
            id.driver = Clean(QFileInfo(driver).fileName());
    }
    return id;
}

// Compares with lower-case text, the form Hex gives. QT_TRANSLATE_NOOP only marks the words for
// the translation tools; the lookup happens at the return, in the language then in use.
QString InterfaceClassName(const QString& interfaceClass)
{
    const char* name = nullptr;
    if (interfaceClass == QLatin1String("02"))
        name = QT_TRANSLATE_NOOP("PortDoctor", "communications (CDC)");
    else if (interfaceClass == QLatin1String("0a"))
        name = QT_TRANSLATE_NOOP("PortDoctor", "CDC data");
    else if (interfaceClass == QLatin1String("ff"))
        name = QT_TRANSLATE_NOOP("PortDoctor", "vendor-specific");
    return name ? QCoreApplication::translate("PortDoctor", name) : interfaceClass;
}

QString IdentityText(const PortIdentity& id)
{
    QStringList parts;
    if (id.usb) {
        QString usb = id.HasUsbId() ? QStringLiteral("USB %1").arg(id.UsbId()) : QStringLiteral("USB");
        const QString names = QStringList{id.manufacturer, id.product}.join(QLatin1Char(' ')).trimmed();
        if (!names.isEmpty())
            usb += QLatin1Char(' ') + names;
        parts << usb;
    }
    // An interface can be known without its number, which then shows as "?". A class without a
    // name of its own appears twice, as in "class 08 (08)".
    if (!id.interfaceClass.isEmpty())
        parts << QCoreApplication::translate("PortDoctor", "interface %1, class %2 (%3)")
                     .arg(id.interfaceNumber.isEmpty() ? QStringLiteral("?") : id.interfaceNumber, id.interfaceClass,
                          InterfaceClassName(id.interfaceClass));
    if (!id.driver.isEmpty())
        parts << QCoreApplication::translate("PortDoctor", "driver %1").arg(id.driver);
    if (!id.byId.isEmpty())
        parts << id.byId;
    return parts.join(QStringLiteral(", "));
}

// The kernel name is left out, so a port of which nothing else is known gives an empty object. The
// report code relies on that to drop its "system" key.
QJsonObject IdentityJson(const PortIdentity& id)
{
    QJsonObject o;
    const auto put = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            o[QLatin1String(key)] = value;
    };
    if (id.usb)
        o[QStringLiteral("usb")] = true;
    put("vendorId", id.vendorId);
    put("productId", id.productId);
    put("manufacturer", id.manufacturer);
    put("product", id.product);
    put("interfaceClass", id.interfaceClass);
    put("interfaceNumber", id.interfaceNumber);
    put("driver", id.driver);
    put("byId", id.byId);
    return o;
}

}
