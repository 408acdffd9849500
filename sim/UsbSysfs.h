#pragma once

// The USB identity of the virtual modules, published in a folder laid out as
// sysfs lays out a USB serial device, so that the host reads it the way it
// reads a real module's:
//
//   ROOT/class/tty/NAME/device -> ROOT/devices/platform/calyx-sim/usb1/1-P/1-P:1.0
//   ROOT/devices/platform/calyx-sim/usb1/1-P/{idVendor,idProduct,serial}
//
// NAME is the pty's path relative to /dev with '/' written as '!'
// (/dev/pts/5 -> "pts!5"), P the port the module is plugged on (the socket:
// a module that comes back on another port is another USB path). Files are
// replaced in one step, so that a reader never sees half of one.

#include "ModuleOptions.h"
#include "ModuleState.h"

#include <QString>

namespace calyxsim
{

// What a module's USB device presents.
struct UsbDescriptor
{
    QString vendor;
    QString product;
    QString serial; // empty: the firmware presents no serial string
};

// The made-up identity of a virtual module: one vendor, one product for the
// application firmware and another for the safe-boot firmware; the serial
// string is the module's serial number unless the options say otherwise.
inline constexpr const char* kUsbVendor = "f055";
inline constexpr const char* kUsbApplicationProduct = "c41a";
inline constexpr const char* kUsbSafeBootProduct = "c41b";
UsbDescriptor UsbDescriptorOf(const ModuleOptions& options, const ModuleState& state, bool runsApplication);

class UsbSysfs
{
public:
    // root: the folder to publish in; empty: nothing is published.
    explicit UsbSysfs(const QString& root = QString()) : mRoot(root) {}

    QString Root() const { return mRoot; }
    bool Publishes() const { return !mRoot.isEmpty(); }

    // The class device name of a pty ("/dev/pts/5" -> "pts!5"); empty for a
    // path outside /dev.
    static QString ClassName(const QString& ptyPath);

    // Publishes the device of a module plugged on port behind the pty
    // ptyPath: attributes first, the class entry that leads to them last.
    // True at once when nothing is published; false with the reason.
    bool Publish(int port, const QString& ptyPath, const UsbDescriptor& device, QString* why) const;
    // Removes what Publish wrote: the class entry first (only while it still
    // leads to this port's device), then the device.
    void Withdraw(int port, const QString& ptyPath) const;

private:
    QString DeviceFolder(int port) const;

    QString mRoot;
};

}
