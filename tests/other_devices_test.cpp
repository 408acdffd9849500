// Discovery beside serial devices that are not modules: their line settings
// survive a probe, they are probed once per plug-in, excluded ports are never
// opened, and a port another program holds right after its arrival is waited
// for rather than reported.
#include "app/DeviceListLocator.h"
#include "app/ModuleDiscovery.h"
#include "app/ModuleSession.h"
#include "app/Preferences.h"
#include "link/CPosixSerialIF.h"
#include "link/PortExclusion.h"
#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace
{

using calyxsim::Model;
using namespace std::chrono_literals;

// A terminal as another program leaves it: a pseudo-terminal in its ordinary
// (cooked) settings, its slave held open by "the shell", reachable as
// <dir>/ttyACM<port>.
class Terminal
{
public:
    // Sets up the line before the link makes it visible, so a locator that finds the port also
    // finds the settings the tests expect. If no pseudo-terminal can be had, the object stays
    // without a link. mLink is built from mDir, which is why mDir is declared first.
    explicit Terminal(int port = 3)
        : mLink(mDir.path() + QStringLiteral("/ttyACM%1").arg(port))
    {
        char name[128] = {};
        if (::openpty(&mMaster, &mSlave, name, nullptr, nullptr) != 0)
            return;
        // The path of the slave side, which becomes the target of the ttyACM link.
        mName = QString::fromLocal8Bit(name);
        ::fcntl(mMaster, F_SETFL, ::fcntl(mMaster, F_GETFL) | O_NONBLOCK);
        termios tio{};
        ::tcgetattr(mSlave, &tio);
        // A speed that can be recognised later: the probe test asks for B9600 by name after the
        // locator has used the port.
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        // Part of c_cc, which SameExceptHangUp compares entry by entry, so a value left behind by
        // a probe would be noticed.
        tio.c_cc[VMIN] = 1;
        // The flag must be on at the start. One test expects it cleared after a probe, another
        // expects it back after a close.
        tio.c_cflag |= HUPCL; // as a serial port has it
        ::tcsetattr(mSlave, TCSANOW, &tio);
        Plug();
    }
    // After a failed openpty both descriptors are still -1, and closing those merely returns an
    // error. The temporary folder removes the link.
    ~Terminal()
    {
        ::close(mMaster);
        ::close(mSlave);
    }

    // Keeps %1 as a marker, without a number put in, since the locator fills in the ports itself.
    QString Pattern() const { return mDir.path() + QStringLiteral("/ttyACM%1"); }
    // Plugging in is simply making the link. It fails if the link is already there.
    bool Plug() { return QFile::link(mName, mLink); }
    // Removes the name but not the pseudo-terminal, so line settings and unread bytes outlast an
    // unplug, and Plug brings the same line back.
    bool Unplug() { return QFile::remove(mLink); }
    // Reads through the slave that this object holds open, so it works while a link has the port
    // open as well as after it has closed it.
    termios Settings() const
    {
        termios tio{};
        ::tcgetattr(mSlave, &tio);
        return tio;
    }
    // Everything the line carried from the host side up to now: a marker
    // written behind it from the slave shows where it ends.
    QByteArray Drain()
    {
        // Bytes leave the master in the order in which they were written to the slave, so whatever
        // comes before the marker was sent earlier. Output processing does not change 0x7f.
        const char marker = '\x7f';
        [[maybe_unused]] const ssize_t w = ::write(mSlave, &marker, 1);
        QByteArray got;
        // An upper limit for a line on which the marker does not arrive. The usual call ends as
        // soon as the marker is read.
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            // Waits a tenth of a second at most, so the limit above is looked at regularly.
            pollfd p{mMaster, POLLIN, 0};
            ::poll(&p, 1, 100);
            char buffer[256];
            // The master is non-blocking: with nothing to read the result is negative and the loop
            // goes on.
            const ssize_t n = ::read(mMaster, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
            if (got.endsWith(marker))
                return got.chopped(1);
        }
        // An empty result means a silent line, so a missing marker gets a text of its own and the
        // two are not confused.
        return QByteArray("<no marker>");
    }

private:
    // Declared before mLink because the constructor uses its path to build the link name.
    QTemporaryDir mDir;
    QString mLink;
    QString mName;
    int mMaster = -1;
    int mSlave = -1;
};

// Counts finished discovery passes, so a test can wait for the end of one instead of sleeping.
// Make connects the counter, and Pass compares it before and after.
class OtherDevicesTest : public ::testing::Test
{
protected:
    // The locator's signals and the event loop need an application object, which has to exist
    // before the first locator is made.
    static void SetUpTestSuite() { EnsureCoreApplication(); }

    static std::unique_ptr<DeviceListLocator> Make(const QString& pattern)
    {
        auto c = std::make_unique<DeviceListLocator>(pattern, VirtualModules::DemoDir());
        // A new locator takes exclusions from the environment. An empty list replaces them, so the
        // settings of the machine running the tests cannot hide a port.
        c->SetPortsExcluded(PortExclusion());
        // The locator is also the context object, so the connection ends with it.
        QObject::connect(c.get(), &DeviceListLocator::DiscoveryFinished, c.get(), [n = &sPasses] { ++*n; });
        return c;
    }
    // One pass asked for (or started by an event) to its end.
    static bool Pass(DeviceListLocator& c, bool start = true)
    {
        // Read before the start, so a pass that ends inside StartDiscovery is counted too.
        const int before = sPasses;
        // With start false nothing is asked for: the caller expects the hot-plug watcher to begin
        // the pass.
        if (start)
            c.StartDiscovery();
        // Both conditions are needed. The count shows that a pass ended, and the second test that
        // no further one is running when the caller looks at the results.
        return PumpUntil([&] { return sPasses > before && !c.IsDiscovering(); });
    }

    // Shared by the tests of the suite and not reset, so just its growth has a meaning.
    static int sPasses;
};
int OtherDevicesTest::sPasses = 0;

// Compares the settings field by field and masks out HUPCL, the one flag a probe is allowed to
// change. Callers check that flag separately.
bool SameExceptHangUp(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag
        && (a.c_cflag & ~tcflag_t(HUPCL)) == (b.c_cflag & ~tcflag_t(HUPCL))
        && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) && cfgetispeed(&a) == cfgetispeed(&b)
        && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(OtherDevicesTest, AProbeLeavesAnotherProgramsTerminalAsItWas)
{
    Terminal terminal;
    const termios before = terminal.Settings();
    // These three flags must be on beforehand, otherwise finding them on or off after the probe
    // would prove nothing.
    ASSERT_TRUE(before.c_lflag & ECHO);
    ASSERT_TRUE(before.c_lflag & ICANON);
    ASSERT_TRUE(before.c_cflag & HUPCL);

    auto c = Make(terminal.Pattern());
    ASSERT_TRUE(Pass(*c));
    EXPECT_TRUE(c->Devices().entries.isEmpty());
    // The length is given because the second byte is zero; without it the comparison would end
    // after the first byte. It also proves that the port was really opened, so the settings had a
    // chance to be changed.
    EXPECT_TRUE(terminal.Drain().startsWith(QByteArray("\x80\x00\x03", 3))) << "the port was probed";

    const termios after = terminal.Settings();
    EXPECT_TRUE(SameExceptHangUp(before, after));
    EXPECT_EQ(cfgetospeed(&after), speed_t(B9600));
    EXPECT_TRUE(after.c_lflag & ECHO);
    EXPECT_TRUE(after.c_lflag & ICANON);
    // Its close hung up nothing: hang-up on close stays off.
    EXPECT_FALSE(after.c_cflag & HUPCL);
}

TEST_F(OtherDevicesTest, AModulesPortGetsItsOwnSettingsBackAtTheClose)
{
    Terminal terminal;
    const termios before = terminal.Settings();
    CPosixSerialIF link(terminal.Pattern());
    ASSERT_TRUE(link.Open(3));
    // Read while the link is open, to show that the settings were changed and then put back, not
    // simply left alone.
    const termios during = terminal.Settings();
    EXPECT_FALSE(during.c_lflag & ICANON) << "raw while Calyx uses it";
    EXPECT_TRUE(link.Close());
    const termios after = terminal.Settings();
    EXPECT_TRUE(SameExceptHangUp(before, after));
    // Here hang-up on close returns as well, unlike after a probe that found no module.
    EXPECT_EQ(after.c_cflag & HUPCL, before.c_cflag & HUPCL);
}

TEST_F(OtherDevicesTest, ANonModuleIsProbedOncePerPlugIn)
{
    Terminal terminal;
    auto c = Make(terminal.Pattern());
    // Needed for the last part, where the passes are started by the link going and coming.
    c->StartHotPlugWatcher();
    ASSERT_TRUE(Pass(*c));
    // Draining also empties the line, so the next call shows just what came after this one.
    EXPECT_FALSE(terminal.Drain().isEmpty()) << "probed once";
    EXPECT_EQ(c->NonModulePortCount(), 1);

    // Passes that follow (hot-plug of other devices, the end of an update)
    // leave it alone.
    ASSERT_TRUE(Pass(*c));
    // Two more passes, since the port has to stay remembered and not merely be skipped once.
    ASSERT_TRUE(Pass(*c));
    EXPECT_EQ(terminal.Drain(), QByteArray());

    // Refresh, asked by the user, probes it again.
    c->ForgetNonModulePorts();
    // The port is forgotten at once, before the next pass has run.
    EXPECT_EQ(c->NonModulePortCount(), 0);
    ASSERT_TRUE(Pass(*c));
    EXPECT_FALSE(terminal.Drain().isEmpty());
    EXPECT_EQ(c->NonModulePortCount(), 1);

    // Unplugged and plugged again: a new device, probed again.
    ASSERT_TRUE(terminal.Unplug());
    // No pass is asked for: the watcher has to see that the link is gone.
    ASSERT_TRUE(Pass(*c, false));
    // Unplugging drops the memory of the port, which is what makes the return below count as a new
    // device.
    EXPECT_EQ(c->NonModulePortCount(), 0);
    ASSERT_TRUE(terminal.Plug());
    ASSERT_TRUE(Pass(*c, false));
    EXPECT_FALSE(terminal.Drain().isEmpty());
}

TEST_F(OtherDevicesTest, AModuleThatFallsSilentIsStillLookedFor)
{
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    auto c = Make(modules.Pattern());
    ASSERT_TRUE(Pass(*c));
    ASSERT_TRUE(c->Session().IsConnected());
    modules.Sim().AddFault(3, calyxsim::Fault::Silence());
    ASSERT_TRUE(Pass(*c));
    EXPECT_FALSE(c->Session().IsConnected());
    // A port that has answered as a module is not put among the non-modules when it stops
    // answering. If it were, later passes would skip it and the module could not come back without
    // a replug.
    EXPECT_EQ(c->NonModulePortCount(), 0);
    modules.Sim().ClearFaults(3);
    ASSERT_TRUE(Pass(*c));
    EXPECT_TRUE(c->Session().IsConnected());
}

// --- Excluded ports -------------------------------------------------------------

TEST(PortExclusionTest, EntriesNameAPortByItsPathNodeOrStableName)
{
    QTemporaryDir dir;
    const QString node = dir.filePath("ttyUSB7"); // stands for the device node
    // The file exists once it has been opened; the temporary object closes it at the end of the
    // statement.
    ASSERT_TRUE(QFile(node).open(QIODevice::WriteOnly));
    const QString port = dir.filePath("ttyACM3");
    // The port is a link to the node, as a pattern may use. With the by-id link below, one node
    // then has three names, and an entry may use whichever it likes.
    ASSERT_TRUE(QFile::link(node, port));
    ASSERT_TRUE(QDir(dir.path()).mkpath("serial/by-id"));
    ASSERT_TRUE(QFile::link(node, dir.filePath("serial/by-id/usb-Acme_Modem_42-if00")));
    // Stands in for the system's /dev/serial, so the links of the real machine play no part.
    const QString links = dir.filePath("serial");

    // An entry with a folder is compared as a whole path, so /dev/ttyACM3 does not match a ttyACM3
    // in the temporary folder. An entry without one is compared with the last part of the names,
    // and wildcards work in both. Naming a folder does not exclude the ports inside it.
    const struct
    {
        QString entry;
        bool excluded;
    } cases[] = {
        {port, true},
        {dir.filePath("ttyACM*"), true},
        {node, true},
        {dir.filePath("serial/by-id/usb-Acme_Modem*"), true},
        {"usb-Acme_*", true},
        {"ttyACM[3-4]", true},
        {"ttyUSB7", true},
        {"ttyACM4", false},
        {"/dev/ttyACM3", false},
        {dir.filePath("serial/by-id/usb-Other*"), false},
        {dir.path(), false},
    };
    // One entry at a time, so a match by one cannot hide a miss by another.
    for (const auto& t : cases)
        EXPECT_EQ(PortExclusion({t.entry}, links).Excludes(port), t.excluded) << t.entry.toStdString();
    EXPECT_FALSE(PortExclusion().Excludes(port));
}

// The stable names below by-path hold ':'; they are names, not lists.
TEST(PortExclusionTest, ByPathNamesKeepTheirColons)
{
    QTemporaryDir dir;
    const QString node = dir.filePath("ttyUSB7");
    ASSERT_TRUE(QFile(node).open(QIODevice::WriteOnly));
    const QString port = dir.filePath("ttyACM3");
    ASSERT_TRUE(QFile::link(node, port));
    ASSERT_TRUE(QDir(dir.path()).mkpath("serial/by-path"));
    const QString byPath = dir.filePath("serial/by-path/pci-0000:00:14.0-usb-0:2:1.0");
    ASSERT_TRUE(QFile::link(node, byPath));
    // A link of any other name that leads to the node names the port too.
    const QString elsewhere = dir.filePath("my-modem");
    // A link to a link: my-modem leads to the by-path name, and that leads to the node. The whole
    // chain has to be followed.
    ASSERT_TRUE(QFile::link(byPath, elsewhere));

    // A colon separates entries in ttyACM9:ttyACM3 but belongs to the name in pci-0000:00:14.0.
    // Blanks, tabs and line ends separate as well, and the line end at the close of a list adds no
    // empty entry. The last row differs from the real name in its final digit and must not match.
    const struct
    {
        QString list;
        QStringList entries;
        bool excluded;
    } cases[] = {
        {byPath, {byPath}, true},
        {"pci-0000:00:14.0-usb-0:2:1.0", {"pci-0000:00:14.0-usb-0:2:1.0"}, true},
        {"pci-0000:00:14.0-usb-0:*", {"pci-0000:00:14.0-usb-0:*"}, true},
        {elsewhere, {elsewhere}, true},
        {"ttyACM9\n" + byPath + "\n", {"ttyACM9", byPath}, true},
        {"ttyACM9\tttyACM8 " + byPath, {"ttyACM9", "ttyACM8", byPath}, true},
        {"ttyACM9:ttyACM3", {"ttyACM9", "ttyACM3"}, true}, // the older form
        {"pci-0000:00:14.0-usb-0:2:1.1", {"pci-0000:00:14.0-usb-0:2:1.1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        const QStringList entries = PortExclusion::ParseList(c.list);
        // The split is checked apart from the match, as a badly split list might still exclude the
        // port by chance.
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(PortExclusion(entries, dir.filePath("serial")).Excludes(port), c.excluded);
    }

    // What the user is told at start-up.
    const PortExclusion exclusion({"ttyACM3", "ttyACM9"}, dir.filePath("serial"));
    // Four candidate ports, of which just the last exists as a file and is named by an entry.
    const QStringList paths{dir.filePath("ttyACM0"), dir.filePath("ttyACM1"), dir.filePath("ttyACM2"), port};
    const PortExclusion::Effect effect = exclusion.EffectOn(paths);
    // The size is asserted first because the next line takes element 0.
    ASSERT_EQ(effect.excluded.size(), 1);
    EXPECT_EQ(effect.excluded[0].first, port);
    // An entry that matches nothing is handed back, so a typing error does not go unnoticed.
    EXPECT_EQ(effect.unmatched, QStringList{"ttyACM9"});
    // One line for the excluded port, then one for the entry without effect. The range in the
    // second is the first and last path of the list.
    EXPECT_EQ(ModuleDiscovery::ExclusionNoticeText(effect, paths),
              (QStringList{QStringLiteral("Port 3 (%1) is excluded from discovery by \"ttyACM3\".").arg(port),
                           QStringLiteral("The port exclusion \"ttyACM9\" names none of the ports Calyx looks at now "
                                          "(%1 to %2); check CALYX_EXCLUDE_PORTS and the preference mExcludedPorts.")
                               .arg(paths.first(), port)}));
}

TEST(PortExclusionTest, ListsFromTheEnvironmentAndThePreferences)
{
    // Colon, comma and surrounding blanks in one list; the blanks at the end give no fourth entry.
    EXPECT_EQ(PortExclusion::ParseList(" /dev/ttyACM0:/dev/ttyACM1, ttyUSB*  "),
              (QStringList{"/dev/ttyACM0", "/dev/ttyACM1", "ttyUSB*"}));
    qputenv(PortExclusion::kEnvironmentVariable, "/dev/ttyACM5:/dev/serial/by-id/usb-Acme*");
    EXPECT_EQ(PortExclusion::FromEnvironment(), (QStringList{"/dev/ttyACM5", "/dev/serial/by-id/usb-Acme*"}));
    // The environment belongs to the whole process, so the variable is removed before other tests
    // make locators.
    qunsetenv(PortExclusion::kEnvironmentVariable);

    QTemporaryDir dir;
    QFile file(dir.filePath("calyx.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QSettings returns an unquoted INI value with a comma as a list of strings, so the preference
    // has to be read in that form too.
    file.write("[General]\nmExcludedPorts=/dev/ttyACM0, ttyACM[7-9]\n");
    // Closing writes out the buffer before QSettings opens the file.
    file.close();
    QSettings store(file.fileName(), QSettings::IniFormat);
    EXPECT_EQ(Preferences::ExcludedPorts(store), (QStringList{"/dev/ttyACM0", "ttyACM[7-9]"}));
}

TEST_F(OtherDevicesTest, AnExcludedPortIsNeverOpened)
{
    VirtualModules modules;
    ASSERT_TRUE(modules.Add(3, Model::Kite3g));
    // A second module that is not excluded. Finding it shows that the pass really looked for
    // modules.
    ASSERT_TRUE(modules.Add(5, Model::Moth2));
    qputenv(PortExclusion::kEnvironmentVariable, "ttyACM3");
    // Made directly and not through Make, which would replace the exclusions read here. The
    // variable is needed during construction alone and is removed right after.
    auto c = std::make_unique<DeviceListLocator>(modules.Pattern(), VirtualModules::DemoDir());
    qunsetenv(PortExclusion::kEnvironmentVariable);
    QObject::connect(c.get(), &DeviceListLocator::DiscoveryFinished, c.get(), [] { ++sPasses; });
    EXPECT_EQ(c->PortsExcluded().Entries(), QStringList{"ttyACM3"});
    ASSERT_TRUE(Pass(*c, true));
    EXPECT_EQ(c->Devices().ports, PortList{5});
    // Counted at the simulated module, so the port was not even asked, as opposed to asked and
    // then left out of the list.
    EXPECT_EQ(modules.Sim().RequestCount(3, 0x80), 0u);
    // Skipping a port on request is not a failure to open it.
    EXPECT_TRUE(c->PortFailures().isEmpty());
}

// --- A port busy just after its arrival ------------------------------------------

// Holds a port as another program does: open and locked.
class Holder
{
public:
    explicit Holder(const QString& path)
        : mFd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
    {
        // A flock belongs to one opening of the file, so it also stands against another open in
        // this same process. LOCK_NB makes a port already locked fail at once, and the descriptor
        // is then given up, so Holds means both open and locked.
        if (mFd >= 0 && ::flock(mFd, LOCK_EX | LOCK_NB) != 0)
            Release();
    }
    ~Holder() { Release(); }
    bool Holds() const { return mFd >= 0; }
    // Closing the descriptor drops the lock with it. Setting -1 makes a second call, such as the
    // one from the destructor, do nothing.
    void Release()
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }

private:
    int mFd;
};

class ArrivalTest : public OtherDevicesTest
{
protected:
    // The module on port 3 unplugged, then plugged in and held at once by
    // another program (before the arrival reaches the locator).
    void PlugHeld(DeviceListLocator& c, std::unique_ptr<Holder>& holder)
    {
        // The assertions return from this function when they fail, which is why it returns nothing
        // and hands the holder back through its parameter.
        ASSERT_TRUE(modules.Add(3, Model::Kite3g));
        c.StartHotPlugWatcher();
        ASSERT_TRUE(Pass(c));
        ASSERT_TRUE(c.Session().IsConnected());
        ASSERT_TRUE(modules.Sim().Unplug(3));
        // Waits until the loss has been dealt with, so that the plug-in afterwards is seen as an
        // arrival and not as part of the old pass.
        ASSERT_TRUE(PumpUntil([&] { return !c.Session().IsConnected() && !c.IsDiscovering(); }));
        ASSERT_TRUE(modules.Sim().Plug(3));
        // The event loop does not run between the plug-in and this lock, so the locator cannot
        // reach the port first.
        holder = std::make_unique<Holder>(modules.Sim().PortPath(3));
        ASSERT_TRUE(holder->Holds());
    }

    VirtualModules modules;
};

TEST_F(ArrivalTest, APortHeldForAMomentAfterItsArrivalIsConnectedOnceFree)
{
    auto c = Make(modules.Pattern());
    // Long enough that no loaded machine reaches its end in this test.
    c->SetArrivalBusyWindow(120000);
    std::unique_ptr<Holder> holder;
    PlugHeld(*c, holder);
    const QString path = modules.Sim().PortPath(3);
    // The port has to be on the waiting list with no pass running, which means the first attempt
    // is over and a later one is due.
    ASSERT_TRUE(PumpUntil([&] { return c->PortsAwaited() == QStringList{path} && !c->IsDiscovering(); }));
    EXPECT_TRUE(c->PortFailures().isEmpty()) << "not named busy while it is waited for";
    EXPECT_FALSE(c->Session().IsConnected());

    holder->Release();
    // The link does not change when the holder lets go, so no plug event helps here: the locator
    // has to try again by itself.
    ASSERT_TRUE(PumpUntil([&] { return c->Session().IsConnected() && !c->IsDiscovering(); }));
    EXPECT_EQ(c->Devices().entries, QStringList{"Port:3 (KITE-3G)"});
    EXPECT_TRUE(c->PortsAwaited().isEmpty());
    EXPECT_TRUE(c->PortFailures().isEmpty());
}

TEST_F(ArrivalTest, APortThatStaysHeldIsReportedBusyAfterTheWait)
{
    auto c = Make(modules.Pattern());
    // Short, so the wait runs out while the port is still held.
    c->SetArrivalBusyWindow(300);
    std::unique_ptr<Holder> holder;
    PlugHeld(*c, holder);
    const QString path = modules.Sim().PortPath(3);
    ASSERT_TRUE(PumpUntil([&] {
        // One copy per check, so the size and the element looked at belong to the same list.
        const PortOpenFailures f = c->PortFailures();
        return !c->IsDiscovering() && f.size() == 1 && f[0].path == path && f[0].Kind() == PortFailureKind::Busy;
    }));
    // A port is either waited for or reported, so the report must have taken it off this list.
    EXPECT_TRUE(c->PortsAwaited().isEmpty()) << c->PortsAwaited().join(",").toStdString() << " " << path.toStdString();
    EXPECT_FALSE(c->Session().IsConnected());
    // Still found once the other program lets go and the module comes again.
    holder->Release();
    // Giving up is not final: a new arrival starts over, with the port now free.
    ASSERT_TRUE(modules.Sim().Unplug(3));
    ASSERT_TRUE(modules.Sim().Plug(3));
    ASSERT_TRUE(PumpUntil([&] { return c->Session().IsConnected() && !c->IsDiscovering(); }));
}

}
