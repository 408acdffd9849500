#include "link/UsbIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Attribute files hold one short line; a USB string descriptor is at most
// 126 characters (up to 3 bytes each in UTF-8).
constexpr int kMaxAttributeBytes = 512;

// The first line of a small regular file (sysfs attributes end in a line
// break), empty when it cannot be read. Never follows a link at the name and
// never waits: a FIFO or device put there is not read.
QString ReadAttribute(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QString();
    char buffer[kMaxAttributeBytes];
    ssize_t n = -1;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do
            n = ::read(fd, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
    }
    ::close(fd);
    if (n <= 0)
        return QString();
    QByteArray text(buffer, int(n));
    const int lineEnd = text.indexOf('\n');
    if (lineEnd >= 0)
        text.truncate(lineEnd);
    return QString::fromUtf8(text).trimmed();
}

}

bool operator==(const UsbIdentity& a, const UsbIdentity& b)
{
    return a.path == b.path && a.vendor == b.vendor && a.product == b.product && a.serial == b.serial;
}

QString SysfsRoot()
{
    const QString root = qEnvironmentVariable("CALYX_SYSFS");
    if (!root.isEmpty() && QDir::isAbsolutePath(root))
        return QDir::cleanPath(root);
    return QStringLiteral("/sys");
}

UsbIdentity UsbIdentityOf(const QString& portPath)
{
    UsbIdentity identity;
    if (portPath.isEmpty())
        return identity;
    const QString node = QFileInfo(portPath).canonicalFilePath();
    const QString dev = QStringLiteral("/dev/");
    if (!node.startsWith(dev) || node.size() == dev.size())
        return identity;
    QString name = node.mid(dev.size());
    name.replace(QLatin1Char('/'), QLatin1Char('!'));
    // ROOT/class/tty/ttyACM0/device -> .../usb1/1-2/1-2:1.0, the interface;
    // the USB device is its parent.
    const QString iface = QFileInfo(SysfsRoot() + QStringLiteral("/class/tty/") + name + QStringLiteral("/device")).canonicalFilePath();
    if (iface.isEmpty())
        return identity;
    const QString device = QFileInfo(iface).path();
    static const QRegularExpression belowBus(QStringLiteral("/usb[0-9]+/[^/]"));
    if (!device.contains(belowBus))
        return identity;
    identity.path = device;
    identity.vendor = ReadAttribute(device + QStringLiteral("/idVendor"));
    identity.product = ReadAttribute(device + QStringLiteral("/idProduct"));
    identity.serial = ReadAttribute(device + QStringLiteral("/serial"));
    return identity;
}
