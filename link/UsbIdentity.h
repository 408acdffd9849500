#pragma once

#include <QString>

// What a serial port's USB device tells of itself (sysfs): where it is
// plugged in and the identity its firmware presents.
struct UsbIdentity
{
    QString path;    // the USB device's canonical sysfs path; empty: the port has no USB device
    QString vendor;  // idVendor, as sysfs writes it ("1d6b")
    QString product; // idProduct
    QString serial;  // the device's serial string; empty when it presents none
    bool IsUsb() const { return !path.isEmpty(); }
    friend bool operator==(const UsbIdentity& a, const UsbIdentity& b);
    friend bool operator!=(const UsbIdentity& a, const UsbIdentity& b) { return !(a == b); }
};

// The folder sysfs is read from: "/sys", or the folder $CALYX_SYSFS names
// (an absolute path; the virtual modules publish their USB identity there).
// A relative $CALYX_SYSFS is not used.
QString SysfsRoot();

// The USB device behind a serial device node: the node's canonical path must
// lie below /dev; its sysfs name is that path relative to /dev with '/' written
// as '!' (as the kernel names class devices: /dev/pts/5 -> "pts!5");
// ROOT/class/tty/NAME/device is the USB interface, its parent folder the device
// (must lie below a ".../usbN/" folder). Empty identity for a node without one.
// Reads small attribute files only (bounded, regular files, no blocking).
UsbIdentity UsbIdentityOf(const QString& portPath);
