// The USB identity of a serial port as the host reads it from a sysfs-like
// tree ($CALYX_SYSFS): which device nodes have one, and what a device folder
// tells.
#include "app/RecoveryRecord.h"
#include "link/UpdateClaim.h"
#include "link/UsbIdentity.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A pseudo-terminal: a real node below /dev (/dev/pts/N).
class Pty
{
public:
    Pty()
    {
        char name[256] = {};
        if (openpty(&mMaster, &mSlave, name, nullptr, nullptr) == 0)
            mName = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (mMaster >= 0)
            close(mMaster);
        if (mSlave >= 0)
            close(mSlave);
    }
    QString Path() const { return mName; }
    // Its class device name: /dev/pts/5 -> pts!5.
    QString ClassName() const { return mName.mid(5).replace('/', '!'); }

private:
    int mMaster = -1;
    int mSlave = -1;
    QString mName;
};

class UsbIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(root));
    }

    // A USB device folder below the root with its interface 1.0 and the
    // attributes given (serial: none when unset).
    QString Device(const QString& folder, const QString& vendor, const QString& product, std::optional<QString> serial)
    {
        const QString device = root + "/" + folder;
        EXPECT_TRUE(QDir().mkpath(device + "/" + QFileInfo(device).fileName() + ":1.0"));
        const auto write = [&](const char* name, const QString& value) {
            QFile f(device + "/" + name);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(value.toUtf8() + "\n");
        };
        write("idVendor", vendor);
        write("idProduct", product);
        if (serial)
            write("serial", *serial);
        return QFileInfo(device).canonicalFilePath();
    }
    // ROOT/class/tty/NAME/device -> ROOT/INTERFACE.
    void Entry(const QString& name, const QString& interfaceFolder)
    {
        const QString folder = root + "/class/tty/" + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(root + "/" + interfaceFolder));
        ASSERT_TRUE(QFile::link(root + "/" + interfaceFolder, folder + "/device"));
    }

    QTemporaryDir dir;
    QString root = dir.path() + "/sys";
};

TEST_F(UsbIdentityTest, ReadsTheUsbDeviceBehindAPortNode)
{
    const testsupport::ScopedVariable sysfs("CALYX_SYSFS", root);
    Pty acm, noSerial, noEntry, notUsb, rootHub, fifoSerial;
    for (const Pty* p : {&acm, &noSerial, &noEntry, &notUsb, &rootHub, &fifoSerial})
        ASSERT_TRUE(p->Path().startsWith("/dev/")) << "no pty";

    const QString bus = "devices/pci0000:00/0000:00:14.0/usb3";
    const QString acmDevice = Device(bus + "/3-2", "1d6b", "0104", QString("SN-0001"));
    Entry(acm.ClassName(), bus + "/3-2/3-2:1.0");
    // Behind a hub, in safe boot: no serial string.
    const QString hubbedDevice = Device(bus + "/3-4/3-4.1", "f055", "c41b", std::nullopt);
    Entry(noSerial.ClassName(), bus + "/3-4/3-4.1/3-4.1:1.0");
    // A platform serial port whose path merely mentions usb.
    Entry(notUsb.ClassName(), "devices/platform/usb-serial-bridge/tty");
    // The root hub's own interface: its parent is the bus, not a device on it.
    Entry(rootHub.ClassName(), bus + "/3-0:1.0");
    const QString fifoDevice = Device(bus + "/3-5", "f055", "c41a", std::nullopt);
    ASSERT_EQ(mkfifo(QFile::encodeName(fifoDevice + "/serial").constData(), 0600), 0);
    Entry(fifoSerial.ClassName(), bus + "/3-5/3-5:1.0");
    // A port outside /dev whose file name has an entry.
    const QString outside = dir.path() + "/ttyACM9";
    QFile(outside).open(QIODevice::WriteOnly);
    Entry("ttyACM9", bus + "/3-2/3-2:1.0");
    // A port name as the virtual modules give them: a link to the node.
    const QString portName = dir.path() + "/ttyACM3";
    ASSERT_TRUE(QFile::link(acm.Path(), portName));

    const struct
    {
        const char* what;
        QString port;
        UsbIdentity expected;
    } cases[] = {
        {"a node with identity", acm.Path(), {acmDevice, "1d6b", "0104", "SN-0001"}},
        {"a port name leading to it", portName, {acmDevice, "1d6b", "0104", "SN-0001"}},
        {"a device without a serial string", noSerial.Path(), {hubbedDevice, "f055", "c41b", ""}},
        {"a serial attribute that is a FIFO is not read", fifoSerial.Path(), {fifoDevice, "f055", "c41a", ""}},
        {"a pty without entry", noEntry.Path(), {}},
        {"an interface not below a USB bus", notUsb.Path(), {}},
        {"the root hub's interface", rootHub.Path(), {}},
        {"a path outside /dev", outside, {}},
        {"a path that does not exist", dir.path() + "/ttyACM7", {}},
        {"no path", QString(), {}},
    };
    for (const auto& c : cases) {
        const UsbIdentity found = UsbIdentityOf(c.port);
        EXPECT_EQ(found.path, c.expected.path) << c.what;
        EXPECT_EQ(found.vendor, c.expected.vendor) << c.what;
        EXPECT_EQ(found.product, c.expected.product) << c.what;
        EXPECT_EQ(found.serial, c.expected.serial) << c.what;
        EXPECT_EQ(found.IsUsb(), !c.expected.path.isEmpty()) << c.what;
        // Claims and recovery records key on the same device.
        EXPECT_EQ(UpdateClaim::UsbPathOf(c.port), c.expected.path) << c.what;
        EXPECT_EQ(RecoveryRecords::UsbPathOf(c.port), c.expected.path) << c.what;
    }
}

TEST_F(UsbIdentityTest, SysfsRootIsAnAbsoluteCalyxSysfsElseSys)
{
    {
        const testsupport::ScopedVariable sysfs("CALYX_SYSFS", root + "/");
        EXPECT_EQ(SysfsRoot(), root);
    }
    {
        const testsupport::ScopedVariable sysfs("CALYX_SYSFS", "relative/sys");
        EXPECT_EQ(SysfsRoot(), "/sys");
    }
    {
        const testsupport::ScopedVariable sysfs("CALYX_SYSFS", "");
        EXPECT_EQ(SysfsRoot(), "/sys");
    }
}

TEST(UsbIdentity, EqualWhenEveryFieldIs)
{
    const UsbIdentity a{"/sys/devices/usb1/1-2", "f055", "c41a", "KG000003"};
    EXPECT_EQ(a, a);
    for (int field = 0; field < 4; ++field) {
        UsbIdentity b = a;
        QString* fields[] = {&b.path, &b.vendor, &b.product, &b.serial};
        fields[field]->append('x');
        EXPECT_NE(a, b) << field;
        EXPECT_FALSE(a == b) << field;
    }
}

}
