#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// What the system says a serial port is: the USB device and interface behind
// it as sysfs describes them, and its stable name below /dev/serial/by-id.
// Only reads files; never opens the port.
namespace PortDoctor
{

// Where to read; tests point these at a fake tree.
struct SystemRoots
{
    QString sysfs = QStringLiteral("/sys");
    QString serialDir = QStringLiteral("/dev/serial");
};

struct PortIdentity
{
    QString kernelName;     // "ttyACM0": the device the port's name leads to
    bool usb = false;       // sysfs shows a USB device behind it
    QString vendorId;       // "1d6b": four lower-case hex digits, else empty
    QString productId;
    QString manufacturer;   // the device's own strings, control characters removed
    QString product;
    QString interfaceClass; // "02" as sysfs gives it
    QString interfaceNumber;
    QString driver;         // "cdc_acm"
    QString byId;           // "/dev/serial/by-id/usb-...-if00", empty when there is none

    bool HasUsbId() const { return !vendorId.isEmpty() && !productId.isEmpty(); }
    // "1d6b:0104"
    QString UsbId() const { return vendorId + QLatin1Char(':') + productId; }
};

// Follows the port's name (links included) to its device and reads what sysfs
// holds about it. Empty fields where the system says nothing.
PortIdentity IdentifyPort(const QString& devicePath, const SystemRoots& roots = SystemRoots());

// "communications (CDC)" for "02", and so on; the class itself for others.
QString InterfaceClassName(const QString& interfaceClass);
// One line for people: "USB 1d6b:0104 Orvex Kite-3G, interface 00 class 02
// (communications (CDC)), driver cdc_acm, /dev/serial/by-id/..."; empty when
// nothing is known.
QString IdentityText(const PortIdentity& identity);
// The same as JSON (only the fields that are known); empty when nothing is known.
QJsonObject IdentityJson(const PortIdentity& identity);

}
