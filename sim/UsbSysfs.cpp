/*
 * Mirrors a module's USB identity into a folder tree shaped like sysfs, so that a reader can go
 * from a tty name to vendor, product and serial. UsbDescriptorOf picks the values, Publish writes
 * them below the device folder and then links the tty's class entry to the interface folder, and
 * Withdraw takes both away again. Both calls derive all paths from port and pty path, so Withdraw
 * needs the same pair that was published. Without a root folder they do nothing.
 */
#include "UsbSysfs.h"

#include "SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace calyxsim
{

namespace
{

QString InterfaceName(int port)
{
    return QStringLiteral("1-%1:1.0").arg(port);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}

// The product depends on whether the application or the boot loader runs. The boot loader shows a
// serial only with safeBootUsbSerial set; otherwise it stays empty and Publish writes no serial
// attribute.
UsbDescriptor UsbDescriptorOf(const ModuleOptions& options, const ModuleState& state, bool runsApplication)
{
    UsbDescriptor d;
    d.vendor = QLatin1String(kUsbVendor);
    d.product = QLatin1String(runsApplication ? kUsbApplicationProduct : kUsbSafeBootProduct);
    if (runsApplication || options.safeBootUsbSerial)
        d.serial = options.usbSerial ? *options.usbSerial : QString::fromLatin1(state.serial);
    return d;
}

// Turns "/dev/pts/5" into "pts!5", as sysfs does for device names containing a slash, because the
// name has to be a single folder. The result is empty for a path not below /dev.
QString UsbSysfs::ClassName(const QString& ptyPath)
{
    const QString dev = QStringLiteral("/dev/");
    if (!ptyPath.startsWith(dev) || ptyPath.size() == dev.size())
        return QString();
    QString name = ptyPath.mid(dev.size());
    name.replace(QLatin1Char('/'), QLatin1Char('!'));
    return name;
}

QString UsbSysfs::DeviceFolder(int port) const
{
    return QStringLiteral("%1/devices/platform/calyx-sim/usb1/1-%2").arg(mRoot).arg(port);
}

bool UsbSysfs::Publish(int port, const QString& ptyPath, const UsbDescriptor& device, QString* why) const
{
    if (!Publishes())
        return true;
    // Removes whatever was already written, so a failed Publish does not leave half an identity
    // behind. It writes to *why, which must not be null.
    const auto fail = [&](const QString& what) {
        *why = QStringLiteral("USB identity not published: %1").arg(what);
        Withdraw(port, ptyPath);
        return false;
    };
    const QString name = ClassName(ptyPath);
    if (name.isEmpty())
        return fail(QStringLiteral("%1 is not below /dev").arg(ptyPath));
    const QString deviceFolder = DeviceFolder(port);
    const QString interfaceFolder = deviceFolder + QLatin1Char('/') + InterfaceName(port);
    if (!QDir().mkpath(interfaceFolder))
        return fail(QStringLiteral("cannot make %1").arg(interfaceFolder));
    QString reason;
    const auto write = [&](const char* attribute, const QString& value) {
        const QString path = deviceFolder + QLatin1Char('/') + QLatin1String(attribute);
        if (WriteFileSafely(path, value.toUtf8() + '\n', &reason))
            return true;
        reason = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    if (!write("idVendor", device.vendor) || !write("idProduct", device.product))
        return fail(reason);
    // The folder may still hold the serial of an earlier publish, for example from before a reboot
    // into the boot loader, so an empty serial has to delete the file.
    if (device.serial.isEmpty())
        QFile::remove(deviceFolder + QStringLiteral("/serial"));
    else if (!write("serial", device.serial))
        return fail(reason);

    // The class entry: a link made under a temporary name and renamed over
    // the old one, relative so that the folder may be moved.
    const QString classFolder = QStringLiteral("%1/class/tty/%2").arg(mRoot, name);
    if (!QDir().mkpath(classFolder))
        return fail(QStringLiteral("cannot make %1").arg(classFolder));
    // Resolved from the folder that holds the link: the three steps up from class/tty/<name> lead
    // to the root.
    const QString target = QStringLiteral("../../../devices/platform/calyx-sim/usb1/1-%1/%2").arg(port).arg(InterfaceName(port));
    const QString link = classFolder + QStringLiteral("/device");
    // The process id keeps simulators sharing a root from using the same temporary name. A
    // leftover is unlinked first because symlink fails on an existing path.
    const QString temporary = classFolder + QStringLiteral("/.device.%1").arg(::getpid());
    ::unlink(QFile::encodeName(temporary).constData());
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(temporary).constData()) != 0
        || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(link).constData()) != 0) {
        // Saved before the cleanup, since unlink may overwrite errno.
        const int error = errno;
        ::unlink(QFile::encodeName(temporary).constData());
        return fail(QStringLiteral("%1: %2").arg(link, ErrnoText(error)));
    }
    return true;
}

// Also cleans up after a partial Publish, so missing files and folders are simply passed over.
void UsbSysfs::Withdraw(int port, const QString& ptyPath) const
{
    if (!Publishes())
        return;
    const QString name = ClassName(ptyPath);
    if (!name.isEmpty()) {
        const QString classFolder = QStringLiteral("%1/class/tty/%2").arg(mRoot, name);
        const QString link = classFolder + QStringLiteral("/device");
        // The pty may already serve another module that published it.
        if (QFileInfo(link).symLinkTarget().endsWith(QLatin1Char('/') + InterfaceName(port)))
            QFile::remove(link);
        // rmdir removes only an empty folder, so the entry survives when another module's link is
        // still in it.
        QDir().rmdir(classFolder);
    }
    // Goes from the inside out, because each folder must be empty before rmdir can remove it. The
    // shared folders above the device stay.
    const QString deviceFolder = DeviceFolder(port);
    for (const char* attribute : {"serial", "idProduct", "idVendor"})
        QFile::remove(deviceFolder + QLatin1Char('/') + QLatin1String(attribute));
    QDir().rmdir(deviceFolder + QLatin1Char('/') + InterfaceName(port));
    QDir().rmdir(deviceFolder);
}

}
