// The USB identity the virtual module publishes, read as the host reads a
// port's: present while the module is plugged, the safe-boot firmware's after
// a reboot that finds no application (on the port it comes back on), gone
// when it is unplugged.
#include "link/UsbIdentity.h"
#include "sim/Simulator.h"
#include "support/SimRawPort.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

void PrintTo(const UsbIdentity& u, std::ostream* os)
{
    *os << "{" << u.path.toStdString() << ", " << u.vendor.toStdString() << ", " << u.product.toStdString() << ", \""
        << u.serial.toStdString() << "\"}";
}

namespace
{

using namespace std::chrono_literals;
using testsupport::Be16;
using testsupport::Request;
using testsupport::StatusOf;

constexpr int kPort = 3;
constexpr int kReturnPort = 5;

class SimUsbTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    calyxsim::ModuleOptions Options() const
    {
        calyxsim::ModuleOptions o;
        o.port = kPort;
        o.model = calyxsim::Model::Kite3g;
        o.serial = QStringLiteral("KG000003");
        o.reappearOn = kReturnPort;
        o.rebootDelayMs = 100;
        o.eraseBusyCount = 1;
        o.busyIntervalMs = 5;
        return o;
    }
    void Start(const calyxsim::ModuleOptions& o, bool publish = true)
    {
        sim = std::make_unique<calyxsim::Simulator>(dir.path() + "/ttyACM%1");
        if (publish)
            sim->PublishUsbIdentity(root);
        QString error;
        ASSERT_TRUE(sim->AddModule(o, &error)) << error.toStdString();
        ASSERT_TRUE(sim->Start(&error)) << error.toStdString();
    }
    QString DeviceFolder(int port) const
    {
        return QFileInfo(root).canonicalFilePath() + QStringLiteral("/devices/platform/calyx-sim/usb1/1-%1").arg(port);
    }
    // The class entry of a pty ("/dev/pts/5" -> ROOT/class/tty/pts!5).
    bool HasClassEntry(const QString& pty) const
    {
        return QFileInfo::exists(root + "/class/tty/" + pty.mid(5).replace('/', '!'));
    }
    bool HasDevice(int port) const { return QFileInfo::exists(DeviceFolder(port)); }

    QTemporaryDir dir;
    QString root = dir.path() + "/sys";
    testsupport::ScopedVariable sysfs{"CALYX_SYSFS", root};
    std::unique_ptr<calyxsim::Simulator> sim;
};

// The application's identity while plugged; after an application transfer
// cut short and a reboot the module comes back on its return port in safe
// boot, presenting the safe-boot identity the moment its port appears;
// unplugged, nothing of it is left.
TEST_F(SimUsbTest, PublishedWhilePluggedAndRepublishedInSafeBoot)
{
    const struct
    {
        const char* what;
        std::optional<QString> usbSerial;
        bool safeBootSerial;
        QString applicationSerial;
        QString safeBootSerialSeen;
    } cases[] = {
        {"default: the serial number, also in safe boot", std::nullopt, true, "KG000003", "KG000003"},
        {"safe boot presents none", std::nullopt, false, "KG000003", ""},
        {"serial string given", QString("USB-0077"), true, "USB-0077", "USB-0077"},
        {"no serial string at all", QString(), true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calyxsim::ModuleOptions o = Options();
        o.usbSerial = c.usbSerial;
        o.safeBootUsbSerial = c.safeBootSerial;
        Start(o);
        const QString port = sim->PortPath(kPort);
        const UsbIdentity application{DeviceFolder(kPort), "f055", "c41a", c.applicationSerial};
        EXPECT_EQ(UsbIdentityOf(port), application);
        EXPECT_EQ(UsbIdentityOf(sim->PtyPath(kPort)), application);

        // The application is erased by the begin request; the reboot finds none.
        const QString firstPty = sim->PtyPath(kPort);
        {
            testsupport::SimRawPort host;
            ASSERT_TRUE(host.Open(port));
            ASSERT_EQ(StatusOf(host.Exchange(Request(0x86, Be16(64)))), 0);
            ASSERT_EQ(StatusOf(host.Exchange(Request(0xA0))), 0);
        }
        const QString returnPort = sim->PortPath(kReturnPort);
        ASSERT_TRUE(testsupport::WaitFor([&] { return QFileInfo::exists(returnPort); }, 10s)) << "did not come back";
        // Read at once: the identity is in place before the port appears.
        const UsbIdentity safeBoot{DeviceFolder(kReturnPort), "f055", "c41b", c.safeBootSerialSeen};
        EXPECT_EQ(UsbIdentityOf(returnPort), safeBoot);
        EXPECT_FALSE(sim->RunsApplication(kReturnPort));
        EXPECT_FALSE(HasDevice(kPort)) << "the old socket's device stayed";

        const QString pty = sim->PtyPath(kReturnPort);
        ASSERT_TRUE(sim->Unplug(kReturnPort));
        EXPECT_FALSE(HasClassEntry(pty)) << "class entry left after the unplug";
        EXPECT_FALSE(HasDevice(kReturnPort)) << "device left after the unplug";
        EXPECT_EQ(QDir(root + "/class/tty").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        sim.reset();
    }
}

TEST_F(SimUsbTest, NothingIsPublishedUnlessAsked)
{
    Start(Options(), false);
    EXPECT_FALSE(UsbIdentityOf(sim->PortPath(kPort)).IsUsb());
    EXPECT_FALSE(QFileInfo::exists(root));
}

TEST_F(SimUsbTest, StopWithdrawsTheIdentity)
{
    Start(Options());
    const QString pty = sim->PtyPath(kPort);
    ASSERT_TRUE(UsbIdentityOf(pty).IsUsb());
    sim->Stop();
    EXPECT_FALSE(HasClassEntry(pty));
    EXPECT_FALSE(HasDevice(kPort));
}

}
