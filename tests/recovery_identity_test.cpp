// Calyx writes only to the module it has shown to be the one it means: a
// module in safe boot tells neither its serial number nor its type, so it
// is recovered by a plain run only when its record is proven its own, and
// the update chain takes back after the reboot only the module under update.
// Every case asserts what the modules hold afterwards.
#include "support/SimRawPort.h"
#include "support/VirtualModules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

namespace
{

using namespace std::chrono_literals;
using calyxsim::Fault;
using calyxsim::Model;
using calyxsim::Version;

class ModuleIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(state.isValid()); }

    void AddModule(int port, Model model, const QString& serial,
                   const std::function<void(calyxsim::ModuleOptions&)>& tweak = {})
    {
        auto o = modules.Options(port, model);
        o.serial = serial;
        if (tweak)
            tweak(o);
        ASSERT_TRUE(modules.Add(o));
        folders[serial] = model == Model::Kite3g ? "kite3g" : model == Model::Moth2 ? "moth2" : "kite3d";
    }

    void Start(QProcess& process, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CALYX_PORT_PATTERN"), modules.Pattern());
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        if (!usbRoot.isEmpty())
            env.insert(QStringLiteral("CALYX_SYSFS"), usbRoot);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(VirtualModules::DemoDir());
        process.start(QStringLiteral(CALYX_CLI_PROGRAM), args);
    }

    int Run(const QStringList& args, QString* out, QString* err)
    {
        QProcess p;
        Start(p, args);
        EXPECT_TRUE(p.waitForFinished(180000));
        *out = QString::fromLocal8Bit(p.readAllStandardOutput());
        *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    }

    // The module on port holds no application of another type.
    void ExpectOwnApplication(int port)
    {
        const calyxsim::ModuleState s = modules.Sim().State(port);
        const QString serial = QString::fromLatin1(s.serial);
        EXPECT_TRUE(s.applicationFolder.isEmpty() || s.applicationFolder == folders[serial])
            << serial.toStdString() << " on port " << port << " runs an application of "
            << s.applicationFolder.toStdString();
    }

    bool Holds(int port, const char* serial)
    {
        return modules.Sim().WaitFor(port, [serial](const calyxsim::VirtualModule& m) {
            return m.State().serial == QByteArray(serial);
        }, 30s) && modules.Sim().WaitPlugged(port, 30s);
    }

    int Records() const
    {
        return QDir(state.filePath("calyx")).entryList({"recovery-*.json"}, QDir::Files).size();
    }

    // The modules publish a USB identity below root (before the first is added).
    void PublishUsbIdentity(const QString& root)
    {
        usbRoot = root;
        modules.Sim().PublishUsbIdentity(root);
    }

    // Two modules cut off in their application, plugged back into each
    // other's sockets: KG000003 now on port 4, MA000004 on port 3.
    void SwapStuckModules()
    {
        auto& sim = modules.Sim();
        QString out, err;
        for (const auto& [port, other] : {std::pair{3, 4}, std::pair{4, 3}}) {
            const int to = other;
            ASSERT_TRUE(sim.UpdateOptions(port, [to](calyxsim::ModuleOptions& o) { o.reappearOn = to; }));
            ASSERT_TRUE(sim.AddFault(port, Fault::UnplugAfterChunk(2, 200)));
            EXPECT_NE(Run({"--yes", "--port", QString::number(port), "update"}, &out, &err), 0) << err.toStdString();
        }
        ASSERT_TRUE(Holds(3, "MA000004"));
        ASSERT_TRUE(Holds(4, "KG000003"));
        for (int port : {3, 4}) {
            sim.ClearFaults(port);
            ASSERT_TRUE(sim.UpdateOptions(port, [](calyxsim::ModuleOptions& o) { o.reappearOn = -1; }));
            ASSERT_FALSE(sim.State(port).HasApplication());
        }
        ASSERT_EQ(Records(), 2);
    }

    VirtualModules modules;
    QTemporaryDir state;
    QString usbRoot;
    std::map<QString, QString> folders;
};

// Two modules cut off in their application and plugged back into each
// other's sockets (no USB identity tells them apart): a plain run writes to
// neither; named by the user, each gets its own type's release.
TEST_F(ModuleIdentityTest, SwappedStuckModulesAreWrittenToOnlyOnceTheUserNamesThem)
{
    AddModule(3, Model::Kite3g, "KG000003");
    AddModule(4, Model::Moth2, "MA000004");
    auto& sim = modules.Sim();
    QString out, err;
    SwapStuckModules();
    if (HasFatalFailure())
        return;

    // Neither a plain run nor one naming only the port writes anything.
    EXPECT_NE(Run({"--yes", "update"}, &out, &err), 0);
    EXPECT_FALSE(out.contains("Update Succeeded")) << out.toStdString();
    EXPECT_TRUE(err.contains("might be")) << err.toStdString();
    EXPECT_NE(Run({"--yes", "--port", "3", "update"}, &out, &err), 0);
    EXPECT_TRUE(err.contains("--model TYPE --serial SN")) << err.toStdString();
    for (int port : {3, 4})
        EXPECT_FALSE(sim.State(port).HasApplication()) << port;

    // The doctor lists both as unknown and names the command that names them.
    Run({"doctor"}, &out, &err);
    EXPECT_TRUE((out + err).contains("--model TYPE --serial SN")) << out.toStdString() << err.toStdString();
    EXPECT_TRUE((out + err).contains("nothing shows which module it is")) << out.toStdString();

    // Named, each gets its own release; the records go.
    EXPECT_EQ(Run({"--yes", "--port", "3", "--model", "MOTH2", "--serial", "MA000004", "update"}, &out, &err), 0)
        << err.toStdString();
    EXPECT_EQ(out, "Update Succeeded\n");
    EXPECT_EQ(Run({"--yes", "--port", "4", "--model", "KITE-3G", "--serial", "KG000003", "update"}, &out, &err), 0)
        << err.toStdString();
    // The newest release of each one's own type.
    EXPECT_EQ(sim.State(3).release, Version(3, 1));
    EXPECT_EQ(sim.State(4).release, Version(1, 1));
    for (int port : {3, 4}) {
        EXPECT_TRUE(sim.State(port).HasApplication()) << port;
        ExpectOwnApplication(port);
    }
    EXPECT_EQ(sim.State(3).applicationFolder, "moth2");
    EXPECT_EQ(sim.State(4).applicationFolder, "kite3g");
    EXPECT_EQ(Records(), 0);
}

// The same with USB identity: a safe-boot firmware that presents the
// module's USB serial string is told apart, and one plain run recovers
// both; one that presents none leaves both to be named.
class UsbIdentityTest : public ModuleIdentityTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(UsbIdentityTest, SwappedStuckModulesAreToldApartByTheirUsbSerialString)
{
    const bool presents = GetParam();
    QTemporaryDir sysfs;
    ASSERT_TRUE(sysfs.isValid());
    PublishUsbIdentity(sysfs.path());
    const auto safeBoot = [presents](calyxsim::ModuleOptions& o) { o.safeBootUsbSerial = presents; };
    AddModule(3, Model::Kite3g, "KG000003", safeBoot);
    AddModule(4, Model::Moth2, "MA000004", safeBoot);
    SwapStuckModules();
    if (HasFatalFailure())
        return;
    auto& sim = modules.Sim();
    QString out, err;
    if (presents) {
        // A plain run finishes the module it picks, one naming only the
        // port the other; never with another's release.
        EXPECT_EQ(Run({"--yes", "update"}, &out, &err), 0) << err.toStdString();
        EXPECT_EQ(Run({"--yes", "--port", "4", "update"}, &out, &err), 0) << err.toStdString();
        EXPECT_EQ(sim.State(3).release, Version(3, 1));
        EXPECT_EQ(sim.State(4).release, Version(1, 1));
        EXPECT_EQ(Records(), 0);
    } else {
        EXPECT_NE(Run({"--yes", "update"}, &out, &err), 0);
        EXPECT_TRUE(err.contains("might be")) << err.toStdString();
        for (int port : {3, 4})
            EXPECT_FALSE(sim.State(port).HasApplication()) << port;
    }
    for (int port : {3, 4})
        ExpectOwnApplication(port);
}

INSTANTIATE_TEST_SUITE_P(SafeBootPresents, UsbIdentityTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SerialString") : std::string("NoSerialString");
                         });

// While the module under update reboots, a module in safe boot appears on
// its port and the module itself comes back late on another port: the
// stranger is not taken for it, and the chain finishes the real one.
TEST_F(ModuleIdentityTest, AStrangerOnThePortIsNotTakenForTheModuleUnderUpdate)
{
    AddModule(3, Model::Kite3g, "KG000003", [](calyxsim::ModuleOptions& o) {
        o.rebootDelayMs = 2500;
        o.reappearOn = 5;
    });
    AddModule(6, Model::Blank, "XX000006", [](calyxsim::ModuleOptions& o) {
        o.rebootDelayMs = 0;
        o.reappearOn = 3;
    });
    folders["XX000006"] = "";
    auto& sim = modules.Sim();
    QProcess update;
    Start(update, {"--yes", "--port", "3", "update"});
    // The reboot request has reached the module under update: the stranger
    // reboots into its port.
    ASSERT_TRUE(sim.WaitRequestCount(3, 0xA0, 1, 120s)) << update.readAllStandardError().toStdString();
    {
        testsupport::SimRawPort raw;
        ASSERT_TRUE(raw.Open(modules.Pattern().arg(6)));
        raw.Write(QByteArray::fromHex("a00003"));
        raw.ReadReply();
    }
    ASSERT_TRUE(update.waitForFinished(180000));
    const QString err = QString::fromLocal8Bit(update.readAllStandardError());
    EXPECT_EQ(update.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(Holds(5, "KG000003"));
    EXPECT_EQ(sim.State(5).release, Version(1, 1));
    EXPECT_TRUE(err.contains("KG000003 on port 5")) << err.toStdString();
    // Nothing reached the stranger.
    EXPECT_FALSE(sim.State(3).HasApplication());
    EXPECT_EQ(sim.State(3).serial, QByteArray("XX000006"));
    EXPECT_EQ(sim.RequestCount(3, 0x86), 0u);
}

// The last step lost: the module runs the whole release but its release
// number was not written. It is listed as needing recovery while its record
// stays, and a plain re-run writes only what is missing.
TEST_F(ModuleIdentityTest, AnUnfinishedUpdateIsListedAndFinishedWithoutResendingTheRelease)
{
    AddModule(3, Model::Kite3g, "KG000003");
    auto& sim = modules.Sim();
    QString out, err;
    ASSERT_TRUE(sim.AddFault(3, Fault::Silence(0x96, 1)));
    EXPECT_NE(Run({"--yes", "update"}, &out, &err), 0);
    sim.ClearFaults(3);
    ASSERT_EQ(Records(), 1);
    EXPECT_NE(Run({"info"}, &out, &err), 0) << out.toStdString();
    EXPECT_TRUE(err.contains("did not finish")) << err.toStdString();
    EXPECT_NE(Run({"doctor"}, &out, &err), 0);
    EXPECT_TRUE((out + err).contains("update not finished")) << out.toStdString();

    sim.ResetCounters(3);
    EXPECT_EQ(Run({"--yes", "update"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(sim.State(3).release, Version(1, 1));
    // No image was sent again.
    EXPECT_EQ(sim.RequestCount(3, 0x88), 0u) << err.toStdString();
    EXPECT_EQ(Records(), 0);
}

// An update whose record cannot be written does not start, unless the user says so.
TEST_F(ModuleIdentityTest, NoRecordNoUpdate)
{
    AddModule(3, Model::Kite3g, "KG000003");
    QFile blocker(state.filePath("calyx"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder goes
    blocker.close();
    QString out, err;
    EXPECT_NE(Run({"--yes", "update"}, &out, &err), 0);
    EXPECT_TRUE(err.contains("recovery record could not be written")) << err.toStdString();
    EXPECT_EQ(modules.Sim().State(3).application, Version(1, 0));
    EXPECT_EQ(Run({"--yes", "--no-recovery-record", "update"}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(modules.Sim().State(3).release, Version(1, 1));
}

}
