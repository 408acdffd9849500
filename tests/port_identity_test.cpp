// What the system says a port is, read from a fake sysfs and /dev/serial; the
// udev rule made from it; the doctor's advice on groups, root and ModemManager.
#include "app/PortDoctor.h"
#include "app/PortDoctorAdvice.h"
#include "app/PortDoctorFormat.h"
#include "support/PtyPair.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace
{

using namespace PortDoctor;

// Creates the folders above the file first, so callers can write a deep sysfs path in one step. An
// existing file is replaced, and a short write counts as failure.
bool WriteFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// The order is that of QFile::link, with the target first. The target may be relative and need not
// exist, but the call fails if the name is already taken.
bool Link(const QString& target, const QString& name)
{
    QDir().mkpath(QFileInfo(name).path());
    return QFile::link(target, name);
}

// The tree the kernel and udev show for serial ports, below a temporary folder.
class FakeSystem
{
public:
    // The folders that IdentifyPort reads in place of the system's own, so the results do not
    // depend on the machine.
    SystemRoots Roots() const { return {mDir.filePath("sys"), mDir.filePath("dev/serial")}; }
    // A regular file standing for the device node.
    QString Node(const QString& kernelName) const { return mDir.filePath("dev/" + kernelName); }

    // The contents of the attribute files, by default those of a Kite-3G. The values end in a line
    // feed as in sysfs, so the reader has to trim them.
    struct Usb
    {
        QByteArray vendor = "1d6b\n";
        QByteArray product = "0104\n";
        QByteArray manufacturer = "Orvex\n";
        QByteArray productName = "Kite-3G\n";
        QByteArray interfaceClass = "02\n";
        // Not file content but the last part of the path that the driver link leads to.
        QString driver = "cdc_acm";
        bool usbSerial = false; // a USB serial converter: a port folder between interface and tty
        QString byId;           // name below /dev/serial/by-id
    };

    // A USB device at bus position busPort with one interface whose tty is kernelName.
    bool AddUsb(const QString& kernelName, int busPort, const Usb& u)
    {
        // Ports of one test need different bus positions. With the same one they would share this
        // folder, and the second driver link would fail because its name exists.
        const QString device = mDir.filePath(QStringLiteral("sys/devices/pci0000:00/usb1/1-%1").arg(busPort));
        // For busPort 1 this is 1-1/1-1:1.0. The vendor and product files lie one folder above the
        // interface.
        const QString interface = device + QStringLiteral("/1-%1:1.0").arg(busPort);
        // A converter adds a level: ttyUSB0 ends up in interface/ttyUSB0/tty/ttyUSB0, a modem port
        // in interface/tty/ttyACM0. Code that goes up a fixed number of folders would miss the IDs
        // in one of them.
        const QString port = u.usbSerial ? interface + "/" + kernelName : interface;
        const QString tty = port + "/tty/" + kernelName;
        const QString driver = mDir.filePath("sys/bus/usb/drivers/" + u.driver);
        // Stops at the first step that fails, and makes folders before the links to them. A reader
        // comes in at class/tty, follows device to the port's folder and climbs from there to the
        // IDs.
        return WriteFile(device + "/idVendor", u.vendor) && WriteFile(device + "/idProduct", u.product)
            && WriteFile(device + "/manufacturer", u.manufacturer) && WriteFile(device + "/product", u.productName)
            && WriteFile(interface + "/bInterfaceClass", u.interfaceClass)
            && WriteFile(interface + "/bInterfaceNumber", "00\n") && QDir().mkpath(driver)
            && Link(driver, interface + "/driver") && QDir().mkpath(tty) && Link(port, tty + "/device")
            && Link(tty, mDir.filePath("sys/class/tty/" + kernelName)) && AddNode(kernelName, u.byId);
    }

    // A port on the main board: no USB device behind it.
    bool AddPlatform(const QString& kernelName)
    {
        // Has a tty and a device link as well, but no folder above holds a vendor ID.
        const QString device = mDir.filePath("sys/devices/platform/serial8250");
        const QString tty = device + "/tty/" + kernelName;
        return QDir().mkpath(tty) && Link(device, tty + "/device")
            && Link(tty, mDir.filePath("sys/class/tty/" + kernelName)) && AddNode(kernelName, QString());
    }

private:
    bool AddNode(const QString& kernelName, const QString& byId)
    {
        // The node must exist, since names such as the by-id link are followed to it.
        if (!WriteFile(Node(kernelName), "node"))
            return false;
        // Relative, as udev makes these links: from dev/serial/by-id two folders up is dev.
        // Without a by-id name the node alone is enough and the result is true.
        return byId.isEmpty() || Link("../../" + kernelName, mDir.filePath("dev/serial/by-id/" + byId));
    }

    QTemporaryDir mDir;
};

TEST(PortIdentityTest, ReadsWhatTheSystemSaysAboutAPort)
{
    FakeSystem sys;
    FakeSystem::Usb module;
    module.byId = "usb-Orvex_Kite-3G_0001-if00";
    ASSERT_TRUE(sys.AddUsb("ttyACM0", 1, module));
    FakeSystem::Usb converter;
    converter.vendor = "0403\n";
    converter.product = "6001\n";
    converter.manufacturer = "FTDI\n";
    converter.productName = "FT232R USB UART\n";
    // The vendor-specific class, so the port cannot be known as serial by its class and is told by
    // its driver.
    converter.interfaceClass = "ff\n";
    converter.driver = "ftdi_sio";
    converter.usbSerial = true;
    ASSERT_TRUE(sys.AddUsb("ttyUSB0", 2, converter));
    ASSERT_TRUE(sys.AddPlatform("ttyS0"));
    // A name that links to the node, as a port pattern may.
    ASSERT_TRUE(Link(sys.Node("ttyACM0"), sys.Node("calyx0")));

    const PortIdentity acm = IdentifyPort(sys.Node("calyx0"), sys.Roots());
    // The link is resolved to the node first; the sysfs entry carries the kernel's name, not
    // calyx0.
    EXPECT_EQ(acm.kernelName, "ttyACM0");
    EXPECT_TRUE(acm.usb);
    // Vendor and product without their line feeds, joined by a colon.
    EXPECT_EQ(acm.UsbId(), "1d6b:0104");
    EXPECT_EQ(acm.manufacturer, "Orvex");
    EXPECT_EQ(acm.product, "Kite-3G");
    EXPECT_EQ(acm.interfaceClass, "02");
    EXPECT_EQ(acm.driver, "cdc_acm");
    // The whole path of the stable name, found by looking for the link that leads to this node.
    EXPECT_EQ(acm.byId, sys.Roots().serialDir + "/by-id/usb-Orvex_Kite-3G_0001-if00");
    EXPECT_EQ(IdentityText(acm), "USB 1d6b:0104 Orvex Kite-3G, interface 00, class 02 (communications (CDC)), "
                                 "driver cdc_acm, " + acm.byId);
    const QJsonObject json = IdentityJson(acm);
    EXPECT_EQ(json["vendorId"].toString(), "1d6b");
    EXPECT_EQ(json["productId"].toString(), "0104");
    EXPECT_EQ(json["byId"].toString(), acm.byId);

    const PortIdentity ftdi = IdentifyPort(sys.Node("ttyUSB0"), sys.Roots());
    EXPECT_EQ(ftdi.UsbId(), "0403:6001") << "the port folder between interface and tty is passed";
    EXPECT_EQ(ftdi.interfaceClass, "ff");
    EXPECT_EQ(ftdi.driver, "ftdi_sio");
    // No by-id link was made for it, and the one of the other port must not be taken instead.
    EXPECT_TRUE(ftdi.byId.isEmpty());

    const PortIdentity board = IdentifyPort(sys.Node("ttyS0"), sys.Roots());
    EXPECT_FALSE(board.usb);
    // Without a USB device there is nothing to say, so text and JSON stay empty and print no
    // half-filled description.
    EXPECT_TRUE(IdentityText(board).isEmpty());
    EXPECT_TRUE(IdentityJson(board).isEmpty());
    // A port that does not exist gives an empty identity, not an error.
    EXPECT_TRUE(IdentifyPort(sys.Node("absent"), sys.Roots()).kernelName.isEmpty());
}

// The device's own strings go into comments of a file that root installs:
// they must not be able to end the comment, and IDs that are not four hex
// digits make no rule.
TEST(UdevRuleTest, RuleForTheModulesAttached)
{
    FakeSystem sys;
    FakeSystem::Usb kite;
    ASSERT_TRUE(sys.AddUsb("ttyACM0", 1, kite));
    // The same IDs at another bus position, so two modules have to share one rule.
    ASSERT_TRUE(sys.AddUsb("ttyACM1", 2, kite));
    FakeSystem::Usb moth = kite;
    moth.product = "0105\n";
    // A line feed followed by what would be a valid rule assignment, if it were copied as it
    // stands.
    moth.productName = "MOTH2\nRUN+=\"/bin/sh -c 'touch /tmp/owned'\"\n";
    ASSERT_TRUE(sys.AddUsb("ttyACM2", 3, moth));
    FakeSystem::Usb forged = kite;
    // A vendor ID with a closing quote in it, which would end the match value early and add an
    // assignment.
    forged.vendor = "1d6b\", RUN+=\"x\n";
    ASSERT_TRUE(sys.AddUsb("ttyACM3", 4, forged));
    ASSERT_TRUE(sys.AddPlatform("ttyACM4"));
    const QString pattern = sys.Node("ttyACM%1");

    // Labels and port numbers run in parallel, and the pattern turns each number into the node to
    // identify.
    const QList<RuleModule> modules = RuleModules({"Port:0 (KITE-3G)", "Port:1 (KITE-3G)", "Port:2 (MOTH2)",
                                                   "Port:3 (KITE-3G)", "Port:4 (KITE-3G)"},
                                                  {0, 1, 2, 3, 4}, {}, pattern, sys.Roots());
    ASSERT_EQ(modules.size(), 5);
    // Such a module stays in the list, so the size is still five, but it carries no usable ID.
    EXPECT_FALSE(modules[3].identity.HasUsbId()) << "a vendor ID that is no ID";
    EXPECT_FALSE(modules[4].identity.HasUsbId());
    const QString rule = UdevRuleText(modules);
    QStringList rules;
    // Comment lines are dropped and the rest is compared exactly, so a line smuggled in by a
    // device would show up as an extra rule.
    for (const QString& line : rule.split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith('#'))
            rules << line;
    // Five modules give two rules: the first two share 0104, the third has 0105, and the last two
    // have no usable ID.
    EXPECT_EQ(rules, (QStringList{
                         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1d6b\", ATTRS{idProduct}==\"0104\", "
                         "TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
                         "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"1d6b\", ATTRS{idProduct}==\"0105\", "
                         "TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"",
                     }))
        << rule;
    EXPECT_TRUE(rule.contains("# Port:0 (KITE-3G) " + sys.Node("ttyACM0") + ": Orvex Kite-3G\n")) << rule;
    EXPECT_TRUE(rule.contains("# Port:1 (KITE-3G) ")) << "both modules of one ID are named";
    // The line feed has become a blank, so the text after it cannot start a line of its own.
    EXPECT_TRUE(rule.contains("MOTH2 RUN+=")) << "the device's text stays inside its comment line: " << rule;
    EXPECT_TRUE(rule.contains("/etc/udev/rules.d/60-calyx.rules")) << rule;

    // No module answered: the ports that could not be opened, with that doubt.
    const QList<RuleModule> unconfirmed =
        RuleModules({}, {}, {{0, sys.Node("ttyACM0"), EACCES}, {4, sys.Node("ttyACM4"), ENOENT}}, pattern, sys.Roots());
    // The port with EACCES is kept, because a rule would help there. The one with ENOENT is
    // dropped.
    ASSERT_EQ(unconfirmed.size(), 1) << "a missing port is nothing to make a rule for";
    EXPECT_TRUE(UdevRuleText(unconfirmed).contains("could not be opened, permission denied"));
    // No modules give no text at all, not a heading without rules.
    EXPECT_TRUE(UdevRuleText({}).isEmpty());
}

TEST(PortAdviceTest, GroupsAUserMayBeToldToJoin)
{
    for (const char* group : {"dialout", "uucp"})
        EXPECT_EQ(GroupFix(group, "alice"),
                  QStringLiteral("Add the user to the group %1: \"sudo usermod -aG %1 alice\", then log out and in again.")
                      .arg(group));
    // Groups whose membership gives more than access to a serial port, and one that has nothing to
    // do with it, with the words that must explain the refusal.
    const struct { const char* group; const char* why; } others[] = {
        {"shadow", "password hashes"}, {"root", "system files"}, {"disk", "every disk"},
        {"tty", "every user's terminal"}, {"video", "not a group for serial ports"},
    };
    for (const auto& o : others) {
        const QString fix = GroupFix(o.group, "alice");
        EXPECT_TRUE(fix.startsWith(QStringLiteral("Do not add alice to the group %1: ").arg(o.group))) << fix;
        EXPECT_TRUE(fix.contains(o.why)) << fix;
        // The refusal has to offer another way: the udev rule gives access without a group.
        EXPECT_TRUE(fix.contains("calyx-cli doctor --udev-rule")) << fix;
        EXPECT_FALSE(fix.contains("usermod")) << fix;
    }
}

// The doctor reads identity through env.system, warns root and names what
// holds a port; ModemManager is named with what it does and the fix.
TEST(PortAdviceTest, DoctorShowsIdentityRootAndModemManager)
{
    PtyPair pty(3);
    ASSERT_TRUE(pty.IsValid());
    const QString port = QString(pty.Pattern()).replace("%1", "3");
    // The system knows the port by the last part of the link's target, for /dev/pts/5 that is 5,
    // so the fake sysfs entry is made under that name.
    const QString kernelName = QFileInfo(QFile::symLinkTarget(port)).fileName();
    FakeSystem sys;
    FakeSystem::Usb kite;
    kite.byId = "usb-Orvex_Kite-3G_0001-if00";
    ASSERT_TRUE(sys.AddUsb(kernelName, 1, kite));
    QTemporaryDir proc;
    // The arguments are separated by zero bytes as in /proc. The length is given because the text
    // would otherwise end after the program's path.
    ASSERT_TRUE(WriteFile(proc.filePath("130/cmdline"), QByteArray("/usr/sbin/ModemManager\0--debug\0", 32)));
    // An open descriptor as /proc shows it: a link named by its number. The folder name 130 is the
    // pid that the findings must quote.
    ASSERT_TRUE(Link(port, proc.filePath("130/fd/7")));
    ASSERT_TRUE(WriteFile(proc.filePath("130/comm"), "ModemManager\n"));

    Environment env;
    env.pattern = pty.Pattern();
    env.baseDir = VirtualModules::DemoDir();
    env.procDir = proc.path();
    // No service folders, so units installed on the machine add no findings.
    env.serviceDirs = {};
    env.system = sys.Roots();
    // Returns the first finding of that check whose text contains the words, or an empty one. An
    // empty check field therefore means that nothing was found.
    const auto find = [](const Report& r, const QString& check, const QString& text) {
        for (const Finding& f : r.findings)
            if (f.check == check && f.text.contains(text))
                return f;
        return Finding{};
    };

    env.user = UserIdentity{0, "root", {0}, {0}};
    // No modules and no failed opens are passed in, so what is found comes from the port, the user
    // and the fake proc folder.
    const Report asRoot = Examine(env, {}, {});
    EXPECT_TRUE(find(asRoot, "identity", "USB 1d6b:0104 Orvex Kite-3G").text.endsWith(kite.byId + ".")) << asRoot.findings.size();
    EXPECT_EQ(find(asRoot, "user", "Exclusive opens do not hold for root").severity, Severity::Warning);
    const Finding shared = find(asRoot, "holder", "is open in ModemManager (pid 130); as root");
    // Exclusive use does not stop root from opening the port, so the holder is a warning about
    // sharing and not the reason for a failure.
    EXPECT_EQ(shared.severity, Severity::Warning);
    EXPECT_TRUE(shared.fix.contains("ID_MM_DEVICE_IGNORE") && shared.fix.contains("systemctl mask")) << shared.fix;
    const QJsonObject json = ReportJson(asRoot, env.user);
    EXPECT_EQ(json["ports"].toArray().first().toObject()["system"].toObject()["vendorId"].toString(), "1d6b");
    EXPECT_TRUE(json["user"].toObject().contains("uid")) << "the local form keeps the uid";
    // The last argument selects the form without personal details, which leaves out the uid and
    // the groups.
    EXPECT_FALSE(ReportJson(asRoot, env.user, true)["user"].toObject().contains("uid"));
    EXPECT_FALSE(ReportJson(asRoot, env.user, true)["user"].toObject().contains("databaseGroups"));

    env.user = UserIdentity{4242, "alice", {4242}, {4242}};
    // The same system seen by an ordinary user whose open failed with EBUSY, so the holder is now
    // the cause of the failure.
    const Report busy = Examine(env, {}, {{3, port, EBUSY}});
    const Finding held = find(busy, "holder", "held by ModemManager (pid 130)");
    EXPECT_TRUE(held.text.contains("sends AT commands")) << held.text;
    EXPECT_TRUE(held.fix.contains("calyx-cli doctor --udev-rule")) << held.fix;
    EXPECT_TRUE(find(busy, "user", "root").check.isEmpty()) << "no root warning for a user";
    // Both reports are searched in full, because these two promises concern the advice as a whole
    // and not a single finding.
    for (const Report* r : {&asRoot, &busy})
        for (const Finding& f : r->findings) {
            EXPECT_FALSE(f.fix.contains("as root")) << f.fix.toStdString();
            // The argument was put into cmdline above for this check: a holder is named by program
            // and pid, since its arguments may be private.
            EXPECT_FALSE(f.text.contains("--debug")) << "no arguments of a holder: " << f.text.toStdString();
        }
}

}
